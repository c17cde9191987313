#pragma once
// A list of listeners that widgets and components raise. Invoke survives listeners that add or
// remove listeners (themselves included) while it runs: it calls the listeners present when it
// started, skipping any removed since.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace arena {

// Names one added listener, for removing it later. Zero names none.
struct ListenerHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const ListenerHandle&) const = default;
};

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  ListenerHandle AddListener(Listener listener) {
    auto slot = std::make_shared<Slot>();
    slot->id = ++lastId_;
    slot->call = std::move(listener);
    slots_.push_back(slot);
    return {slot->id};
  }

  // Returns false when the handle names no current listener.
  bool RemoveListener(ListenerHandle handle) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if ((*it)->id == handle.id) {
        (*it)->removed = true;
        slots_.erase(it);
        return true;
      }
    }
    return false;
  }

  void RemoveAllListeners() {
    for (auto& slot : slots_) slot->removed = true;
    slots_.clear();
  }

  std::size_t listenerCount() const { return slots_.size(); }

  void Invoke(Args... args) {
    // The snapshot also keeps a listener's function alive while it removes itself.
    std::vector<std::shared_ptr<Slot>> snapshot = slots_;
    for (auto& slot : snapshot) {
      if (!slot->removed) slot->call(args...);
    }
  }

 private:
  struct Slot {
    std::uint64_t id = 0;
    Listener call;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Slot>> slots_;
  std::uint64_t lastId_ = 0;
};

}  // namespace arena
