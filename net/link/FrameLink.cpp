/*
 * Carries packets over a path that may lose, repeat or reorder frames: reliable ones are cut into
 * numbered segments and resent until acknowledged, unreliable ones go out once. SendReliable and
 * SendUnreliable only queue; Build and BuildFinal share Emit, which packs what is queued into
 * frames that each open with the current acknowledgement. Receive checks a frame in one pass, then
 * in a second feeds its acknowledgement to the send side and its packets to the EventQueue. The
 * directions meet in ackOwed_, which the next outgoing frame settles, and in the round trip
 * estimate, which sets resend timeouts. The caller supplies the clock as `now`.
 */
#include "net/link/FrameLink.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "net/wire/Cursor.h"

namespace arena::net {
namespace {

constexpr std::uint8_t kFlagEcho = 0x01;
// Record tags, a separate space from the header flags, so sharing the value 0x01 with kFlagEcho is
// no clash.
constexpr std::uint8_t kFirstSegment = 0x01;
constexpr std::uint8_t kFurtherSegment = 0x02;
constexpr std::uint8_t kUnreliable = 0x03;

// magic, flags, ackNext, ackBits, stamp, echoed stamp, held ms
constexpr std::size_t kMaxHeader = 1 + 1 + 5 + 4 + 5 + 5 + 5;
// tag, seq, packet length, n
constexpr std::size_t kMaxRecordHeader = 1 + 5 + 5 + 5;
// A stamp echo older than this is not a round trip worth learning from.
constexpr std::int32_t kLongestRoundTripMs = 60000;
// Together these bound the idle pool: at most 64 buffers of at most 64 KiB each, so 4 MiB per
// link.
constexpr std::size_t kSpareBuffers = 64;
constexpr std::size_t kLargestSpare = 64 << 10;

// Milliseconds reduced to 32 bits, so stamps wrap after about 49.7 days and must be compared
// through Diff, not with < or >.
std::uint32_t Stamp(double seconds) {
  double ms = std::max(0.0, seconds) * 1000.0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::llround(ms)));
}

// Signed distance from b to a across the 32-bit wrap: Diff(2, 0xFFFFFFFF) is 3, so 2 counts as
// later. This holds while the two lie less than 2^31 apart.
std::int32_t Diff(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b);
}

void PutBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The frame format's reads on the wire cursor: any fault is "cut short or malformed".
class FrameReader {
 public:
  explicit FrameReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
      : cursor_(bytes, position) {}

  bool U8(std::uint8_t& v) { return cursor_.U8(v); }
  bool U32(std::uint32_t& v) { return cursor_.LE32(v); }
  bool Varint(std::uint32_t& v) { return cursor_.Varint32(v) == CursorFault::None; }
  bool Run(std::uint32_t n, std::span<const std::uint8_t>& out) { return cursor_.Take(n, out); }
  bool done() const { return cursor_.atEnd(); }
  std::size_t position() const { return cursor_.position(); }

 private:
  ByteCursor cursor_;
};

struct Header {
  std::uint8_t flags = 0;
  std::uint32_t ackNext = 0;
  std::uint32_t ackBits = 0;
  std::uint32_t stamp = 0;
  std::uint32_t echoed = 0;
  std::uint32_t heldMs = 0;
};

// `bytes` is a view into the frame being read, so it has to be copied before the frame's memory
// goes away.
struct Record {
  std::uint8_t tag = 0;
  std::uint32_t seq = 0;
  std::uint32_t total = 0;
  std::span<const std::uint8_t> bytes;
};

// Reads the fields in the order WriteHeader puts them. The echo pair is present only when its flag
// is set; an unknown flag bit refuses the frame, since it could mean fields this reader cannot
// skip.
bool ReadHeader(FrameReader& r, Header& h, std::string& error) {
  std::uint8_t magic = 0;
  if (!r.U8(magic) || magic != FrameLink::kMagic) {
    error = "not a frame (bad first byte)";
    return false;
  }
  if (!r.U8(h.flags) || (h.flags & ~kFlagEcho) != 0 || !r.Varint(h.ackNext) || !r.U32(h.ackBits) ||
      !r.Varint(h.stamp)) {
    error = "frame header cut short or malformed";
    return false;
  }
  if ((h.flags & kFlagEcho) != 0 && (!r.Varint(h.echoed) || !r.Varint(h.heldMs))) {
    error = "frame echo cut short or malformed";
    return false;
  }
  return true;
}

