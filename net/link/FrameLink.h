#pragma once
// One end of a connection's framing over an unreliable datagram carrier: reliable packets
// arrive once and in order, unreliable ones best effort, and acknowledgements ride on whatever
// goes out anyway. A player that sends every tick and is answered at once costs one datagram a
// tick each way, where a carrier acknowledging every reliable datagram on its own would need two.
//
// A frame is what one datagram carries:
//   u8 0xA7, u8 flags (bit 0: an echo follows), varint ackNext (every reliable segment below it
//   has arrived), u32 LE ackBits (bit i: segment ackNext+1+i has arrived too), varint stamp (the
//   sender's clock in ms), [varint echoed stamp, varint ms it was held], then records:
//   0x01 varint seq, varint packet length, varint n, n bytes  the first segment of a packet
//   0x02 varint seq, varint n, n bytes                        a further segment of it
//   0x03 varint n, n bytes                                    an unreliable packet
// Reliable packets are cut into numbered segments that fit a frame; a segment is sent again when
// its acknowledgement is overdue (the round trip, measured from echoed stamps, plus the longest
// the other end may hold an acknowledgement), waiting twice as long each time.
//
// Nothing here reads a clock or touches a socket: `now` is seconds of the caller's clock.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "net/link/EventQueue.h"
#include "net/link/Transport.h"

namespace arena::net {

// Frames one Build made, back to back in one buffer, so building costs no allocation once warm.
struct FrameBatch {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> ends;

  void clear() {
    bytes.clear();
    ends.clear();
  }
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  std::span<const std::uint8_t> operator[](std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return {bytes.data() + begin, ends[i] - begin};
  }
};

struct FrameLinkOptions {
  // Largest frame Build makes, unless one unreliable packet alone is larger.
  std::size_t maxFrameBytes = 1200;
  // A reliable packet announced larger than this fails Receive with TooLarge.
  std::size_t maxIncomingPacketBytes = 1 << 20;
  // Bytes of segments held past a gap at most; a frame that would take more fails Receive with
  // TooLarge. An honest sender's whole window is about 150 KB.
  std::size_t maxBytesAhead = 256 << 10;
  // Longest an acknowledgement waits for data to ride on before it goes alone. The other end's
  // retransmission waits this on top of the round trip, so both ends must agree on it.
  double ackDelay = 0.1;
  // Packets that are runs of self-delimiting messages may be joined: a packet sent while the one
  // before it is still unsent and small is appended to it, so the far end gets one packet where
  // two were sent. Saves a record per packet when many small ones go out together.
  bool joinPackets = false;
  double initialRetransmit = 0.3;  // before the first round trip is measured
  double minRetransmit = 0.05;
  double maxRetransmit = 2.0;
};

class FrameLink {
 public:
  enum class Received { Ok, Malformed, TooLarge };

  // Reliable segments in flight at most; later ones wait for acknowledgements.
  static constexpr std::uint32_t kSendWindow = 128;
  // Segments the receiver holds ahead of a gap at most; a sender beyond it breaks the protocol.
  static constexpr std::uint32_t kReceiveWindow = 256;
  static constexpr std::uint8_t kMagic = 0xA7;

  explicit FrameLink(FrameLinkOptions options = {});

  void SendReliable(std::span<const std::uint8_t> packet);
  void SendUnreliable(std::span<const std::uint8_t> packet);
  // Drops the unreliable packets not yet sent (nothing else).
  void DropUnreliable();

  // Reads one frame and appends what it completes to `events` as Received events for
  // `connection`. Malformed or TooLarge, with `error` saying what, when the frame breaks the
  // protocol; nothing of such a frame is delivered, and the link should be closed.
  // Sequence numbers do not wrap: a link lives for fewer than 2^32 reliable segments.
  Received Receive(double now, std::span<const std::uint8_t> frame, ConnectionId connection,
                   EventQueue& events, std::string& error);

  // Appends to `frames` everything not sent yet, every segment whose acknowledgement is overdue,
  // and the acknowledgement, in as few frames as fit; an acknowledgement goes alone only once
  // due (or when `forceAck`). Appends nothing when there is nothing to send.
  void Build(double now, FrameBatch& frames, bool forceAck = false);
  // Everything unacknowledged, sent again regardless of timers: the last frames before closing.
  void BuildFinal(double now, FrameBatch& frames);

