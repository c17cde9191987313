#pragma once
// What a FrameLink's frames travel over: datagrams to the other end of one connection, each
// arriving whole or not at all, perhaps twice, perhaps late or out of order. Two carriers exist:
// ENet's unsequenced channel (EnetTransport) and the in-process simulator (NetworkSimulator, for
// the loopback and the link's own tests), so the same reliability code runs over both.

#include <cstdint>
#include <span>

#include "net/link/FrameLink.h"

namespace arena::net {

class DatagramCarrier {
 public:
  virtual ~DatagramCarrier() = default;
  // Sends one frame at `now` (the caller's clock). `last`: the link is closing and will not send
  // it again, so a carrier with a reliable way of its own takes that.
  virtual void SendDatagram(double now, std::span<const std::uint8_t> frame, bool last) = 0;
};

// Builds what `link` has to send at `now` (see FrameLink::Build) and hands each frame to
// `carrier`; `scratch` is reused between calls. False when nothing went.
bool SendFrames(FrameLink& link, DatagramCarrier& carrier, double now, FrameBatch& scratch,
                bool forceAck = false);
// The last frames before closing: everything unacknowledged once more, marked last.
void SendFinalFrames(FrameLink& link, DatagramCarrier& carrier, double now, FrameBatch& scratch);

}  // namespace arena::net
