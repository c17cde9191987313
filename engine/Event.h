#pragma once
// The one multicast event of the game: widgets, components, the room client and the property
// models raise it. Invoke survives listeners that add or remove listeners (themselves included)
// while it runs: it calls the listeners present when it started, skipping any removed since.
// A listener added with an owner falls silent once the owner is destroyed, through the owner's
// life token (the same one a Ref reads), so a component never has to remember to unsubscribe.
// An exception from a listener ends the Invoke and reaches its caller.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace arena {

// Names one added listener, for removing it later. Zero names none.
struct ListenerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const ListenerHandle&) const = default;
  auto operator<=>(const ListenerHandle&) const = default;
};

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerHandle AddListener(Listener listener, const Object* owner = nullptr) {
    auto slot = std::make_shared<Slot>();
    slot->id = ++lastId_;
    slot->call = std::move(listener);
    if (owner != nullptr) slot->owner = owner->lifeToken();
    slot->owned = owner != nullptr;
    slots_.push_back(slot);
    return {slot->id};
  }

  // Returns false when the handle names no current listener.
  bool RemoveListener(ListenerHandle handle) {
    return RemoveLastWhere([&](const Slot& s) { return s.id == handle.id; });
  }

  // Removes the listener `owner` added last, as ending one subscription should. Returns false
  // when the owner has none here.
  bool RemoveListenerOf(const Object& owner) {
    const LifeToken* token = owner.lifeToken().get();
    return RemoveLastWhere([&](const Slot& s) { return s.owned && s.owner.lock().get() == token; });
  }

  void RemoveAllListeners() {
    for (auto& slot : slots_) slot->removed = true;
    slots_.clear();
  }

  std::size_t listenerCount() const { return slots_.size(); }

  void Invoke(Args... args) {
    if (slots_.empty()) return;
    // The snapshot also keeps a listener's function alive while it removes itself.
    std::vector<std::shared_ptr<Slot>> snapshot = slots_;
    for (auto& slot : snapshot) {
      if (slot->removed) continue;
      if (slot->owned) {
        auto owner = slot->owner.lock();
        if (!owner || !owner->alive) continue;
      }
      slot->call(args...);
    }
  }

 private:
  struct Slot {
    std::uint64_t id = 0;
    Listener call;
    bool owned = false;
    std::weak_ptr<LifeToken> owner;
    bool removed = false;
  };

  template <class Match>
  bool RemoveLastWhere(Match match) {
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
      if (match(**it)) {
        (*it)->removed = true;
        slots_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }

  std::vector<std::shared_ptr<Slot>> slots_;
  std::uint64_t lastId_ = 0;
};

}  // namespace arena
