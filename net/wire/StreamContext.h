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
};

}  // namespace arena::net
