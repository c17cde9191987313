/*
 * Per-frame syncing of one object's local pose between its owner and the other copies. OnFrame
 * finds the networked view above the object and takes one of two paths: the local owner goes
 * through SendPose, any other copy through Follow. ApplyRemote feeds the second path by storing
 * the newest pose as the target, which Follow then closes in on frame by frame. Without a
 * networked room a frame does nothing.
 */
#include "net/client/RealtimeTransform.h"

#include <cmath>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "net/client/RealtimeView.h"
#include "net/client/ViewRoom.h"

namespace arena::net {

// The skips below compare poses bit for bit (SameBits), so that a step skipped is one that would
// have given the same bits; as bytes, which takes a few wide compares instead of one per float.
static_assert(sizeof(Quaternion) == 4 * sizeof(float) && sizeof(Pose) == 7 * sizeof(float),
              "no padding between the floats compared");

RealtimeView* RealtimeTransform::view() const {
  // Looked up again only when the stamp moved, out of line, so the frame's usual question is a
  // few reads.
  if (engine().sceneStamp() != viewStamp_) FindView();
  return viewFound_ == nullptr ? nullptr : viewFound_->networkedView();
}

void RealtimeTransform::FindView() const {
  // A null result is kept as well, so an object with no view above it searches again only once the
  // stamp moves.
  viewFound_ = gameObject().GetComponentInParent<RealtimeView>();
  viewStamp_ = engine().sceneStamp();
}

ClientId RealtimeTransform::ownerID() const {
  if (owner_ != kNoClient) return owner_;
  RealtimeView* v = view();
  return v == nullptr ? kNoClient : v->ownerID();
}

bool RealtimeTransform::isOwnedLocally() const {
  return IsOwnedLocallyBy(view());
}

bool RealtimeTransform::IsOwnedLocallyBy(const RealtimeView* v) const {
  const ViewRoom* room = v == nullptr ? nullptr : v->networkedRoom();
  return room != nullptr && IsOwnedLocallyIn(*v, *room);
}

bool RealtimeTransform::IsOwnedLocallyIn(const RealtimeView& v, const ViewRoom& room) const {
  ClientId me = room.clientID();
  ClientId owner = owner_ != kNoClient ? owner_ : v.ownerID();
  // Without the first test, a client that has no id yet would count as owner of everything
  // unowned.
  return me != kNoClient && owner == me;
}

void RealtimeTransform::RequestOwnership() {
  RealtimeView* v = view();
  if (v != nullptr && v->isNetworked()) v->room()->RequestOwnership(v->objectID(), key_ + 1);
}

void RealtimeTransform::ClearOwnership() {
  RealtimeView* v = view();
  if (v != nullptr && v->isNetworked()) v->room()->ClearOwnership(v->objectID(), key_ + 1);
}

void RealtimeTransform::OnCreate() {
  if (gameObject().GetComponentInParent<RealtimeView>() == nullptr) {
    gameObject().AddComponent<RealtimeView>();
  }
}

void RealtimeTransform::SetOwner(ClientId owner) {
  owner_ = owner;
}

Pose RealtimeTransform::CurrentPose() const {
  return {transform().localPosition(), transform().localRotation()};
}

void RealtimeTransform::OnFrame() {
  RealtimeView* v = view();
  ViewRoom* room = v == nullptr ? nullptr : v->networkedRoom();
  if (room == nullptr) return;
  if (IsOwnedLocallyIn(*v, *room)) {
    SendPose(*v, *room);
  } else {
    Follow(engine().deltaTime());
  }
}

void RealtimeTransform::SendPose(const RealtimeView& v, ViewRoom& room) {
  // A target left from before this client owned the object would pull it back once ownership goes
  // elsewhere.
  hasTarget_ = false;
  double now = engine().time();
  Pose pose = CurrentPose();
  bool moved = !sentOnce_ || !(pose == lastSent_);
  float rate = moved ? sendRate : restSendRate;
  // The 1e-9 absorbs rounding: at 20 sends a second, three frames of 1/60 s may sum to just under
  // 0.05 and would otherwise wait for a fourth. A rate of zero or less sends nothing.
  if (rate <= 0 || now - lastSend_ + 1e-9 < 1.0 / rate) return;
  room.SendTransform(v.objectID(), key_, nextSequence_++, pose);
  lastSend_ = now;
  lastSent_ = pose;
  sentOnce_ = true;
}

void RealtimeTransform::ApplyRemote(std::uint32_t sequence, const Pose& pose, bool snap) {
  if (isOwnedLocally()) return;
  // The signed difference survives wrap-around: after 0xFFFFFFFF, sequence 1 gives 2 and is taken,
  // while a duplicate gives 0 and is dropped.
  if (sequenced_ && static_cast<std::int32_t>(sequence - lastSequence_) <= 0) return;
  sequenced_ = true;
  lastSequence_ = sequence;
  target_ = {pose.position, pose.rotation.Normalized()};
  hasTarget_ = true;
  if (snap) {
    transform().SetLocalPosition(target_.position);
    transform().SetLocalRotation(target_.rotation);
  }
}

void RealtimeTransform::Follow(float dt) {
  if (!hasTarget_) return;
  Transform& t = transform();
  const Pose from = CurrentPose();
  // Asked before the distance: the step it was kept from came past the same distance check.
  if (settled_ && SameBits(settled_->pose, from) && SameBits(settled_->target, target_) &&
      SameBits(settled_->smoothing, smoothing) && SameBits(settled_->dt, dt) &&
      SameBits(settled_->snapDistance, snapDistance)) {
    return;
  }
  if (Vector3::Distance(from.position, target_.position) > snapDistance) {
    t.SetLocalPosition(target_.position);
    t.SetLocalRotation(target_.rotation);
    return;
  }
  // With smoothing 15, a frame of 1/60 s closes 1 - exp(-0.25), about 0.22 of the gap, and one of
  // 1/30 s about 0.39, the same as two short ones. Smoothing of zero or less closes it in one
  // step.
  const float share = smoothing > 0 ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
  t.SetLocalPosition(Vector3::Lerp(from.position, target_.position, share));
  if (!rotationSettled_ || !SameBits(rotationSettled_->rotation, from.rotation) ||
      !SameBits(rotationSettled_->target, target_.rotation) ||
      !SameBits(rotationSettled_->share, share)) {
    t.SetLocalRotation(Quaternion::Slerp(from.rotation, target_.rotation, share));
    if (SameBits(t.localRotation(), from.rotation)) {
      rotationSettled_ = RotationSettled{from.rotation, target_.rotation, share};
    } else {
      rotationSettled_.reset();
    }
  }
  // Rest doesn't mean arrival: a tiny share can round to no movement far from the target, which is
  // why the settings are kept along with the poses.
  if (SameBits(CurrentPose(), from)) {
    settled_ = Settled{from, target_, smoothing, dt, snapDistance};
  } else {
    settled_.reset();
  }
}

}  // namespace arena::net
