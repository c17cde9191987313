// Fuzzes the room link's frame reader with runs of frames from one peer (each frame a length
// byte, then that many bytes): any bytes from the network, in any order, and the link must refuse
// or take them without reading outside them, and keep its own accounting straight.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "net/link/EventQueue.h"
#include "net/link/FrameLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using arena::net::FrameBatch;
  using arena::net::FrameLink;
  using arena::net::FrameLinkOptions;
  FrameLinkOptions options;
  options.maxIncomingPacketBytes = 4096;
  FrameLink link(options);
  // Something in flight, so acknowledgements have segments to find.
  std::vector<std::uint8_t> packet(3000, 7);
  link.SendReliable(packet);
  link.SendReliable({packet.data(), 5});
  FrameBatch batch;
  link.Build(0, batch);

  arena::net::EventQueue events;
  double now = 0;
  std::size_t pos = 0;
  while (pos < size) {
    std::size_t n = std::min<std::size_t>(data[pos], size - pos - 1);
    // A copy of exactly the frame's size, so AddressSanitizer sees any read past it.
    std::vector<std::uint8_t> frame(data + pos + 1, data + pos + 1 + n);
    pos += 1 + n;
    now += 0.01;
    std::string error;
    if (link.Receive(now, frame, 1, events, error) != FrameLink::Received::Ok) {
      if (error.empty()) std::abort();  // a refusal always says why
      break;
    }
    batch.clear();
    link.Build(now, batch);
  }
  for (const auto& e : events) {
    if (e.bytes.size() > options.maxIncomingPacketBytes) std::abort();
  }
  if (link.queuedBytes() > packet.size() + 5) std::abort();
  return 0;
}
