#pragma once
// The room client: the component through which a player's program joins a room of the room
// service, spawns and destroys networked objects, and keeps their models and transforms in
// step with the room. It does its work in OnFrame: it moves its transport to the engine's time,
// handles what came, then sends this frame's model deltas, transform poses and pings, one
// packet per channel.
//
// Connection states:
//
//   state       | entered when                         | connected() | disconnected() | ping()
//   ------------+--------------------------------------+-------------+----------------+-------
//   Idle        | made; no Connect yet                 | false       | true           | -1
//   Connecting  | Connect called; transport coming up  | false       | false          | 0
//   Joining     | transport up; Hello sent             | false       | false          | 0
//   Connected   | Joined read; the room's state taken  | true        | false          | RTT ms
//   Closed      | left, refused, or the link failed    | false       | true           | -1
//
// Offline mode runs a room server of its own in process, under the bare room name: the same
// code path, with no network. An OfflineConnector builds that server into the transport it hands
// out, so the client owns a transport and no server.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "net/client/ClientObjects.h"
#include "net/client/PingTracker.h"
#include "net/client/RealtimeView.h"
#include "net/client/Room.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/client/ViewRoom.h"
#include "net/link/Transport.h"
#include "net/wire/Pose.h"
#include "net/wire/Protocol.h"

namespace arena {
class Engine;
class GameObject;
}  // namespace arena

namespace arena::net {

class RealtimeView;

// One entry of the game's server list: its name, the application key the server expects and
// the address of the server (the connector decides what the address names).
struct AppSettings {
  std::string name;
  std::string appKey;
  std::string serverAddress;
};

struct ConnectOptions {
  bool offlineMode = false;
};

struct InstantiateOptions {
  bool ownedByClient = false;
  bool preventOwnershipTakeover = false;
  // A leaving player's objects go with them unless the spawner says otherwise.
  bool destroyWhenOwnerLeaves = true;
  bool destroyWhenLastClientLeaves = true;
  // The room client to spawn through; for the static Instantiate (null: the scene's).
  class RoomClient* useInstance = nullptr;
};

class RoomClient final : public Component, public ViewRoom {
 public:
  enum class State { Idle, Connecting, Joining, Connected, Closed };
  using ConnectedToRoomHandler = std::function<void(RoomClient&, Room&)>;

  RoomClient();
  ~RoomClient() override;

  // Sends per second while in a room; 0 or less sends every frame. Joining is not held back.
  float sendRate = 20;

  void SetAppSettings(AppSettings settings) { settings_ = std::move(settings); }
  const AppSettings& appSettings() const { return settings_; }
  // Opens connections to the settings' address; not owned, must outlive the client.
  void SetConnector(TransportConnector* connector) { connector_ = connector; }

  // Leaves any room first. Progress shows in state(); failures are logged.
  void Connect(const std::string& roomName, ConnectOptions options = {});
  // Tells the room and closes the connection.
  void Disconnect();

  State state() const { return state_; }
  bool IsConnecting() const { return state_ == State::Connecting || state_ == State::Joining; }
  bool connected() const { return state_ == State::Connected; }
  bool disconnected() const { return state_ == State::Idle || state_ == State::Closed; }
  // Round-trip time in milliseconds; -1 without a room.
  float ping() const;
  const std::string& closeReason() const { return closeReason_; }
  // The joined room; null until Connected.
  Room* room() { return room_ ? &*room_ : nullptr; }
  ClientId clientID() const override { return clientId_; }
  const std::shared_ptr<LifeToken>& lifeToken() const override { return Object::lifeToken(); }

  // Handlers run once the room's state has been taken in. With an owner component, a handler
  // stops when that component is destroyed.
  ListenerHandle AddConnectedToRoomHandler(ConnectedToRoomHandler handler,
                                           const Object* owner = nullptr);
  void RemoveConnectedToRoomHandler(ListenerHandle handle);