// Fills only the fields the tag carries. Receive reuses one Record for a whole frame, so `total`
// after a further segment, or `seq` after an unreliable record, is left over from an earlier
// record and must not be relied on.
bool ReadRecord(FrameReader& r, Record& rec, std::string& error) {
  std::size_t at = r.position();
  std::uint32_t n = 0;
  bool ok = r.U8(rec.tag);
  if (ok && rec.tag == kFirstSegment) {
    ok = r.Varint(rec.seq) && r.Varint(rec.total) && r.Varint(n) && r.Run(n, rec.bytes);
  } else if (ok && rec.tag == kFurtherSegment) {
    ok = r.Varint(rec.seq) && r.Varint(n) && r.Run(n, rec.bytes);
  } else if (ok && rec.tag == kUnreliable) {
    ok = r.Varint(n) && r.Run(n, rec.bytes);
  } else if (ok) {
    error = "unknown frame record " + std::to_string(rec.tag) + " at byte " + std::to_string(at);
    return false;
  }
  if (!ok) error = "frame record at byte " + std::to_string(at) + " cut short or malformed";
  return ok;
}

// Copies, because the bytes still belong to the incoming frame; assigning into the reused slot
// keeps its capacity.
void Deliver(EventQueue& events, ConnectionId connection, Channel channel,
             std::span<const std::uint8_t> bytes) {
  TransportEvent& e = events.emplace_back();
  e.kind = TransportEvent::Kind::Received;
  e.connection = connection;
  e.channel = channel;
  e.bytes.assign(bytes.begin(), bytes.end());
}

// For a packet put together from several segments: the assembled buffer itself moves into the
// event, with no second copy.
void Deliver(EventQueue& events, ConnectionId connection, std::vector<std::uint8_t>&& bytes) {
  TransportEvent& e = events.emplace_back();
  e.kind = TransportEvent::Kind::Received;
  e.connection = connection;
  e.channel = Channel::Reliable;
  e.bytes = std::move(bytes);
}

}  // namespace

// Sized so that a full segment fits one frame even when each varint takes its longest form: with
// maxFrameBytes 1200, 1200 - 26 - 16 leaves 1158. The floor of 16 keeps SendReliable advancing
// when the configured frame is tiny.
FrameLink::FrameLink(FrameLinkOptions options)
    : options_(options),
      segmentBytes_(options.maxFrameBytes > kMaxHeader + kMaxRecordHeader + 16
                        ? options.maxFrameBytes - kMaxHeader - kMaxRecordHeader
                        : 16) {}

std::vector<std::uint8_t> FrameLink::TakeBuffer() {
  if (spare_.empty()) return {};
  std::vector<std::uint8_t> b = std::move(spare_.back());
  spare_.pop_back();
  b.clear();
  return b;
}

// A buffer that is refused is not moved from; it stays with the caller and is freed along with its
// owner.
void FrameLink::GiveBack(std::vector<std::uint8_t>&& buffer) {
  if (spare_.size() < kSpareBuffers && buffer.capacity() <= kLargestSpare) {
    spare_.push_back(std::move(buffer));
  }
}

void FrameLink::SendReliable(std::span<const std::uint8_t> packet) {
  if (options_.joinPackets && !segments_.empty()) {
    OutSegment& last = segments_.back();
    // Only an unsent segment holding a whole packet may grow: a sent one may already have arrived
    // with its old length, and a piece of a larger packet would spoil that packet's total. The
    // receiver gets the joined packets as one event.
    if (!last.sent && last.first && last.total == last.bytes.size() &&
        last.bytes.size() + packet.size() <= segmentBytes_) {
      last.bytes.insert(last.bytes.end(), packet.begin(), packet.end());
      last.total = static_cast<std::uint32_t>(last.bytes.size());
      reliableBytes_ += packet.size();
      return;
    }
  }
  const std::uint32_t total = static_cast<std::uint32_t>(packet.size());
  std::size_t offset = 0;
  // Runs at least once, so an empty packet still gets a segment. With segmentBytes_ 1158, a packet
  // of 3000 bytes becomes 1158, 1158 and 684, all carrying total 3000 but only the first marked
  // `first`.
  do {
    std::size_t n = std::min(segmentBytes_, packet.size() - offset);
    OutSegment& s = segments_.emplace_back();
    s.seq = nextSeq_++;
    s.first = offset == 0;
    s.total = total;
    s.bytes = TakeBuffer();
    s.bytes.assign(packet.begin() + static_cast<std::ptrdiff_t>(offset),
                   packet.begin() + static_cast<std::ptrdiff_t>(offset + n));
    offset += n;
  } while (offset < packet.size());
  reliableBytes_ += packet.size();
}

