#pragma once
// The match scene "SampleScene": the arena with its two team halves and team zones, the scene
// camera, the room client with its connection manager and the join screen's labels; and the exit
// scenes "Lag", "Full" and "Train" (each a message).

#include <memory>

#include "content/AppSettings.h"

namespace arena {

class Engine;
class GameObject;
class RoomConnectionManager;
namespace net {
class RoomClient;
class TransportConnector;
}  // namespace net

inline constexpr const char* kSampleScene = "SampleScene";
inline constexpr const char* kRedZone = "xkdrkr";
inline constexpr const char* kBlueZone = "xkdrkb";

struct RoomContentOptions {
  RoomSettings settings;
  // How the room client reaches the servers; null takes ENet over UDP.
  std::shared_ptr<net::TransportConnector> connector;
  bool offlineMode = false;
};

// The room content of a player's program: the settings file AppSettingsPath(commandLine) names,
// over UDP. Throws AppSettingsError when that file is wrong.
RoomContentOptions DefaultRoomContent(std::string_view commandLine = {});

// What later builders attach to: the match adds its objects to these.
struct SampleSceneObjects {
  GameObject* arena = nullptr;
  GameObject* redZone = nullptr;
  GameObject* blueZone = nullptr;
  GameObject* sceneCamera = nullptr;
  GameObject* network = nullptr;  // room client and connection manager
  net::RoomClient* roomClient = nullptr;
  RoomConnectionManager* manager = nullptr;
  GameObject* playerCount = nullptr;  // shown on joining; the lobby's "PlayerCount"
  GameObject* canvas = nullptr;       // the screen's labels and buttons
};

SampleSceneObjects BuildSampleScene(Engine& engine, const RoomContentOptions& options);
// A scene of one message on the screen.
void BuildMessageScene(Engine& engine, const char* message);
// "SampleScene", the avatar template and the exit scenes.
void RegisterRoomContent(Engine& engine, RoomContentOptions options);

}  // namespace arena
