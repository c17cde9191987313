#pragma once
// Base of every networked model. The room service decides when a model is measured
// (WriteLength), written (Write) and read (Read); subclasses fill in those hooks.

#include <cstdint>
#include <utility>

#include "net/client/StreamEventDispatcher.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/StreamContext.h"

namespace arena {
class Log;
}

namespace arena::net {

class RealtimeModel;

// Told when a model has something new to send on the reliable channel.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void OnModelReliableLengthStale(RealtimeModel& model) = 0;
};

class RealtimeModel {
 public:
  explicit RealtimeModel(RealtimeModel* parent = nullptr);
  virtual ~RealtimeModel();
  RealtimeModel(const RealtimeModel&) = delete;
  RealtimeModel& operator=(const RealtimeModel&) = delete;

  // Set from construction until the service first reads room data into the model.
  bool fresh() const { return fresh_; }
  RealtimeModel* parent() const { return parent_; }
  // Moves the model under another parent and runs OnParentReplaced(previous, current); nothing
  // happens when it already is the parent.
  void SetParent(RealtimeModel* parent);

  // --- hooks, in slot order
  virtual void OnParentReplaced(RealtimeModel* previous, RealtimeModel* current);
  virtual std::int32_t WriteLength(StreamContext& context) = 0;
  virtual void Write(WriteStream& stream, StreamContext& context) = 0;
  virtual void Read(ReadStream& stream, StreamContext& context) = 0;

  // --- service side
  // Clears the fresh flag, then runs Read.
  void ReadFromRoom(ReadStream& stream, StreamContext& context);
  bool reliableLengthStale() const { return reliableLengthStale_; }
  void ClearReliableLengthStale() { reliableLengthStale_ = false; }
  void SetObserver(ModelObserver* observer) { observer_ = observer; }
  // The log that receives exceptions thrown by change handlers; may be null.
  void SetLog(Log* log) { log_ = log; }
  Log* log() const { return log_; }
  // Forgets the echoes the model waits for, as when its view lets go of it.
  void LeaveStreamEvents() { streamEvents_.Leave(); }

 protected:
  // Runs `callback` when the room echoes the reliable update the context writes.
  void ExpectEcho(const StreamContext& context, StreamEventDispatcher::Callback callback) {
    streamEvents_.Expect(context, std::move(callback));
  }
  // A subclass calls this whenever what its reliable write would produce has changed.
  void MarkReliableLengthStale();

 private:
  RealtimeModel* parent_;
  bool fresh_ = true;
  bool reliableLengthStale_ = false;
  ModelObserver* observer_ = nullptr;
  Log* log_ = nullptr;
  StreamEventSubscription streamEvents_;
};

}  // namespace arena::net
