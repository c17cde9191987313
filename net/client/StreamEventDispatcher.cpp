/*
 * Keeps callbacks waiting for numbered updates and runs them when the update is dispatched.
 * Listeners live in one map and their waiting handles in another, keyed by update id, so a handle
 * must be added before it can be registered. The subscription class sits on top: it holds one
 * listener at one dispatcher at a time and moves it when the context names another.
 */
#include "net/client/StreamEventDispatcher.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/Log.h"
#include "net/wire/StreamContext.h"

namespace arena::net {

ListenerHandle StreamEventDispatcher::AddListener(Callback callback) {
  // Numbers start at 1 and are not reused after removal, but two dispatchers hand out the same
  // ones, so a handle means something only where it was added.
  ListenerHandle handle{++lastListener_};
  listeners_.emplace(handle, std::make_shared<const Callback>(std::move(callback)));
  return handle;
}

bool StreamEventDispatcher::RemoveListener(ListenerHandle listener) {
  if (listeners_.erase(listener) == 0) return false;
  for (auto it = byUpdate_.begin(); it != byUpdate_.end();) {
    std::erase(it->second, listener);
    // Emptied lists must go too, because HasRegistrations only looks for the key.
    it = it->second.empty() ? byUpdate_.erase(it) : std::next(it);
  }
  return true;
}

void StreamEventDispatcher::Register(std::uint32_t updateID, ListenerHandle listener) {
  if (dispatching_) {
    throw std::logic_error("stream event callback registered while callbacks are running");
  }
  if (!listeners_.contains(listener)) {
    throw std::logic_error("stream event registration for a listener this dispatcher lacks");
  }
  auto& handles = byUpdate_[updateID];
  if (std::find(handles.begin(), handles.end(), listener) == handles.end()) {
    handles.push_back(listener);
  }
}

void StreamEventDispatcher::Dispatch(std::uint32_t updateID) {
  auto it = byUpdate_.find(updateID);
  if (it == byUpdate_.end()) return;
  // The list leaves the map before anything runs, so a callback may call RemoveListener without
  // disturbing this loop, and a nested Dispatch of the same id finds nothing.
  std::vector<ListenerHandle> batch = std::move(it->second);
  byUpdate_.erase(it);

  // The old value is put back at the end, so a nested Dispatch does not lift the ban on
  // registering while the outer one still runs.
  bool wasDispatching = std::exchange(dispatching_, true);
  for (ListenerHandle handle : batch) {
    auto found = listeners_.find(handle);
    if (found == listeners_.end()) continue;  // removed by an earlier callback
    // Held here so a callback that removes its own listener keeps running.
    std::shared_ptr<const Callback> callback = found->second;
    try {
      (*callback)(updateID);
    } catch (const std::exception& e) {
      if (log_ != nullptr) {
        log_->Exception("stream event callback for update " + std::to_string(updateID) +
                        " threw: " + e.what());
      }
    } catch (...) {
      if (log_ != nullptr) {
        log_->Exception("stream event callback for update " + std::to_string(updateID) +
                        " threw a non-standard exception");
      }
    }
  }
  dispatching_ = wasDispatching;
}

bool StreamEventDispatcher::HasRegistrations(std::uint32_t updateID) const {
  return byUpdate_.contains(updateID);
}

std::size_t StreamEventDispatcher::registrationCount() const {
  std::size_t n = 0;
  for (const auto& [id, handles] : byUpdate_) n += handles.size();
  return n;
}

void StreamEventSubscription::Expect(const StreamContext& context,
                                     StreamEventDispatcher::Callback callback) {
  // With an unchanged dispatcher the listener is kept and `callback` goes unused; the one given
  // first serves later updates as well.
  if (context.dispatcher != dispatcher_.get()) {
    Leave();
    if (context.dispatcher == nullptr) return;
    dispatcher_ = context.dispatcher;
    listener_ = context.dispatcher->AddListener(std::move(callback));
  }
  if (StreamEventDispatcher* dispatcher = dispatcher_.get()) {
    dispatcher->Register(context.updateID, listener_);
  }
}

void StreamEventSubscription::Leave() {
  // A destroyed dispatcher reads as null here, leaving only the local state to reset.
  if (StreamEventDispatcher* dispatcher = dispatcher_.get()) dispatcher->RemoveListener(listener_);
  dispatcher_.Reset();
  listener_ = {};
}

}  // namespace arena::net
