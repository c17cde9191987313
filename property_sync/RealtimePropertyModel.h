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

#include "engine/Log.h"
#include "net/client/RealtimeModel.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/StreamContext.h"
#include "property_sync/ChangeCache.h"

namespace arena {

// Multicast change event of a model. Handlers run in the order added; removing one that is not
// there does nothing. A raise works on a snapshot: handlers added during it wait for the next
// raise, handlers removed during it are not called.
template <class Model, class T>
class PropertyChangedEvent {
 public:
  using Handler = std::function<void(Model&, const T&)>;
  using HandlerId = std::uint64_t;

  HandlerId AddHandler(Handler handler) { return AddHandler(nullptr, std::move(handler)); }
  // `owner` lets the subscriber remove the handler later without keeping its id.
  HandlerId AddHandler(const void* owner, Handler handler) {
    HandlerId id = nextId_++;
    slots_.push_back(std::make_shared<Slot>(Slot{id, owner, std::move(handler), false}));
    return id;
  }
  void RemoveHandler(HandlerId id) {
    RemoveLast([id](const Slot& s) { return s.id == id; });
  }
  // Removes the handler `owner` added last, as removing one subscription should.
  void RemoveHandler(const void* owner) {
    RemoveLast([owner](const Slot& s) { return s.owner != nullptr && s.owner == owner; });
  }
  std::size_t handlerCount() const { return slots_.size(); }

  // A throwing handler is logged (when there is a log) and ends this raise; the exception goes
  // no further, so the writer or reader that caused the change never sees it.
  void Raise(Model& model, const T& value, Log* log, std::string_view eventName) {
    if (slots_.empty()) return;
    auto snapshot = slots_;
    for (const auto& slot : snapshot) {
      if (slot->removed) continue;
      try {
        slot->handler(model, value);
      } catch (const std::exception& e) {
        if (log != nullptr) log->Exception(std::string(eventName) + " handler threw: " + e.what());
        return;
      } catch (...) {
        if (log != nullptr) {
          log->Exception(std::string(eventName) + " handler threw a non-standard exception");
        }
        return;
      }
    }
  }

 private:
  struct Slot {
    HandlerId id;
    const void* owner;
    Handler handler;
    bool removed;
  };

  template <class Match>
  void RemoveLast(Match match) {
    for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
      if (match(**it)) {
        (*it)->removed = true;
        slots_.erase(std::next(it).base());
        return;
      }
    }
  }

  std::vector<std::shared_ptr<Slot>> slots_;
  HandlerId nextId_ = 1;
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
  explicit RealtimePropertyModel(net::RealtimeModel* parent)
      : net::RealtimeModel(nullptr, parent) {}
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
      if (_cache.Exists(IsSet)) continue;
      // Compared with the previous confirmed value, never with the visible one.
      if (!Traits::Equal(confirmed(), previous)) FireDidChange(Value(confirmed()));
    }
  }

  // The visible value becomes the confirmed one and the cache empties; no event.
  void FlattenCache() {
    confirmed() = Value(VisibleValue());
    _cache.Clear();
  }

  // Registered with the dispatcher for the update that carried our value; no event even when
  // the visible value changes.
  void ClearCache(std::uint32_t updateID) { _cache.RemoveUpTo(updateID); }

  // Registers ClearCache for the context's update, leaving the previous dispatcher first when it
  // differs. Without a dispatcher nothing is registered and the value stays in flight until a
  // full-model write flattens it.
  void ClearCacheOnStreamCallback(net::StreamContext& context) {
    if (context.dispatcher != LiveDispatcher()) {
      UnsubscribeClearCacheCallback();
      _dispatcher = context.dispatcher;
      if (_dispatcher != nullptr) _dispatcherLifetime = _dispatcher->lifetime();
    }
    if (_dispatcher == nullptr) return;
    _dispatcher->Register(context.updateID, this,
                          [this](std::uint32_t updateID) { ClearCache(updateID); });
  }

  void UnsubscribeClearCacheCallback() {
    if (auto* dispatcher = LiveDispatcher()) dispatcher->Unregister(this);
    _dispatcher = nullptr;
    _dispatcherLifetime.reset();
  }

  const net::ChangeCache<LocalCacheEntry>& cache() const { return _cache; }

 protected:
  const Value& VisibleValue() const { return _cache.LookUp(confirmed(), IsSet, ValueOf); }

  void SetVisibleValue(Value value) {
    if (Traits::Equal(value, VisibleValue())) return;
    _cache.UpdatePending([&value](const LocalCacheEntry& old) {
      LocalCacheEntry entry = old;
      entry.*Traits::kSet = true;
      entry.*Traits::kValue = value;
      return entry;
    });
    MarkReliableLengthStale();
    FireDidChange(value);
  }

  void FireDidChange(const Value& value) {
    Model& model = static_cast<Model&>(*this);
    (model.*Model::kDidChange).Raise(model, value, log(), Traits::kEventName);
  }

 private:
  static bool IsSet(const LocalCacheEntry& entry) { return entry.*Traits::kSet; }
  static const Value& ValueOf(const LocalCacheEntry& entry) { return entry.*Traits::kValue; }

  Value& confirmed() { return static_cast<Model&>(*this).*Model::kConfirmed; }
  const Value& confirmed() const { return static_cast<const Model&>(*this).*Model::kConfirmed; }

  // Null once the dispatcher we registered with is gone.
  net::StreamEventDispatcher* LiveDispatcher() const {
    return _dispatcherLifetime.expired() ? nullptr : _dispatcher;
  }

  net::ChangeCache<LocalCacheEntry> _cache;
  net::StreamEventDispatcher* _dispatcher = nullptr;
  std::weak_ptr<const void> _dispatcherLifetime;
};

}  // namespace arena
