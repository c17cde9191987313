#pragma once
// Local changes of a model that the room has not confirmed yet: one pending entry (written
// locally, not sent) and a first-in first-out queue of entries sent under a reliable update id,
// oldest first. A default-constructed Entry is the empty entry.

#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>

namespace arena::net {

template <class Entry>
class ChangeCache {
 public:
  struct InFlight {
    std::uint32_t updateID;
    Entry entry;
  };

  const Entry& pending() const { return pending_; }

  // Replaces the pending entry by update(old pending entry).
  template <class Update>
  void UpdatePending(Update&& update) {
    pending_ = std::forward<Update>(update)(std::as_const(pending_));
  }

  // extract(entry) of the pending entry when isSet(it), else of the newest in-flight entry that
  // passes, else `fallback`. The result refers into the cache or to `fallback`.
  template <class Value, class IsSet, class Extract>
  const Value& LookUp(const Value& fallback, IsSet&& isSet, Extract&& extract) const {
    static_assert(std::is_reference_v<std::invoke_result_t<Extract, const Entry&>>,
                  "the extractor must return a reference into the entry");
    if (isSet(pending_)) return extract(pending_);
    if (inFlight_) {
      for (auto it = inFlight_->rbegin(); it != inFlight_->rend(); ++it) {
        if (isSet(it->entry)) return extract(it->entry);
      }
    }
    return fallback;
  }

  template <class IsSet>
  bool Exists(IsSet&& isSet) const {
    if (isSet(pending_)) return true;
    if (inFlight_) {
      for (const auto& f : *inFlight_) {
        if (isSet(f.entry)) return true;
      }
    }
    return false;
  }

  // Sends the pending entry under `updateID`; the pending entry starts again empty.
  void Push(std::uint32_t updateID) {
    if (!inFlight_) inFlight_.emplace();
    inFlight_->push_back({updateID, std::move(pending_)});
    pending_ = Entry{};
  }

  // Drops the in-flight entries of `updateID` and every older update; newer ones stay.
  void RemoveUpTo(std::uint32_t updateID) {
    if (!inFlight_) return;
    while (!inFlight_->empty() && inFlight_->front().updateID <= updateID) inFlight_->pop_front();
  }

  void Clear() {
    if (inFlight_) inFlight_->clear();
    pending_ = Entry{};
  }

  std::size_t inFlightCount() const { return inFlight_ ? inFlight_->size() : 0; }

 private:
  Entry pending_{};
  std::optional<std::deque<InFlight>> inFlight_;
};

}  // namespace arena::net
