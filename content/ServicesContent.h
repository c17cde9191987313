#pragma once
// The room board scene and the front-end screens of the online services (cloud save, remote
// configuration, web form), built from the services' settings in content/Services.json.

#include <filesystem>
#include <string>

#include "services/ServicesSettings.h"

namespace arena {

class Engine;

inline constexpr const char* kRoomBoardScene = "RoomBoard";
inline constexpr const char* kCloudSaveScene = "CloudSaveScreen";
inline constexpr const char* kRemoteConfigScene = "RemoteConfigScreen";
inline constexpr const char* kWebFormScene = "WebFormScreen";
// One row of the room board.
inline constexpr const char* kRoomBoardRowTemplate = "RoomBoardRow";

struct ServicesContentSettings {
  services::ServicesSettings services;
  // Address the web form screen's link buttons open.
  std::string linkUrl;
  // Version number of this build, compared with the remote configuration's.
  int buildVersion = 0;
  // Rooms on the room board.
  int roomBoardLength = 0;

  // Throws services::SettingsError naming the file and the field.
  static ServicesContentSettings Parse(const std::string& json, const std::string& source);
  // content/Services.json, or the one in $ARENA_CONTENT_DIR when that is set.
  static ServicesContentSettings Load();
  static ServicesContentSettings LoadFile(const std::filesystem::path& path);
};

// Registers the scenes and the row template with the settings of content/Services.json.
void RegisterServicesContent(Engine& engine);
void RegisterServicesContent(Engine& engine, const ServicesContentSettings& settings);

}  // namespace arena