  // Something new waits to be sent.
  bool hasUnsent() const { return !unreliable_.empty() || firstUnsent_ < segments_.size(); }
  // A segment's acknowledgement is overdue, an acknowledgement is owed past its delay, or
  // acknowledgements have opened the window for segments waiting behind it.
  bool Due(double now) const { return now >= nextDue_; }
  // Nothing queued, in flight or owed.
  bool idle() const { return segments_.empty() && unreliable_.empty() && !ackOwed_; }
  // Bytes of reliable packets not yet acknowledged plus unreliable ones not yet sent.
  std::size_t queuedBytes() const { return reliableBytes_ + unreliableBytes_; }
  // Everything the link holds for either direction: queued, held past a gap, half assembled.
  std::size_t heldBytes() const { return queuedBytes() + aheadBytes_ + assembly_.size(); }
  // Smoothed round trip in seconds; 0 before the first measurement.
  double roundTripSeconds() const { return haveRtt_ ? srtt_ : 0; }
  // Totals since the link was made.
  std::uint64_t retransmissions() const { return retransmissions_; }
  std::uint64_t framesBuilt() const { return framesBuilt_; }
  std::uint64_t ackOnlyFrames() const { return ackOnlyFrames_; }

 private:
  struct OutSegment {
    std::uint32_t seq = 0;
    std::uint32_t total = 0;  // packet length, on its first segment
    bool first = false;
    bool acked = false;
    bool sent = false;
    double sentAt = 0;
    double timeout = 0;
    std::vector<std::uint8_t> bytes;
  };
  struct InSegment {
    bool first = false;
    std::uint32_t total = 0;
    std::vector<std::uint8_t> bytes;
  };

  double RetransmitTimeout() const;
  void UpdateDue();
  void OnAck(std::uint32_t ackNext, std::uint32_t ackBits);
  void OnEcho(double now, std::uint32_t echoed, std::uint32_t heldMs);
  void WriteHeader(double now, std::vector<std::uint8_t>& out);
  void Emit(double now, FrameBatch& frames, bool all, bool forceAck);
  std::vector<std::uint8_t> TakeBuffer();
  void GiveBack(std::vector<std::uint8_t>&& buffer);

  FrameLinkOptions options_;
  std::size_t segmentBytes_;

  // The segments as a queue over one vector: a link that sends and has acknowledged every tick
  // takes and frees no memory for them once its queue has been as long as it gets.
  class SegmentQueue {
   public:
    bool empty() const { return head_ == items_.size(); }
    std::size_t size() const { return items_.size() - head_; }
    OutSegment& operator[](std::size_t i) { return items_[head_ + i]; }
    const OutSegment& operator[](std::size_t i) const { return items_[head_ + i]; }
    OutSegment& front() { return items_[head_]; }
    OutSegment& back() { return items_.back(); }
    OutSegment& emplace_back() { return items_.emplace_back(); }
    void pop_front() {
      if (++head_ == items_.size()) {
        items_.clear();
        head_ = 0;
      } else if (head_ >= kCompactAt && head_ * 2 >= items_.size()) {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
      }
    }

   private:
    static constexpr std::size_t kCompactAt = 32;
    std::vector<OutSegment> items_;
    std::size_t head_ = 0;  // items_ before it are gone
  };

  // Sending: segments from the oldest unacknowledged on, with the unsent ones at the back.
  SegmentQueue segments_;
  std::size_t firstUnsent_ = 0;  // index into segments_
  std::uint32_t nextSeq_ = 0;
  std::size_t reliableBytes_ = 0;
  std::vector<std::vector<std::uint8_t>> unreliable_;
  std::size_t unreliableBytes_ = 0;
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers kept for reuse

  // Receiving.
  std::uint32_t nextExpected_ = 0;
  std::map<std::uint32_t, InSegment> ahead_;  // arrived past a gap, by seq
  std::size_t aheadBytes_ = 0;
  bool assembling_ = false;
  std::uint32_t assemblingTotal_ = 0;
  std::vector<std::uint8_t> assembly_;
  bool ackOwed_ = false;
  double ackOwedSince_ = 0;
  double nextDue_ = 1e300;  // when Due turns true, as of the last Receive or Build

  // Round trip from echoed stamps.
  bool havePeerStamp_ = false;
  std::uint32_t peerStamp_ = 0;
  double peerStampAt_ = 0;
  bool haveEchoed_ = false;
  std::uint32_t lastEchoed_ = 0;
  bool haveRtt_ = false;
  double srtt_ = 0;
  double rttvar_ = 0;
  std::uint64_t retransmissions_ = 0;
  std::uint64_t framesBuilt_ = 0;
  std::uint64_t ackOnlyFrames_ = 0;
};

}  // namespace arena::net
