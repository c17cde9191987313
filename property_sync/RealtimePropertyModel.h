#pragma once
// The one implementation behind the six typed property models. A model carries one value as
// property 1. A local write shows at once (pending), leaves on the next reliable delta (in flight,
// under that update's id) and stays visible until the room echoes that update back to us; room
// values that arrive meanwhile update the confirmed value silently. A full-model write flattens
// every local change into the confirmed value.
//
// Each family member supplies a traits struct (value type, cache entry with named fields,
// property id enum, equality, payload codec, event name) and a small final class that names the
// value accessors, the event and the confirmed field.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Event.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "net/client/RealtimeModel.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/StreamContext.h"
#include "property_sync/ChangeCache.h"

namespace arena {

// Change event of a model, on the engine's Event. Handlers run in the order added; removing one
// that is not there does nothing. A raise works on a snapshot: handlers added during it wait for
// the next raise, handlers removed during it are not called. A handler added with an owner falls
// silent once the owner is destroyed, and the owner can remove it without keeping its handle.
template <class Model, class T>
class PropertyChangedEvent {
 public:
  using Handler = std::function<void(Model&, const T&)>;
  using HandlerId = ListenerHandle;

  HandlerId AddHandler(Handler handler) { return event_.AddListener(std::move(handler)); }
  HandlerId AddHandler(const Object* owner, Handler handler) {
    return event_.AddListener(std::move(handler), owner);
  }
  void RemoveHandler(HandlerId id) { event_.RemoveListener(id); }
  // Removes the handler `owner` added last, as removing one subscription should.
  void RemoveHandler(const Object* owner) {
    if (owner != nullptr) event_.RemoveListenerOf(*owner);
  }
  std::size_t handlerCount() const { return event_.listenerCount(); }

  // A throwing handler is logged (when there is a log) and ends this raise; the exception goes
  // no further, so the writer or reader that caused the change never sees it.
  void Raise(Model& model, const T& value, Log* log, std::string_view eventName) {
    try {
      event_.Invoke(model, value);
    } catch (const std::exception& e) {
      if (log != nullptr) log->Exception(std::string(eventName) + " handler threw: " + e.what());
    } catch (...) {
      if (log != nullptr) {
        log->Exception(std::string(eventName) + " handler threw a non-standard exception");
      }
    }
  }

 private:
  Event<Model&, const T&> event_;
};

template <class Model, class FamilyTraits>
class RealtimePropertyModel : public net::RealtimeModel {
 public:
  using Traits = FamilyTraits;
  using Value = typename Traits::Value;
  using LocalCacheEntry = typename Traits::LocalCacheEntry;
  using PropertyID = typename Traits::PropertyID;
  using PropertyChangedHandler = typename PropertyChangedEvent<Model, Value>::Handler;
  static constexpr std::uint32_t kPropertyID = static_cast<std::uint32_t>(Traits::kProperty);

  RealtimePropertyModel() : RealtimePropertyModel(nullptr) {}
  explicit RealtimePropertyModel(net::RealtimeModel* parent) : net::RealtimeModel(parent) {}
  // A dispatcher that outlives the model must not call back into it.
  ~RealtimePropertyModel() override { UnsubscribeClearCacheCallback(); }

  void OnParentReplaced(net::RealtimeModel* /*previous*/,
                        net::RealtimeModel* /*current*/) override {
    UnsubscribeClearCacheCallback();
  }

  // Called by the service: the bytes Write will produce with this context. Measuring the full
  // model flattens local changes into the confirmed value.
  std::int32_t WriteLength(net::StreamContext& context) override {
    if (context.fullModel) {
      FlattenCache();
      return Traits::PropertyLength(kPropertyID, confirmed());
    }
    if (context.reliableChannel && IsSet(_cache.pending())) {
      return Traits::PropertyLength(kPropertyID, ValueOf(_cache.pending()));
    }
    return 0;
  }

