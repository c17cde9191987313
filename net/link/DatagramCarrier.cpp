/*
 * Moves frames from a link to a carrier: the link fills the caller's scratch batch, then each
 * frame is sent in batch order.
 */
#include "net/link/DatagramCarrier.h"

namespace arena::net {
namespace {

void Hand(const FrameBatch& frames, DatagramCarrier& carrier, double now, bool last) {
  for (std::size_t i = 0; i < frames.size(); ++i) carrier.SendDatagram(now, frames[i], last);
}

}  // namespace

bool SendFrames(FrameLink& link, DatagramCarrier& carrier, double now, FrameBatch& scratch,
                bool forceAck) {
  // Emptied first, so the result below reflects this call's frames and not earlier ones.
  scratch.clear();
  link.Build(now, scratch, forceAck);
  Hand(scratch, carrier, now, false);
  return !scratch.empty();
}

void SendFinalFrames(FrameLink& link, DatagramCarrier& carrier, double now, FrameBatch& scratch) {
  scratch.clear();
  link.BuildFinal(now, scratch);
  Hand(scratch, carrier, now, true);
}

}  // namespace arena::net