// Unreliable packets are not split; one larger than segmentBytes_ stays a single record.
void FrameLink::SendUnreliable(std::span<const std::uint8_t> packet) {
  if (options_.joinPackets && !unreliable_.empty() &&
      unreliable_.back().size() + packet.size() <= segmentBytes_) {
    unreliable_.back().insert(unreliable_.back().end(), packet.begin(), packet.end());
    unreliableBytes_ += packet.size();
    return;
  }
  std::vector<std::uint8_t>& b = unreliable_.emplace_back(TakeBuffer());
  b.assign(packet.begin(), packet.end());
  unreliableBytes_ += packet.size();
}

void FrameLink::DropUnreliable() {
  for (auto& b : unreliable_) GiveBack(std::move(b));
  unreliable_.clear();
  unreliableBytes_ = 0;
}

// The peer may sit on an acknowledgement for a while, so ackDelay is added to the estimate. With
// srtt_ 0.1 and rttvar_ 0.05 this gives 0.3 s plus ackDelay, before clamping.
double FrameLink::RetransmitTimeout() const {
  if (!haveRtt_) return options_.initialRetransmit;
  double t = srtt_ + std::max(4 * rttvar_, 0.01) + options_.ackDelay;
  return std::clamp(t, options_.minRetransmit, options_.maxRetransmit);
}

// Recomputes when Emit next has work: infinity means nothing is waiting on a timer, minus infinity
// means at once. It must run after changes to ackOwed_, firstUnsent_ or the sent segments. Queued
// unreliable packets do not enter into it.
void FrameLink::UpdateDue() {
  double t = std::numeric_limits<double>::infinity();
  if (ackOwed_) t = ackOwedSince_ + options_.ackDelay;
  std::size_t n = std::min<std::size_t>(firstUnsent_, kSendWindow);
  for (std::size_t i = 0; i < n; ++i) {
    const OutSegment& s = segments_[i];
    if (!s.acked) t = std::min(t, s.sentAt + s.timeout);
  }
  // Segments that waited for the window go as soon as it has room, not when a timer next fires.
  if (firstUnsent_ < std::min<std::size_t>(segments_.size(), kSendWindow)) {
    t = -std::numeric_limits<double>::infinity();
  }
  nextDue_ = t;
}

// ackNext is the segment the peer still lacks; everything before it has arrived, and bit k stands
// for ackNext + 1 + k. With ackNext 10 and bits 0b101, segments up to 9 and also 11 and 13 are
// acknowledged, while 10 and 12 stay open.
void FrameLink::OnAck(std::uint32_t ackNext, std::uint32_t ackBits) {
  for (std::size_t i = 0; i < firstUnsent_; ++i) {
    OutSegment& s = segments_[i];
    std::int32_t d = Diff(s.seq, ackNext);
    if (d < 0) {
      s.acked = true;
    } else if (d >= 1 && d <= 32) {
      if ((ackBits >> (d - 1)) & 1u) s.acked = true;
    } else if (d > 32) {
      // Sequence numbers rise along segments_, so no later one can be covered either.
      break;
    }
  }
  // Only the front is removed. An acknowledged segment behind an open one keeps its place, so the
  // window is still counted from the oldest open segment. Everything removed was sent, hence
  // firstUnsent_ shifts down with each.
  while (!segments_.empty() && segments_.front().acked) {
    OutSegment& s = segments_.front();
    reliableBytes_ -= std::min(reliableBytes_, s.bytes.size());
    GiveBack(std::move(s.bytes));
    segments_.pop_front();
    --firstUnsent_;
  }
}