  // Called by the service right after WriteLength. Only reliable deltas carry local changes; a
  // full-model write relies on the flatten its WriteLength did.
  void Write(net::WriteStream& stream, net::StreamContext& context) override {
    if (context.fullModel) {
      Traits::WriteProperty(stream, kPropertyID, confirmed());
      return;
    }
    if (!context.reliableChannel || !IsSet(_cache.pending())) return;
    Value value = ValueOf(_cache.pending());
    _cache.Push(context.updateID);
    NoticeVisibleChange();
    ClearCacheOnStreamCallback(context);
    Traits::WriteProperty(stream, kPropertyID, value);
    MarkReliableLengthStale();
  }

  // Called by the service with room data, full or delta. A malformed property leaves the
  // confirmed value as it was and ends the read; the caller sees stream.failed().
  void Read(net::ReadStream& stream, net::StreamContext& /*context*/) override {
    std::uint32_t id = 0;
    while (stream.ReadNextPropertyID(id)) {
      if (id != kPropertyID) {
        stream.SkipProperty();
        continue;
      }
      Value incoming = Traits::ReadPayload(stream);
      if (stream.failed()) return;
      Value previous = std::exchange(confirmed(), std::move(incoming));
      NoticeVisibleChange();
      if (_cache.Exists(IsSet)) continue;
      // Compared with the previous confirmed value, never with the visible one.
      if (!Traits::Equal(confirmed(), previous)) FireDidChange(Value(confirmed()));
    }
  }

  // The visible value becomes the confirmed one and the cache empties; no event.
  void FlattenCache() {
    confirmed() = Value(VisibleValue());
    _cache.Clear();
    NoticeVisibleChange();
  }

  // Registered with the dispatcher for the update that carried our value; no event even when
  // the visible value changes.
  void ClearCache(std::uint32_t updateID) {
    _cache.RemoveUpTo(updateID);
    NoticeVisibleChange();
  }

  // Registers ClearCache for the context's update, leaving the previous dispatcher first when it
  // differs. Without a dispatcher nothing is registered and the value stays in flight until a
  // full-model write flattens it.
  void ClearCacheOnStreamCallback(net::StreamContext& context) {
    ExpectEcho(context, [this](std::uint32_t updateID) { ClearCache(updateID); });
  }

  void UnsubscribeClearCacheCallback() { LeaveStreamEvents(); }

  const net::ChangeCache<LocalCacheEntry>& cache() const { return _cache; }

  // The value the accessors show, in place: valid until the model next changes. For readers that
  // only compare it, such as the sync components' per-frame pass.
  const Value& VisibleValue() const { return _cache.LookUp(confirmed(), IsSet, ValueOf); }
  // Calls `notice` on every change that may alter the visible value, before any change event and
  // also where none is raised (a room value surfacing as our own change is acknowledged), until
  // `owner` is destroyed or stops watching. For readers that keep what they found of the visible
  // value: `notice` must not throw.
  void WatchVisibleValue(const Object& owner, std::function<void()> notice) {
    _visibleWatchers.AddListener(std::move(notice), &owner);
  }
  // Ends the watch `owner` started last.
  void UnwatchVisibleValue(const Object& owner) { _visibleWatchers.RemoveListenerOf(owner); }

 protected:
  void SetVisibleValue(Value value) {
    if (Traits::Equal(value, VisibleValue())) return;
    _cache.UpdatePending([&value](const LocalCacheEntry& old) {
      LocalCacheEntry entry = old;
      entry.*Traits::kSet = true;
      entry.*Traits::kValue = value;
      return entry;
    });
    NoticeVisibleChange();
    MarkReliableLengthStale();
    FireDidChange(value);
  }

  void NoticeVisibleChange() { _visibleWatchers.Invoke(); }

  void FireDidChange(const Value& value) {
    Model& model = static_cast<Model&>(*this);
    (model.*Model::kDidChange).Raise(model, value, log(), Traits::kEventName);
  }

 private:
  static bool IsSet(const LocalCacheEntry& entry) { return entry.*Traits::kSet; }
  static const Value& ValueOf(const LocalCacheEntry& entry) { return entry.*Traits::kValue; }

  Value& confirmed() { return static_cast<Model&>(*this).*Model::kConfirmed; }
  const Value& confirmed() const { return static_cast<const Model&>(*this).*Model::kConfirmed; }

  net::ChangeCache<LocalCacheEntry> _cache;
  Event<> _visibleWatchers;
};

}  // namespace arena
