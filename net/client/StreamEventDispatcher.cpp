#include "net/client/StreamEventDispatcher.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/Log.h"

namespace arena::net {

void StreamEventDispatcher::Register(std::uint32_t updateID, const void* owner,
                                     std::function<void(std::uint32_t)> callback) {
  if (dispatching_) {
    throw std::logic_error("stream event callback registered while callbacks are running");
  }
  auto& entries = byUpdate_[updateID];
  bool known = std::any_of(entries.begin(), entries.end(),
                           [owner](const Entry& e) { return e.owner == owner; });
  if (!known) entries.push_back({owner, std::move(callback), false});
}

void StreamEventDispatcher::Unregister(const void* owner) {
  for (auto it = byUpdate_.begin(); it != byUpdate_.end();) {
    std::erase_if(it->second, [owner](const Entry& e) { return e.owner == owner; });
    it = it->second.empty() ? byUpdate_.erase(it) : std::next(it);
  }
  if (running_ != nullptr) {
    for (auto& e : *running_) {
      if (e.owner == owner) e.removed = true;
    }
  }
}

void StreamEventDispatcher::Dispatch(std::uint32_t updateID) {
  auto it = byUpdate_.find(updateID);
  if (it == byUpdate_.end()) return;
  std::vector<Entry> batch = std::move(it->second);
  byUpdate_.erase(it);

  bool wasDispatching = std::exchange(dispatching_, true);
  std::vector<Entry>* outer = std::exchange(running_, &batch);
  for (auto& entry : batch) {
    if (entry.removed) continue;
    try {
      entry.callback(updateID);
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
  running_ = outer;
  dispatching_ = wasDispatching;
}

bool StreamEventDispatcher::HasRegistrations(std::uint32_t updateID) const {
  return byUpdate_.contains(updateID);
}

std::size_t StreamEventDispatcher::registrationCount() const {
  std::size_t n = 0;
  for (const auto& [id, entries] : byUpdate_) n += entries.size();
  return n;
}

}  // namespace arena::net
