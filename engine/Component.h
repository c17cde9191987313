#pragma once
// Base of every game component: engine hooks, enabled state, delayed self-calls and the
// bindable-property table. Components are owned by their GameObject and made by AddComponent.

#include <array>
#include <cstring>
#include <type_traits>

#include "engine/Object.h"
#include "engine/Property.h"

namespace arena {

class Engine;
class GameObject;
class Transform;
class Collider;
struct Collision;

// Identity of a member function, for cancelling delayed calls by method.
struct MethodKey {
  std::array<unsigned char, 16> bytes{};
  bool operator==(const MethodKey&) const = default;

  template <class C>
  static MethodKey Of(void (C::*method)()) {
    static_assert(sizeof(method) <= sizeof(bytes));
    MethodKey key;
    std::memcpy(key.bytes.data(), &method, sizeof(method));
    return key;
  }
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  // Held here as well, so hooks that only need these do not reach into their object.
  Transform& transform() const { return *transform_; }
  Engine& engine() const { return *engine_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not being destroyed. Asked before every
  // hook call, so it is inline (defined in GameObject.h, which every caller includes).
  inline bool isActiveAndEnabled() const;

  // Schedules one of this component's own methods after `seconds` of game time. Several calls of
  // one method may be pending; a destroyed component's calls never run.
  template <class C>
  void Invoke(void (C::*method)(), float seconds) {
    static_assert(std::is_base_of_v<Component, C>);
    C* self = static_cast<C*>(this);
    ScheduleCall(
        MethodKey::Of(method), [self, method] { (self->*method)(); }, seconds);
  }
  template <class C>
  void CancelInvoke(void (C::*method)()) {
    CancelCalls(MethodKey::Of(method));
  }
  template <class C>
  bool IsInvoking(void (C::*method)()) const {
    return HasCalls(MethodKey::Of(method));
  }
  void CancelAllInvokes();

  // The bindable properties of this component's class, or null when it publishes none.
  virtual const PropertyTable* properties() const { return nullptr; }

  // Engine hooks, in the order of a component's life.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  // A component that does not override these is left out of the engine's per-step lists.
  virtual void OnPhysicsStep();
  virtual void OnFrame();
  // Likewise, a component that does not override these is skipped by the physics world's
  // callbacks. An override never calls the base.
  virtual void OnTriggerEnter(Collider& other);
  virtual void OnTriggerStay(Collider& other);
  virtual void OnCollisionStay(const Collision& collision);
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class PhysicsWorld;

  void ScheduleCall(MethodKey key, std::function<void()> call, float seconds);
  void CancelCalls(MethodKey key);
  bool HasCalls(MethodKey key) const;

  GameObject* owner_ = nullptr;
  Transform* transform_ = nullptr;  // the owner's
  Engine* engine_ = nullptr;        // the owner's
  bool enabled_ = true;
  bool created_ = false;        // OnCreate has run
  bool enableHooked_ = false;   // OnEnable ran without a matching OnDisable
  bool started_ = false;        // OnFirstFrame has run
  bool awaitingBuild_ = false;  // added inside a builder; created when the builder returns
  bool noPhysicsHook_ = false;  // the base OnPhysicsStep ran: the class has none of its own
  bool noFrameHook_ = false;    // likewise for OnFrame
  bool listedPhysics_ = false;  // in the engine's list of physics-step hooks
  bool listedFrame_ = false;    // likewise for frame hooks
  bool noTriggerEnterHook_ = false;
  bool noTriggerStayHook_ = false;
  bool noCollisionStayHook_ = false;
  std::size_t registryIndex_ = 0;
};

}  // namespace arena
