#pragma once
// The room service's application settings: the list of server entries (name, application key,
// server address) from which the room connection manager picks by settings row and day, and the
// room client's send rate. Read at start from a JSON file:
//
//   { "servers": [ { "name": "local", "appKey": "...", "serverAddress": "udp:127.0.0.1:7450",
//                    "copies": 176 } ],
//     "sendRate": 20 }
//
// "copies" (default 1) stands an entry that many times in the list: the manager's table has one
// row per 16 entries, and the room board's rooms 1..10 use rows 1..10.
//
// The file is content/app_settings.json unless the command line (--app-settings FILE) or the
// environment (ARENA_APP_SETTINGS=FILE) names another.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/client/RoomClient.h"

namespace arena {

inline constexpr const char* kAppSettingsEnv = "ARENA_APP_SETTINGS";
inline constexpr const char* kAppSettingsOption = "--app-settings";
inline constexpr const char* kAppSettingsFile = "app_settings.json";

// A settings file that is missing, not JSON, or holds something the room client cannot use. The
// message names the file and what is wrong.
class AppSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RoomSettings {
  std::vector<net::AppSettings> servers;
  float sendRate = 20;  // room client sends per second
};

// Throws AppSettingsError, naming `source`, unless `json` is a valid settings document.
RoomSettings ParseAppSettings(std::string_view json, const std::string& source);
RoomSettings LoadAppSettings(const std::filesystem::path& path);
// The file to read: `commandLine` when given, else the environment's, else the content folder's.
std::filesystem::path AppSettingsPath(std::string_view commandLine = {});

}  // namespace arena
