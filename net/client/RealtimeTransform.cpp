#include "net/client/RealtimeTransform.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "net/client/RealtimeView.h"
#include "net/client/ViewRoom.h"

namespace arena::net {

RealtimeView* RealtimeTransform::view() const {
  RealtimeView* v = gameObject().GetComponentInParent<RealtimeView>();
  return v == nullptr ? nullptr : v->networkedView();
}

ClientId RealtimeTransform::ownerID() const {
  if (owner_ != kNoClient) return owner_;
  RealtimeView* v = view();
  return v == nullptr ? kNoClient : v->ownerID();
}

bool RealtimeTransform::isOwnedLocally() const {
  RealtimeView* v = view();
  if (v == nullptr || !v->isNetworked()) return false;
  ClientId me = v->room()->clientID();
  return me != kNoClient && ownerID() == me;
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
  if (v == nullptr || !v->isNetworked()) return;
  if (!isOwnedLocally()) {
    Follow(engine().deltaTime());
    return;
  }
  hasTarget_ = false;
  double now = engine().time();
  Pose pose = CurrentPose();
  bool moved = !sentOnce_ || !(pose == lastSent_);
  float rate = moved ? sendRate : restSendRate;
  if (rate <= 0 || now - lastSend_ + 1e-9 < 1.0 / rate) return;
  v->room()->SendTransform(v->objectID(), key_, nextSequence_++, pose);
  lastSend_ = now;
  lastSent_ = pose;
  sentOnce_ = true;
}

void RealtimeTransform::ApplyRemote(std::uint32_t sequence, const Pose& pose, bool snap) {
  if (isOwnedLocally()) return;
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
  if (Vector3::Distance(t.localPosition(), target_.position) > snapDistance) {
    t.SetLocalPosition(target_.position);
    t.SetLocalRotation(target_.rotation);
    return;
  }
  float share = smoothing > 0 ? 1.0f - std::exp(-smoothing * dt) : 1.0f;
  t.SetLocalPosition(Vector3::Lerp(t.localPosition(), target_.position, share));
  t.SetLocalRotation(Quaternion::Slerp(t.localRotation(), target_.rotation, share));
}

}  // namespace arena::net
