#pragma once
// Joins the player to the room chosen on the room board, spawns the local avatar, points the
// scene camera at it and watches the connection. It sits on the room client's object.
//
// The room number (preference "Room") and the attempt count ("SGM") name the room: room 4 is
// joined as 40, then 41 and 42 after failed attempts of 12 s each, each a reload of the scene;
// the third failure sends the player to "Train". The settings row ("Server") and the day of the
// month pick the server entry. Once the avatar exists a lost connection, or a ping that stays
// high for 8 s, leaves to "Lag".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TextLabel.h"
#include "net/client/RoomClient.h"

namespace arena {

class AvatarController;
class GameObject;

class RoomConnectionManager : public Component {
 public:
  static constexpr int kRowLength = 32;
  static constexpr float kConnectDelay = 0.3f;
  static constexpr float kWatchdogDelay = 12;
  static constexpr float kHighPingLeaveDelay = 8;

  // Scene data unless noted.
  Ref<GameObject> sceneCamera;     // carries the parent constraint
  Ref<GameObject> avatarTemplate;  // its name is the template spawned
  std::vector<net::AppSettings> Server;
  std::vector<std::vector<net::AppSettings>> groupAppSettings;  // built on creation
  Ref<net::RoomClient> roomClient;                              // taken on creation
  bool leavePending = false;
  Ref<Animator> pingIndicator;
  Ref<GameObject> playercount;
  Ref<GameObject> uicount;
  Ref<GameObject> hiddenOnConnect;
  Ref<GameObject> shownOnConnectA;
  Ref<GameObject> shownOnConnectB;
  Ref<AvatarController> localAvatar;  // set once the avatar is spawned
  Ref<TextLabel> pingText;
  Ref<TextLabel> roomText;
  Ref<TextLabel> elapsedText;
  std::int32_t elapsedSeconds = 0;
  bool offlineMode = false;
  // How the room client reaches the servers the entries name; shared so it outlives the client.
  std::shared_ptr<net::TransportConnector> connector;

  void Connect();
  void DidConnectToRoom(net::RoomClient& client, net::Room& room);
  void CheckConnection();
  void TickElapsed();
  void Disconnectd();

  // The per-frame ping rules for the displayed ping `q` (a quarter of the round trip in ms):
  // the avatar's lag multiplier, the indicator, and the leave after 8 s of a high ping.
  void UpdatePing(float q);

  // The entry the settings row and the day pick, or null when the row is not in the table.
  const net::AppSettings* ChosenSettings() const { return chosen_ ? &*chosen_ : nullptr; }

  void OnCreate() override;
  void OnFrame() override;

 private:
  std::optional<net::AppSettings> chosen_;
  bool spawned_ = false;  // the avatar was spawned; it may be gone by now
  // UpdatePing scheduled a leave since it last cancelled one; the game schedules it nowhere else.
  bool leaveScheduled_ = false;
};

}  // namespace arena
