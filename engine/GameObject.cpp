/*
 * World poses are worked out on demand by walking up the parent chain, while setters store only
 * values relative to the parent and raise the transform's version. Activating or reparenting an
 * object follows one order: read the old active state, make the change, bump the engine's
 * hierarchy stamp so cached active states expire, then let PropagateActive run the hooks down the
 * subtree.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <cassert>

#include "engine/Engine.h"

namespace arena {

Transform* Transform::parent() const {
  GameObject* p = owner_.parent();
  return p == nullptr ? nullptr : &p->transform();
}

void TransformChainStamp::Record(const Transform& transform) {
  int i = 0;
  const Transform* t = &transform;
  for (; t != nullptr && i < kDepth; t = t->parent(), ++i) {
    chain_[i] = t;
    versions_[i] = t->version();
  }
  // A null t means the walk passed the root within kDepth. With kDepth 4, a chain of four records
  // depth 4, while a chain of five stops with t still set and records 0, so Holds answers false.
  depth_ = t == nullptr ? i : 0;
}

Vector3 Transform::position() const {
  const Transform* p = parent();
  if (p == nullptr) return localPosition_;
  return p->TransformPoint(localPosition_);
}

void Transform::SetPosition(const Vector3& world) {
  const Transform* p = parent();
  localPosition_ = p == nullptr ? world : p->InverseTransformPoint(world);
  ++version_;
}

Quaternion Transform::rotation() const {
  const Transform* p = parent();
  if (p == nullptr) return localRotation_;
  return (p->rotation() * localRotation_).Normalized();
}

void Transform::SetRotation(const Quaternion& world) {
  const Transform* p = parent();
  // Takes the parent's turn off the left: under a parent yawed 90 degrees, a world yaw of 120 is
  // stored as 30.
  localRotation_ =
      p == nullptr ? world.Normalized() : (p->rotation().Inverse() * world).Normalized();
  ++version_;
}

// Scale, then rotation, then offset, repeated by each parent. Unrotated at x = 3 with scale 2,
// local x = 1 gives 5.
Vector3 Transform::TransformPoint(const Vector3& local) const {
  Vector3 scaled{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
  Vector3 inParent = localPosition_ + localRotation_ * scaled;
  const Transform* p = parent();
  return p == nullptr ? inParent : p->TransformPoint(inParent);
}

// Undoes TransformPoint in reverse, outermost parent first: x = 5 becomes 2, then 1. An axis with
// zero scale yields 0 instead of a division by zero.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  const Transform* p = parent();
  Vector3 inParent = p == nullptr ? world : p->InverseTransformPoint(world);
  Vector3 unrotated = localRotation_.Inverse() * (inParent - localPosition_);
  auto safeDiv = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
          safeDiv(unrotated.z, localScale_.z)};
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& up) {
  Vector3 dir = worldTarget - position();
  if (dir.SqrMagnitude() == 0) return;
  SetRotation(Quaternion::LookRotation(dir, up));
}

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine),
      name_(std::move(name)),
      transform_(*this),
      hierarchyStamp_(&engine.hierarchyStamp_) {}

GameObject::~GameObject() = default;

bool GameObject::ReadActiveInHierarchy() const {
  activeCache_ = activeSelf_ && (parent_ == nullptr || parent_->activeInHierarchy());
  activeStamp_ = *hierarchyStamp_;
  return activeCache_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Must be read before activeSelf_ changes, since PropagateActive compares against it.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  ++engine_.hierarchyStamp_;
  PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
  bool now = activeInHierarchy();
  // Toggling an object below an inactive parent ends here, as its effective state stays the same.
  if (now == wasActive) return;
  // Snapshot: hooks may add or remove components and children.
  std::vector<Ref<Component>> comps;
  for (auto& c : components_) comps.emplace_back(c.get());
  std::vector<Ref<GameObject>> kids;
  for (auto& k : children_) kids.emplace_back(k.get());
  for (auto& ref : comps) {
    Component* c = ref.get();
    if (c != nullptr && !now) engine_.StopHooks(*c);
    if (c == nullptr || c->IsPendingDestroy()) continue;
    if (now) {
      engine_.WakeHooks(*c);
      if (!c->created_) {
        if (!c->awaitingBuild_) engine_.Create(*c);
      } else if (c->enabled_ && !c->enableHooked_) {
        // Set before the hook, so a nested pass started by OnEnable does not call it again.
        c->enableHooked_ = true;
        c->OnEnable();
      }
    } else if (c->enableHooked_) {
      c->enableHooked_ = false;
      c->OnDisable();
    }
  }
  for (auto& ref : kids) {
    GameObject* k = ref.get();
    // A child that is inactive itself was inactive before and stays so, hence its subtree is
    // skipped.
    if (k != nullptr && k->activeSelf_) k->PropagateActive(wasActive);
  }
}

std::vector<GameObject*> GameObject::children() const {
  std::vector<GameObject*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) {
    if (!c->IsPendingDestroy()) out.push_back(c.get());
  }
  return out;
}

GameObject* GameObject::FindChild(const std::string& name) const {
  for (const auto& c : children_) {
    if (!c->IsPendingDestroy() && c->name_ == name) return c.get();
  }
  return nullptr;
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p != nullptr; p = p->parent_) {
    assert(p != this && "an object cannot become its own descendant");
    // Still refuses the cycle when asserts are compiled out.
    if (p == this) return;
  }
  Vector3 pos = transform_.position();
  Quaternion rot = transform_.rotation();
  bool wasActive = activeInHierarchy();

  std::vector<std::unique_ptr<GameObject>>& from = parent_ ? parent_->children_ : engine_.roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  assert(it != from.end());
  // Ownership is held here between the two lists, so erasing the emptied entry does not destroy
  // the object.
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);
  std::vector<std::unique_ptr<GameObject>>& to = parent ? parent->children_ : engine_.roots_;
  to.push_back(std::move(self));
  parent_ = parent;
  ++engine_.hierarchyStamp_;
  ++transform_.version_;

  // Only position and rotation are kept; local scale is untouched, so world size can change under
  // a scaled parent.
  if (keepWorldPose) {
    transform_.SetPosition(pos);
    transform_.SetRotation(rot);
  }
  PropagateActive(wasActive);
}

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  // Runs while tag_ still holds the old tag.
  engine_.Untag(*this);
  tag_ = std::move(tag);
  engine_.Tag(*this);
}

void GameObject::ForgetLookups() {
  lookups_.clear();
  ++engine_.lookupStamp_;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  c.transform_ = &transform_;
  c.engine_ = &engine_;
  components_.push_back(std::move(component));
  // Comes before Create, so a lookup made from there on cannot get a cached null for the new
  // component.
  ForgetLookups();
  engine_.Register(c);
  engine_.Create(c);
}

}  // namespace arena
