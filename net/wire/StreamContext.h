#pragma once
// What the room service tells a model when it measures, writes or reads it.

#include <cstdint>

namespace arena::net {

class StreamEventDispatcher;

struct StreamContext {
  StreamEventDispatcher* dispatcher = nullptr;
  bool fullModel = false;        // the whole model, not a delta
  bool reliableChannel = false;  // the reliable channel (deltas), not the unreliable one
  std::uint32_t updateID = 0;    // the reliable update being written or read

  // A delta on the reliable channel, under update `updateID`.
  static StreamContext ReliableDelta(StreamEventDispatcher* dispatcher, std::uint32_t updateID) {
    return {.dispatcher = dispatcher, .reliableChannel = true, .updateID = updateID};
  }
  // A delta on the unreliable channel (latest wins, no update id).
  static StreamContext UnreliableDelta(StreamEventDispatcher* dispatcher = nullptr) {
    return {.dispatcher = dispatcher};
  }
  // The whole model, as the room sends it to a client that joins.
  static StreamContext FullModel(StreamEventDispatcher* dispatcher = nullptr,
                                 std::uint32_t updateID = 0) {
    return {
        .dispatcher = dispatcher, .fullModel = true, .reliableChannel = true, .updateID = updateID};
  }
};

}  // namespace arena::net
