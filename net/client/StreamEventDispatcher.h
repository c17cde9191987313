#pragma once
// Runs callbacks when the room echoes one of this client's own reliable updates.
//
// Registrations are a set per update id, keyed by owner: registering one owner twice for an id
// counts once. Registering while callbacks run is a programming error (throws std::logic_error).
// Dispatch(U) runs the callbacks registered for U once, in registration order, then forgets them;
// a callback that throws is logged as an exception and the others still run. An owner removed
// while callbacks run is skipped for the rest of that dispatch.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace arena {
class Log;
}

namespace arena::net {

class StreamEventDispatcher {
 public:
  explicit StreamEventDispatcher(Log* log = nullptr) : log_(log) {}
  StreamEventDispatcher(const StreamEventDispatcher&) = delete;
  StreamEventDispatcher& operator=(const StreamEventDispatcher&) = delete;

  void Register(std::uint32_t updateID, const void* owner,
                std::function<void(std::uint32_t)> callback);
  // Removes the owner's callbacks from every update id.
  void Unregister(const void* owner);
  // Called by the room client after it applied the echo of its own update `updateID`.
  void Dispatch(std::uint32_t updateID);

  bool HasRegistrations(std::uint32_t updateID) const;
  std::size_t registrationCount() const;
  // Expires when the dispatcher is destroyed, so an owner that outlives it can tell.
  std::weak_ptr<const void> lifetime() const { return alive_; }

 private:
  struct Entry {
    const void* owner;
    std::function<void(std::uint32_t)> callback;
    bool removed = false;
  };
  Log* log_;
  std::map<std::uint32_t, std::vector<Entry>> byUpdate_;
  bool dispatching_ = false;
  // The batch being dispatched, so Unregister can blank its entries.
  std::vector<Entry>* running_ = nullptr;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace arena::net
