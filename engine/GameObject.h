#pragma once
// Game objects: name, tag, active state, hierarchy, transform and components.
// A scene owns its root objects; an object owns its components and children.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace arena {

class Engine;
class GameObject;

// Position, rotation and scale of an object, relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;

  const Vector3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    ++version_;
  }
  const Quaternion& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q) {
    localRotation_ = q.Normalized();
    ++version_;
  }
  const Vector3& localScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s) {
    localScale_ = s;
    ++version_;
  }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void SetPosition(const Vector3& world);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& world);
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
  void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
  // Turns by Euler angles (degrees) about the object's own axes.
  void Rotate(const Vector3& eulerDegrees) {
    SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees));
  }
  void LookAt(const Vector3& worldTarget, const Vector3& up = Vector3::Up());

  // Counts the changes of this transform's own position, rotation, scale and parent: a world
  // pose worked out from the transforms up the chain still holds while all their counts do.
  std::uint64_t version() const { return version_; }

 private:
  friend class GameObject;

  GameObject& owner_;
  std::uint64_t version_ = 0;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
};

// The change counts of a transform and of each transform above it, as last recorded. A count
// takes in a change of parent too, so while the counts below one hold, the recorded transform is
// still its parent (and alive): while all of them hold, a world pose worked out from the chain
// then still holds. A chain deeper than kDepth is recorded as not holding.
class TransformChainStamp {
 public:
  static constexpr int kDepth = 4;
  void Record(const Transform& transform);
  void Clear() { depth_ = 0; }
  bool Holds() const {
    if (depth_ == 0) return false;
    for (int i = 0; i < depth_; ++i) {
      if (chain_[i]->version() != versions_[i]) return false;
    }
    return true;
  }

 private:
  int depth_ = 0;  // 0: nothing recorded, or the chain was too deep
  const Transform* chain_[kDepth] = {};
  std::uint64_t versions_[kDepth] = {};
};

class GameObject final : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  Engine& engine() const { return engine_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag);
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  // Read on every hook call of every component: cached until an active state or parent changes.
  bool activeInHierarchy() const {
    return activeStamp_ == *hierarchyStamp_ ? activeCache_ : ReadActiveInHierarchy();
  }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  // Children in the order they were attached.
  std::vector<GameObject*> children() const;
  // Moves this object under `parent` (null: to the scene root), keeping its world pose.
  void SetParent(GameObject* parent, bool keepWorldPose = true);
  GameObject* FindChild(const std::string& name) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }

  template <class T>
  T* GetComponent() const {
    // Game code asks the same objects for the same types every frame: the answer is kept until
    // a component comes or goes.
    const std::type_info* type = &typeid(T);
    for (const Lookup& l : lookups_) {
      if (l.type == type) return static_cast<T*>(l.found);
    }
    T* found = nullptr;
    for (const auto& c : components_) {
      if (c->IsPendingDestroy()) continue;
      if ((found = dynamic_cast<T*>(c.get())) != nullptr) break;
    }
    lookups_.push_back({type, found});
    return found;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->IsPendingDestroy()) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // This object first, then its parents.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_) {
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  // This object first, then its children depth first.
  template <class T>
  T* GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (child->IsPendingDestroy()) continue;
      if (T* t = child->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren() const {
    std::vector<T*> out;
    CollectInChildren<T>(out);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Camera;
  friend class Engine;
  friend class Component;

  template <class T>
  void CollectInChildren(std::vector<T*>& out) const {
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : children_) {
      if (!child->IsPendingDestroy()) child->CollectInChildren<T>(out);
    }
  }
  void Attach(std::unique_ptr<Component> component);
  // Called whenever a component of this object is added, marked for destruction or removed.
  void ForgetLookups();
  // Runs enable/disable hooks after the active state of this subtree changed.
  void PropagateActive(bool wasActive);

  Engine& engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::size_t sceneIndex_ = 0;  // position in the engine's creation-order list
  struct Lookup {
    const std::type_info* type;
    void* found;  // the T* GetComponent<T> answered, or null
  };
  mutable std::vector<Lookup> lookups_;
  bool ReadActiveInHierarchy() const;
  const std::uint64_t* hierarchyStamp_;    // the engine's, bumped on every change of either
  mutable std::uint64_t activeStamp_ = 0;  // the engine's hierarchy stamp activeCache_ was read at
  mutable bool activeCache_ = false;
};

inline bool Component::isActiveAndEnabled() const {
  return enabled_ && !IsPendingDestroy() && owner_->activeInHierarchy();
}

}  // namespace arena
