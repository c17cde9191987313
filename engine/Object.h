#pragma once
// Base of game objects and components: the life token behind weak references.

#include <memory>

namespace arena {

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
  bool alive = true;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // False once the engine has destroyed the object (end of the frame of the Destroy call).
  bool IsAlive() const { return token_->alive; }
  // True from a Destroy call until the destruction at the end of the frame.
  bool IsPendingDestroy() const { return pendingDestroy_; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

 protected:
  void MarkDead() { token_->alive = false; }
  bool pendingDestroy_ = false;

 private:
  std::shared_ptr<LifeToken> token_;
};

// A weak reference to a game object or component: reads as empty once the target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: implicit on purpose, like a pointer
    if (target != nullptr) {
      ptr_ = target;
      token_ = target->lifeToken();
    }
  }
  Ref(T& target) : Ref(&target) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True when the reference was set to something, even if that is destroyed now.
  bool WasSet() const { return token_ != nullptr; }
  void Reset() {
    ptr_ = nullptr;
    token_.reset();
  }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace arena