void FrameLink::OnEcho(double now, std::uint32_t echoed, std::uint32_t heldMs) {
  // The peer repeats its latest stamp in each frame until it sees a newer one; only the first echo
  // of a stamp is taken as a sample.
  if (haveEchoed_ && Diff(echoed, lastEchoed_) <= 0) return;
  haveEchoed_ = true;
  lastEchoed_ = echoed;
  // Time the peer held the stamp is not travel time: stamped at 1000, back at 1150 after being
  // held 30 ms, the round trip is 120 ms.
  std::int32_t ms = Diff(Stamp(now), echoed) - static_cast<std::int32_t>(heldMs);
  if (ms > kLongestRoundTripMs) return;
  double r = std::max(0, ms) / 1000.0;
  if (!haveRtt_) {
    haveRtt_ = true;
    srtt_ = r;
    rttvar_ = r / 2;
  } else {
    // The deviation is updated first because it needs the old average. From srtt_ 0.1 and rttvar_
    // 0.05, a sample of 0.18 gives rttvar_ 0.0575 and then srtt_ 0.11.
    rttvar_ = 0.75 * rttvar_ + 0.25 * std::abs(srtt_ - r);
    srtt_ = 0.875 * srtt_ + 0.125 * r;
  }
}

FrameLink::Received FrameLink::Receive(double now, std::span<const std::uint8_t> frame,
                                       ConnectionId connection, EventQueue& events,
                                       std::string& error) {
  // Checked whole first, so a bad frame changes nothing.
  Header h;
  Record rec;
  std::size_t recordsAt = 0;  // where the header ends, so the second pass starts there
  {
    FrameReader r(frame);
    if (!ReadHeader(r, h, error)) return Received::Malformed;
    recordsAt = r.position();
    // One past the newest segment sent. An ackNext equal to it is valid and acknowledges
    // everything sent; queued but unsent segments cannot be acknowledged.
    std::uint32_t sendable =
        firstUnsent_ < segments_.size() ? segments_[firstUnsent_].seq : nextSeq_;
    if (Diff(h.ackNext, sendable) > 0) {
      error = "acknowledges segment " + std::to_string(h.ackNext) + " that was never sent";
      return Received::Malformed;
    }
    // Works on a copy of aheadBytes_, as the frame may still be refused. Measured against
    // nextExpected_ as it stood before this frame, so a segment that the second pass takes
    // straight away may be counted too.
    std::size_t ahead = aheadBytes_;
    while (!r.done()) {
      if (!ReadRecord(r, rec, error)) return Received::Malformed;
      if (rec.tag == kUnreliable) continue;
      if (Diff(rec.seq, nextExpected_) >= static_cast<std::int32_t>(kReceiveWindow)) {
        error = "segment " + std::to_string(rec.seq) + " is beyond the receive window";
        return Received::Malformed;
      }
      if (rec.tag == kFirstSegment && rec.total > options_.maxIncomingPacketBytes) {
        error = "sent a packet of " + std::to_string(rec.total) + " bytes, over the limit of " +
                std::to_string(options_.maxIncomingPacketBytes);
        return Received::TooLarge;
      }
      // An empty segment is allowed only as the whole of an empty packet; elsewhere it would use
      // up a sequence number without bringing the packet forward.
      bool sized = rec.tag == kFirstSegment
                       ? rec.bytes.size() <= rec.total && (rec.total == 0 || !rec.bytes.empty())
                       : !rec.bytes.empty();
      if (!sized) {
        error = "segment " + std::to_string(rec.seq) + " has a length that does not fit its packet";
        return Received::Malformed;
      }
      if (Diff(rec.seq, nextExpected_) > 0 && ahead_.count(rec.seq) == 0) {
        ahead += rec.bytes.size();
        if (ahead > options_.maxBytesAhead) {
          error = "holds " + std::to_string(ahead) + " bytes past a gap, over the limit of " +
                  std::to_string(options_.maxBytesAhead);
          return Received::TooLarge;
        }
      }
    }
  }

  OnAck(h.ackNext, h.ackBits);
  // A frame overtaken on the way must not replace a newer stamp, or the echo would go backwards
  // and the peer would ignore it.
  if (!havePeerStamp_ || Diff(h.stamp, peerStamp_) > 0) {
    havePeerStamp_ = true;
    peerStamp_ = h.stamp;
    peerStampAt_ = now;
  }
  if ((h.flags & kFlagEcho) != 0) OnEcho(now, h.echoed, h.heldMs);

  // One segment in order: starts, continues or completes the packet being put together.
  auto take = [&](bool first, std::uint32_t total, std::span<const std::uint8_t> bytes) {
    if (first) {
      if (assembling_) {
        error = "a packet starts before the one before it is complete";
        return false;
      }
      // A packet that fits one segment, the empty one included, skips the assembly buffer.
      if (bytes.size() == total) {
        Deliver(events, connection, Channel::Reliable, bytes);
        return true;
      }
      assembling_ = true;
      assemblingTotal_ = total;
      assembly_.clear();
      assembly_.reserve(total);
    } else if (!assembling_) {
      error = "a packet continues that never started";
      return false;
    }
    assembly_.insert(assembly_.end(), bytes.begin(), bytes.end());
    if (assembly_.size() > assemblingTotal_) {
      error = "a packet runs past its announced length";
      return false;
    }
    if (assembly_.size() == assemblingTotal_) {
      assembling_ = false;
      Deliver(events, connection, std::move(assembly_));
      assembly_ = {};
    }
    return true;
  };

  // What this frame delivers is taken back if it turns out to break the protocol after all.
  const std::size_t delivered = events.size();
  // These faults depend on assembling_ and so show only while segments are taken in order. Events
  // queued by earlier frames lie before `delivered` and stay.
  auto refuse = [&] {
    events.Truncate(delivered);
    return Received::Malformed;
  };
  FrameReader r(frame, recordsAt);
  while (!r.done()) {
    // The result needs no check: the first pass parsed these same bytes.
    ReadRecord(r, rec, error);
    if (rec.tag == kUnreliable) {
      Deliver(events, connection, Channel::Unreliable, rec.bytes);
      continue;
    }
    // Repeated segments count too, since the sender may have missed the acknowledgement. The time
    // is set only for the first one owed, so a steady stream cannot keep pushing it back. Frames
    // without segments owe nothing, so bare acknowledgements do not answer each other.
    if (!ackOwed_) ackOwedSince_ = now;
    ackOwed_ = true;
    std::int32_t d = Diff(rec.seq, nextExpected_);
    if (d < 0) continue;  // again: its acknowledgement was lost
    if (d > 0) {
      auto [it, added] = ahead_.try_emplace(rec.seq);
      if (added) {
        it->second.first = rec.tag == kFirstSegment;
        it->second.total = rec.total;
        it->second.bytes = TakeBuffer();
        it->second.bytes.assign(rec.bytes.begin(), rec.bytes.end());
        aheadBytes_ += rec.bytes.size();
      }
      continue;
    }
    if (!take(rec.tag == kFirstSegment, rec.total, rec.bytes)) return refuse();
    ++nextExpected_;
    // Closes the gap as far as it goes: with 5 just taken and 6, 7 and 9 waiting, 6 and 7 follow,
    // 9 stays and nextExpected_ ends at 8. Relies on ahead_ running in sequence order.
    for (auto it = ahead_.begin(); it != ahead_.end() && it->first == nextExpected_;
         it = ahead_.erase(it)) {
      aheadBytes_ -= it->second.bytes.size();
      if (!take(it->second.first, it->second.total, it->second.bytes)) return refuse();
      GiveBack(std::move(it->second.bytes));
      ++nextExpected_;
    }
  }
  UpdateDue();
  return Received::Ok;
}