  // Spawns a networked object from a template, here and on every client of the room. Its view is
  // configured before the object's creation hooks run. Null (and logged) when not in a room or
  // the template is unknown. Without a pose the template's own is used.
  GameObject* Instantiate(const std::string& templateName, const InstantiateOptions& options = {});
  GameObject* Instantiate(const std::string& templateName, const Vector3& position,
                          const Quaternion& rotation, const InstantiateOptions& options = {});
  // Through options.useInstance, else the first room client of the engine's scene.
  static GameObject* Instantiate(Engine& engine, const std::string& templateName,
                                 const InstantiateOptions& options,
                                 const std::optional<Pose>& pose = std::nullopt);
  // Destroys a networked object here and on every client. Only its owner may (or anyone, while
  // nobody owns it); false, and nothing happens, otherwise.
  bool Destroy(GameObject& object);

  StreamEventDispatcher& dispatcher();
  RealtimeView* FindView(ObjectId id) const { return objects_.Find(id); }

  void OnFrame() override;
  void OnDestroy() override;

  // --- for views and transforms (ViewRoom)
  void RequestOwnership(ObjectId id, std::uint32_t part) override;
  void ClearOwnership(ObjectId id, std::uint32_t part) override;
  void QueueDirty(RealtimeView& view) override;
  void SendTransform(ObjectId id, std::uint32_t key, std::uint32_t sequence,
                     const Pose& pose) override;
  void ForgetView(ObjectId id, RealtimeView& view) override;
  // A scene view that appears after the join asks to be taken up.
  void AdoptSceneView(RealtimeView& view);

 private:
  GameObject* SpawnObject(const std::string& templateName, const InstantiateOptions& options,
                          const std::optional<Pose>& pose);
  void Fail(const std::string& reason);
  void HandleEvent(TransportEvent& event);
  void HandlePacket(const std::vector<std::uint8_t>& packet);
  bool HandleMessage(MessageType type, Bytes body, std::string& error);
  void OnJoined(Joined& joined);
  void AdoptSceneViewsAtJoin();
  void SendDeltas();
  void Flush();
  void ResetSession();

  AppSettings settings_;
  TransportConnector* connector_ = nullptr;
  State state_ = State::Idle;
  std::string roomName_;
  bool offline_ = false;
  std::string closeReason_;
  std::optional<Room> room_;
  ClientId clientId_ = kNoClient;
  bool joinedToAnnounce_ = false;
  // A large room's state comes in parts ahead of Joined; at most this much is kept for it.
  static constexpr std::size_t kMaxJoinBytes = 64u << 20;
  std::vector<std::vector<std::uint8_t>> joinParts_;
  std::size_t joinPartBytes_ = 0;

  std::unique_ptr<Transport> transport_;
  ConnectionId connection_ = 0;
  TransportEvent event_;  // kept between frames: its buffers go back to the transport for reuse

  std::unique_ptr<StreamEventDispatcher> dispatcher_;  // made on first use, with the engine's log
  ClientObjects objects_;
  Event<RoomClient&, Room&> connectedToRoom_;
  PingTracker ping_;
  std::uint32_t nextSerial_ = 0;
  std::uint32_t nextUpdateId_ = 1;
  double nextSend_ = 0;  // engine time of the next send while connected

  std::vector<Ref<RealtimeView>> dirtyViews_;
  std::vector<Ref<RealtimeView>> adoptLater_;
  std::vector<std::uint8_t> reliableOut_;
  std::vector<std::uint8_t> unreliableOut_;  // kept between sends for its capacity
  std::vector<TransformUpdate> transformsOut_;
  std::vector<std::uint8_t> deltaBytes_;
  // Kept between frames for their capacity, like the buffers above.
  struct Placed {
    ObjectId objectId;
    RealtimeView::Written at;
  };
  std::vector<Placed> placed_;
  std::vector<RealtimeView::Written> written_;
  ModelDeltas deltasOut_;
  RemoteDeltas remoteDeltas_;
  Echo echo_;
};

}  // namespace arena::net
