#pragma once
// Keeps an object's local position and rotation the same on every client. The owner sends its
// pose on the unreliable channel, `sendRate` times a second while it moves (and once a second
// while it rests, so a lost last packet heals); every other copy eases towards the latest pose
// it got, and jumps when it is more than `snapDistance` away. A copy that does not own the
// transform never sends, and the room refuses it if it tried.
//
// Ownership: the transform's own owner, or, while it has none, the owner of its view.

#include <cstdint>
#include <optional>

#include "engine/Component.h"
#include "net/wire/Ids.h"
#include "net/wire/Pose.h"

namespace arena::net {

class RealtimeView;
class ViewRoom;

class RealtimeTransform final : public Component {
 public:
  float sendRate = 20;      // sends per second while moving
  float restSendRate = 1;   // sends per second while still
  float snapDistance = 10;  // units
  float smoothing = 15;     // per second: the share of the gap closed is 1 - exp(-smoothing dt)

  RealtimeView* view() const;
  // The transform's own owner; kNoClient when it follows its view's.
  ClientId ownerIDSelf() const { return owner_; }
  ClientId ownerID() const;
  bool isOwnedLocally() const;
  void RequestOwnership();
  void ClearOwnership();

  void OnCreate() override;
  void OnFrame() override;

  // --- room client side
  std::uint32_t key() const { return key_; }
  void SetKey(std::uint32_t key) { key_ = key; }
  void SetOwner(ClientId owner);
  // A pose from the room; the room numbers them, and older ones than the last taken are ignored.
  void ApplyRemote(std::uint32_t sequence, const Pose& pose, bool snap);

 private:
  Pose CurrentPose() const;
  // isOwnedLocally given this transform's view(), so a frame looks the view up once.
  bool IsOwnedLocallyBy(const RealtimeView* v) const;
  // The same for a networked view and its room, as OnFrame has them at hand.
  bool IsOwnedLocallyIn(const RealtimeView& v, const ViewRoom& room) const;
  void Follow(float dt);
  // The owner's side of a frame: sends the pose when it is due.
  void SendPose(const RealtimeView& v, ViewRoom& room);
  // view()'s look-up when the scene stamp moved.
  void FindView() const;

  // Where the last easing step left the pose exactly as it found it, and with what: the same
  // step from the same pose changes nothing, so it is skipped until any of it differs.
  struct Settled {
    Pose pose;
    Pose target;
    float smoothing;
    float dt;
    float snapDistance;
  };

  // The same for the rotation alone, with the share of the gap the step closes: a copy that moves
  // without turning has its rotation at rest while its position still eases.
  struct RotationSettled {
    Quaternion rotation;
    Quaternion target;
    float share;
  };

  ClientId owner_ = kNoClient;
  std::uint32_t key_ = 0;
  // The view above this object as last looked up, and the engine's scene stamp then: a view can
  // only come, go or move out of the chain with the stamp moving.
  mutable std::uint64_t viewStamp_ = 0;
  mutable RealtimeView* viewFound_ = nullptr;
  bool hasTarget_ = false;
  Pose target_;
  std::optional<Settled> settled_;
  std::optional<RotationSettled> rotationSettled_;
  bool sequenced_ = false;
  std::uint32_t lastSequence_ = 0;
  std::uint32_t nextSequence_ = 1;
  double lastSend_ = -1e9;
  bool sentOnce_ = false;
  Pose lastSent_;
};

}  // namespace arena::net