// The mirror of ReadHeader and OnAck: with nextExpected_ 10 and segments 11 and 13 waiting in
// ahead_, the bits are 0b101. Segments more than 32 ahead go unmentioned until nextExpected_
// catches up.
void FrameLink::WriteHeader(double now, std::vector<std::uint8_t>& out) {
  out.push_back(kMagic);
  out.push_back(havePeerStamp_ ? kFlagEcho : 0);
  AppendVarint(out, nextExpected_);
  std::uint32_t bits = 0;
  for (const auto& [seq, segment] : ahead_) {
    std::int32_t d = Diff(seq, nextExpected_);
    if (d > 32) break;
    if (d >= 1) bits |= 1u << (d - 1);
  }
  AppendLE32(out, bits);
  AppendVarint(out, Stamp(now));
  if (havePeerStamp_) {
    AppendVarint(out, peerStamp_);
    AppendVarint(out, Stamp(std::max(0.0, now - peerStampAt_)));
  }
}

// `all` resends each open segment in the window without waiting for its timer; `forceAck` sends an
// owed acknowledgement before ackDelay is over.
void FrameLink::Emit(double now, FrameBatch& frames, bool all, bool forceAck) {
  const std::size_t before = frames.size();
  bool open = false;  // a frame is being filled at the back of `frames`
  // Start of the frame being filled, so its size is known.
  std::size_t frameStart = frames.bytes.size();
  auto begin = [&] {
    frameStart = frames.bytes.size();
    WriteHeader(now, frames.bytes);
    open = true;
  };
  auto end = [&] {
    if (open) frames.ends.push_back(frames.bytes.size());
    open = false;
  };
  // Must come before a record's first byte, as it may close the current frame and open another.
  // Callers pass the longest possible record size, so frames may end slightly short. A record too
  // big for any frame gets one to itself.
  auto fit = [&](std::size_t record) {
    if (open && frames.bytes.size() - frameStart + record > options_.maxFrameBytes) end();
    if (!open) begin();
  };

  const std::size_t window = std::min<std::size_t>(segments_.size(), kSendWindow);
  for (std::size_t i = 0; i < window; ++i) {
    OutSegment& s = segments_[i];
    if (s.acked) continue;
    if (s.sent && !all && now - s.sentAt < s.timeout) continue;
    if (s.sent) {
      ++retransmissions_;
      // Each resend doubles the wait, for example 0.2, 0.4, 0.8 s, up to maxRetransmit, so a dead
      // or crowded path is not flooded.
      s.timeout = std::min(2 * s.timeout, options_.maxRetransmit);
    } else {
      s.timeout = RetransmitTimeout();
    }
    s.sent = true;
    s.sentAt = now;
    fit(kMaxRecordHeader + s.bytes.size());
    if (s.first) {
      frames.bytes.push_back(kFirstSegment);
      AppendVarint(frames.bytes, s.seq);
      AppendVarint(frames.bytes, s.total);
    } else {
      frames.bytes.push_back(kFurtherSegment);
      AppendVarint(frames.bytes, s.seq);
    }
    AppendVarint(frames.bytes, static_cast<std::uint32_t>(s.bytes.size()));
    PutBytes(frames.bytes, s.bytes);
  }
  while (firstUnsent_ < segments_.size() && segments_[firstUnsent_].sent) ++firstUnsent_;

  for (auto& p : unreliable_) {
    fit(1 + 5 + p.size());
    frames.bytes.push_back(kUnreliable);
    AppendVarint(frames.bytes, static_cast<std::uint32_t>(p.size()));
    PutBytes(frames.bytes, p);
    GiveBack(std::move(p));
  }
  unreliable_.clear();
  unreliableBytes_ = 0;
  end();

  // Any frame built carries the acknowledgement in its header, so a frame of its own is needed
  // only when there was nothing else to send.
  if (frames.size() > before) {
    ackOwed_ = false;
  } else if (ackOwed_ && (forceAck || now - ackOwedSince_ >= options_.ackDelay)) {
    begin();
    end();
    ackOwed_ = false;
    ++ackOnlyFrames_;
  }
  framesBuilt_ += frames.size() - before;
  UpdateDue();
}

void FrameLink::Build(double now, FrameBatch& frames, bool forceAck) {
  Emit(now, frames, false, forceAck);
}

// Sends what the window and the unreliable queue hold, plus any owed acknowledgement, without
// regard to timers. Reliable segments beyond kSendWindow are still left out.
void FrameLink::BuildFinal(double now, FrameBatch& frames) {
  Emit(now, frames, true, true);
}

}  // namespace arena::net
