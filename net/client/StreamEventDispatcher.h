#pragma once
// Runs callbacks when the room echoes one of this client's own reliable updates.
//
// A subscriber adds one listener (its callback) and gets a handle; it then registers that handle
// for each update it waits for. Registrations are a set of handles per update id: registering one
// handle twice for an id counts once. Registering while callbacks run is a programming error
// (throws std::logic_error). Dispatch(U) runs the callbacks registered for U once, in
// registration order, then forgets them; a callback that throws is logged as an exception and the
// others still run. A listener removed while callbacks run is skipped for the rest of that
// dispatch.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/Event.h"
#include "engine/Object.h"

namespace arena {
class Log;
}

namespace arena::net {

struct StreamContext;

class StreamEventDispatcher {
 public:
  using Callback = std::function<void(std::uint32_t)>;

  explicit StreamEventDispatcher(Log* log = nullptr) : log_(log) {}
  ~StreamEventDispatcher() { life_->alive = false; }
  StreamEventDispatcher(const StreamEventDispatcher&) = delete;
  StreamEventDispatcher& operator=(const StreamEventDispatcher&) = delete;

  ListenerHandle AddListener(Callback callback);
  // Removes the listener and its registrations for every update id; false when it is not here.
  bool RemoveListener(ListenerHandle listener);
  // Waits for the echo of `updateID` on behalf of a listener added here.
  void Register(std::uint32_t updateID, ListenerHandle listener);
  // Called by the room client after it applied the echo of its own update `updateID`.
  void Dispatch(std::uint32_t updateID);

  bool HasRegistrations(std::uint32_t updateID) const;
  std::size_t registrationCount() const;
  // Cleared when the dispatcher is destroyed, so a Ref to it held by a model reads as empty.
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

 private:
  Log* log_;
  std::map<ListenerHandle, std::shared_ptr<const Callback>> listeners_;
  std::map<std::uint32_t, std::vector<ListenerHandle>> byUpdate_;
  std::uint64_t lastListener_ = 0;
  bool dispatching_ = false;
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
};

// A model's standing with the dispatcher it last wrote through: its listener there, which waits
// for the echoes of the updates the model wrote. Leaves that dispatcher when destroyed.
class StreamEventSubscription {
 public:
  StreamEventSubscription() = default;
  ~StreamEventSubscription() { Leave(); }
  StreamEventSubscription(const StreamEventSubscription&) = delete;
  StreamEventSubscription& operator=(const StreamEventSubscription&) = delete;

  // Runs `callback` when the room echoes the context's update, leaving the previous dispatcher
  // first when the context names another one. Without a dispatcher nothing is registered.
  void Expect(const StreamContext& context, StreamEventDispatcher::Callback callback);
  // Forgets every echo waited for.
  void Leave();

 private:
  Ref<StreamEventDispatcher> dispatcher_;
  ListenerHandle listener_;
};

}  // namespace arena::net
