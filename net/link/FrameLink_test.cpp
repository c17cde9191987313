#include "net/link/FrameLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/link/DatagramCarrier.h"
#include "net/link/NetworkSimulator.h"

namespace arena::net {
namespace {

using Packet = std::vector<std::uint8_t>;

Packet Numbered(std::uint32_t n, std::size_t size) {
  Packet p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(n * 31 + i);
  if (size >= 4) {
    for (int i = 0; i < 4; ++i)
      p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  }
  return p;
}

// Two links joined by the network simulator, as the loopback joins a client and a server: every
// frame is delayed, and may be lost, doubled or overtaken by later ones.
struct Wire {
  NetworkSimulator network{7};
  const NetworkSimulator::Endpoint at[2] = {network.AddEndpoint(), network.AddEndpoint()};
  SimulatedCarrier carriers[2] = {{network, at[0], at[1]}, {network, at[1], at[0]}};
  FrameLink ends[2];
  EventQueue received[2];
  // Kept across steps as the loopback keeps them, so every test here runs on reused buffers.
  std::vector<NetworkSimulator::Datagram> arriving[2];
  FrameBatch scratch;
  double now = 0;

  // The same conditions for both ends' frames.
  void Set(double delay, double jitter = 0, double loss = 0, double duplicate = 0) {
    LinkConditions c;
    c.latency = delay;
    c.jitter = jitter;
    c.loss = loss;
    c.duplication = duplicate;
    for (NetworkSimulator::Endpoint e : at) network.SetConditions(e, c);
  }
  Wire() { Set(0.02); }
  std::uint64_t framesSent(int from) const { return network.datagramsSentBy(at[from]); }
  void Build(int from, bool forceAck = false) {
    SendFrames(ends[from], carriers[from], now, scratch, forceAck);
  }
  // Moves time on to `until` in steps, delivering what is due and letting both ends send what
  // their timers say.
  void Run(double until, double step = 0.005) {
    while (now < until) {
      now += step;
      for (int to = 0; to < 2; ++to) {
        network.TakeDue(at[1 - to], at[to], now, arriving[to]);
        for (NetworkSimulator::Datagram& d : arriving[to]) {
          std::string error;
          ASSERT_EQ(ends[to].Receive(now, d.bytes, 9, received[to], error), FrameLink::Received::Ok)
              << error;
        }
      }
      for (int i = 0; i < 2; ++i) {
        if (ends[i].Due(now)) Build(i);
      }
    }
  }
};

TEST(NetworkSimulator, ADatagramInAReusedBufferCarriesOnlyItsOwnBytes) {
  NetworkSimulator network{3};
  const NetworkSimulator::Endpoint a = network.AddEndpoint(), b = network.AddEndpoint();
  std::vector<NetworkSimulator::Datagram> due;
  // Long, short, empty and long again: each lands in the buffer an earlier one left behind.
  const Packet sizes[] = {Numbered(1, 900), Numbered(2, 5), Numbered(3, 0), Numbered(4, 600)};
  double now = 0;
  for (const Packet& p : sizes) {
    network.Send(a, b, now, p, 7);
    network.Send(a, b, now, Numbered(9, 40));
    now += 0.01;
    network.TakeDue(a, b, now, due);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].bytes, p);
    EXPECT_EQ(due[0].tag, 7);
    EXPECT_EQ(due[1].bytes, Numbered(9, 40));
  }
  network.TakeDue(a, b, now + 1, due);
  EXPECT_TRUE(due.empty());
}

TEST(FrameLink, ReliablePacketsArriveOnceInOrderThroughLossDuplicationAndReordering) {
  struct Case {
    double loss, duplicate, jitter;
  };
  for (Case c : {Case{0, 0, 0}, Case{0.25, 0.1, 0.03}, Case{0.5, 0.2, 0.05}}) {
    SCOPED_TRACE("loss " + std::to_string(c.loss));
    Wire w;
    w.Set(0.02, c.jitter, c.loss, c.duplicate);
    std::vector<Packet> sent;
    for (std::uint32_t n = 0; n < 60; ++n) {
      // Mostly small, now and then several segments long, and one empty.
      std::size_t size = n % 10 == 3 ? 5000 : (n == 7 ? 0 : 4 + n % 40);
      sent.push_back(Numbered(n, size));
      w.ends[0].SendReliable(sent.back());
      w.ends[0].SendUnreliable(Numbered(1000 + n, 8));
      w.Build(0);
      w.Run(w.now + 0.05);
    }
    w.Run(w.now + 30);
    std::vector<Packet> got;
    int unreliable = 0;
    for (auto& e : w.received[1]) {
      EXPECT_EQ(e.connection, 9u);
      if (e.channel == Channel::Reliable) {
        got.push_back(e.bytes);
      } else {
        ++unreliable;
      }
    }
    EXPECT_EQ(got, sent);
    EXPECT_LE(unreliable, c.duplicate > 0 ? 120 : 60);
    if (c.loss == 0) {
      EXPECT_EQ(unreliable, 60);
    }
    EXPECT_EQ(w.ends[0].queuedBytes(), 0u);
    EXPECT_TRUE(w.ends[0].idle());
    EXPECT_EQ(w.ends[0].retransmissions() > 0, c.loss > 0);
  }
}

// A player ticks, the other end answers at once: acknowledgements ride on the data both ways, so
// each tick costs exactly one frame in each direction.
TEST(FrameLink, AcknowledgementsRideOnTheAnswerAndTheNextTick) {
  Wire w;
  w.Set(0.001);
  for (int tick = 0; tick < 100; ++tick) {
    w.ends[0].SendReliable(Numbered(static_cast<std::uint32_t>(tick), 12));
    w.ends[0].SendUnreliable(Numbered(7, 40));
    w.Build(0);
    w.Run(w.now + 0.002, 0.001);
    w.ends[1].SendReliable(Numbered(static_cast<std::uint32_t>(tick), 20));  // the echo
    w.Build(1);
    w.Run(w.now + 0.048, 0.001);
  }
  EXPECT_EQ(w.framesSent(0), 100u);
  EXPECT_EQ(w.framesSent(1), 100u);
  EXPECT_EQ(w.ends[0].retransmissions() + w.ends[1].retransmissions(), 0u);
  // Only the last tick's acknowledgements are still to ride on something.
  EXPECT_LE(w.ends[0].queuedBytes(), 20u);
  EXPECT_NEAR(w.ends[0].roundTripSeconds(), 0.003, 0.002);
  // Left alone, the owed acknowledgement goes by itself once its delay is up.
  w.Run(w.now + 0.3);
  EXPECT_TRUE(w.ends[0].idle());
  EXPECT_TRUE(w.ends[1].idle());
}

TEST(FrameLink, RoundTripIsMeasuredWithoutTheTimeAnAcknowledgementWasHeld) {
  Wire w;
  w.Set(0.03);
  for (int tick = 0; tick < 40; ++tick) {
    w.ends[0].SendReliable(Numbered(1, 10));
    w.Build(0);
    // The far end answers only 40 ms after the frame arrived.
    w.Run(w.now + 0.07, 0.001);
    w.ends[1].SendReliable(Numbered(2, 10));
    w.Build(1);
    w.Run(w.now + 0.03, 0.001);
  }
  EXPECT_NEAR(w.ends[0].roundTripSeconds(), 0.06, 0.004);
  EXPECT_NEAR(w.ends[1].roundTripSeconds(), 0.06, 0.02);
}

TEST(FrameLink, UnansweredSegmentsAreSentAgainWaitingTwiceAsLongEachTime) {
  FrameLink link;
  link.SendReliable(Numbered(1, 100));
  FrameBatch batch;
  link.Build(0, batch);
  ASSERT_EQ(batch.size(), 1u);
  std::vector<double> resent;
  for (double t = 0; t < 5; t += 0.01) {
    if (link.Due(t)) {
      batch.clear();
      link.Build(t, batch);
      if (!batch.empty()) resent.push_back(t);
    }
  }
  ASSERT_GE(resent.size(), 4u);
  EXPECT_NEAR(resent[0], 0.3, 0.011);
  EXPECT_NEAR(resent[1] - resent[0], 0.6, 0.011);
  EXPECT_NEAR(resent[2] - resent[1], 1.2, 0.011);
  EXPECT_NEAR(resent[3] - resent[2], 2.0, 0.011);  // capped
  EXPECT_EQ(link.queuedBytes(), 100u);
}

TEST(FrameLink, SendsNoMoreThanTheWindowAheadOfTheOldestUnacknowledged) {
  FrameLink link;
  for (int i = 0; i < 300; ++i) link.SendReliable(Numbered(static_cast<std::uint32_t>(i), 10));
  FrameBatch batch;
  link.Build(0, batch);
  FrameLink peer;
  EventQueue got;
  std::string error;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    ASSERT_EQ(peer.Receive(0, batch[i], 1, got, error), FrameLink::Received::Ok) << error;
  }
  EXPECT_EQ(got.size(), FrameLink::kSendWindow);
  for (std::size_t i = 0; i < batch.size(); ++i) EXPECT_LE(batch[i].size(), 1200u);
  EXPECT_TRUE(link.hasUnsent());
}

// Frames from a peer that breaks the framing: each is refused whole, and the link still takes
// good frames afterwards.
TEST(FrameLink, MalformedFramesAreRefusedWholeWithAReason) {
  // ackNext 0, no bits, stamp 0, no echo.
  const Packet header = {0xA7, 0x00, 0x00, 0, 0, 0, 0, 0x00};
  auto with = [&](Packet records) {
    Packet p = header;
    p.insert(p.end(), records.begin(), records.end());
    return p;
  };
  struct Case {
    const char* what;
    Packet frame;
    FrameLink::Received result;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, FrameLink::Received::Malformed, "not a frame"},
      {"bad magic", {0x55, 0, 0, 0, 0, 0, 0, 0}, FrameLink::Received::Malformed, "not a frame"},
      {"unknown flag", {0xA7, 0x04, 0, 0, 0, 0, 0, 0}, FrameLink::Received::Malformed, "header"},
      {"header cut", {0xA7, 0x00, 0x00, 0, 0}, FrameLink::Received::Malformed, "header"},
      {"echo cut",
       {0xA7, 0x01, 0x00, 0, 0, 0, 0, 0x00, 0x05},
       FrameLink::Received::Malformed,
       "echo"},
      {"overlong varint",
       {0xA7, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0},
       FrameLink::Received::Malformed,
       "header"},
      {"acks the unsent",
       {0xA7, 0x00, 0x05, 0, 0, 0, 0, 0x00},
       FrameLink::Received::Malformed,
       "never sent"},
      {"unknown record", with({0x09, 0x00}), FrameLink::Received::Malformed,
       "unknown frame record"},
      {"record cut", with({0x01, 0x00, 0x05, 0x05, 1, 2}), FrameLink::Received::Malformed,
       "cut short"},
      {"past the window", with({0x01, 0x80, 0x02, 0x01, 0x01, 7}), FrameLink::Received::Malformed,
       "receive window"},
      {"longer than its packet", with({0x01, 0x00, 0x01, 0x02, 7, 7}),
       FrameLink::Received::Malformed, "does not fit"},
      {"empty further segment", with({0x02, 0x00, 0x00}), FrameLink::Received::Malformed,
       "does not fit"},
      {"continues nothing", with({0x02, 0x00, 0x01, 7}), FrameLink::Received::Malformed,
       "never started"},
      {"too large", with({0x01, 0x00, 0x81, 0x80, 0x40, 0x01, 7}), FrameLink::Received::TooLarge,
       "over the limit of 1048576"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameLink link;
    EventQueue got;
    std::string error;
    EXPECT_EQ(link.Receive(0, c.frame, 1, got, error), c.result);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The good frame after it is the first packet, seq 0.
    error.clear();
    if (c.result == FrameLink::Received::Malformed && std::string(c.what) != "continues nothing") {
      EXPECT_TRUE(got.empty());
      ASSERT_EQ(link.Receive(0, with({0x01, 0x00, 0x01, 0x01, 42}), 1, got, error),
                FrameLink::Received::Ok)
          << error;
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].bytes, Packet{42});
    }
  }
}

// Joining keeps every byte in order and never joins onto a packet already on its way.
TEST(FrameLink, JoinedPacketsKeepTheirBytesInOrder) {
  FrameLinkOptions options;
  options.joinPackets = true;
  FrameLink link(options);
  FrameLink peer;
  EventQueue got;
  std::string error;
  auto deliver = [&](double now) {
    FrameBatch batch;
    link.Build(now, batch);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      ASSERT_EQ(peer.Receive(now, batch[i], 1, got, error), FrameLink::Received::Ok) << error;
    }
  };
  link.SendReliable(Packet{1, 2});
  link.SendReliable(Packet{3});
  link.SendUnreliable(Packet{9});
  link.SendUnreliable(Packet{8, 7});
  EXPECT_EQ(link.queuedBytes(), 6u);
  deliver(0);
  link.SendReliable(Packet{4});          // the first packet is in flight: this one stays apart
  link.SendReliable(Numbered(5, 3000));  // too large to join: segments of its own
  link.SendReliable(Packet{6});
  deliver(0.01);
  std::vector<Packet> reliable, unreliable;
  for (auto& e : got) (e.channel == Channel::Reliable ? reliable : unreliable).push_back(e.bytes);
  Packet tail = Numbered(5, 3000);
  EXPECT_EQ(reliable, (std::vector<Packet>{{1, 2, 3}, {4}, tail, {6}}));
  EXPECT_EQ(unreliable, (std::vector<Packet>{{9, 8, 7}}));
}

TEST(FrameLink, DropUnreliableForgetsOnlyTheUnsentUnreliable) {
  FrameLink link;
  link.SendReliable(Numbered(1, 10));
  link.SendUnreliable(Numbered(2, 30));
  EXPECT_EQ(link.queuedBytes(), 40u);
  link.DropUnreliable();
  EXPECT_EQ(link.queuedBytes(), 10u);
  FrameBatch batch;
  link.Build(0, batch);
  FrameLink peer;
  EventQueue got;
  std::string error;
  ASSERT_EQ(peer.Receive(0, batch[0], 1, got, error), FrameLink::Received::Ok);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].channel, Channel::Reliable);
}

TEST(FrameLink, FinalFramesCarryEverythingUnacknowledgedAtOnce) {
  FrameLink link;
  link.SendReliable(Numbered(1, 3000));
  FrameBatch batch;
  link.Build(0, batch);
  batch.clear();
  link.Build(0.01, batch);
  EXPECT_TRUE(batch.empty());  // nothing due yet
  link.BuildFinal(0.01, batch);
  FrameLink peer;
  EventQueue got;
  std::string error;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    ASSERT_EQ(peer.Receive(0.02, batch[i], 1, got, error), FrameLink::Received::Ok) << error;
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes, Numbered(1, 3000));
}

}  // namespace
}  // namespace arena::net

namespace arena::net {
namespace {

void PutVarint(Packet& p, std::uint32_t v) {
  while (v >= 0x80) {
    p.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  p.push_back(static_cast<std::uint8_t>(v));
}

// A frame acknowledging nothing whose one record is the whole packet `seq`, `size` bytes.
Packet WholePacketFrame(std::uint32_t seq, std::size_t size) {
  Packet p = {0xA7, 0x00, 0x00, 0, 0, 0, 0, 0x00, 0x01};
  PutVarint(p, seq);
  PutVarint(p, static_cast<std::uint32_t>(size));
  PutVarint(p, static_cast<std::uint32_t>(size));
  p.insert(p.end(), size, 7);
  return p;
}

// Once acknowledgements make room in the window, what waited behind it is due at once, so a
// large join into a quiet room does not wait for the joiner to say something.
TEST(FrameLink, ReliableDataPastTheWindowIsDueOnceAcknowledgementsOpenIt) {
  FrameLink sender;
  FrameLink receiver;
  for (int i = 0; i < 300; ++i) sender.SendReliable(Numbered(static_cast<std::uint32_t>(i), 1000));
  FrameBatch out;
  sender.Build(0, out);
  EventQueue got;
  std::string error;
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(receiver.Receive(0.01, out[i], 1, got, error), FrameLink::Received::Ok) << error;
  }
  ASSERT_EQ(got.size(), FrameLink::kSendWindow);
  EXPECT_FALSE(sender.Due(0.01)) << "nothing is overdue yet";
  FrameBatch ack;
  receiver.Build(0.01, ack, true);
  ASSERT_EQ(ack.size(), 1u);
  ASSERT_EQ(sender.Receive(0.02, ack[0], 1, got, error), FrameLink::Received::Ok) << error;
  EXPECT_TRUE(sender.Due(0.02));
  out.clear();
  sender.Build(0.02, out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_EQ(receiver.Receive(0.03, out[i], 1, got, error), FrameLink::Received::Ok) << error;
  }
  EXPECT_EQ(got.size(), 2 * FrameLink::kSendWindow);
  EXPECT_FALSE(sender.Due(0.02)) << "the window is full again";
}

// A frame that breaks the protocol partway delivers none of its records, not even those
// before the fault.
TEST(FrameLink, AFrameRefusedPartwayDeliversNothing) {
  Packet frame = WholePacketFrame(0, 3);
  const Packet rest = {0x03, 0x01, 9,         // an unreliable packet
                       0x02, 0x01, 0x01, 5};  // segment 1 continues a packet never started
  frame.insert(frame.end(), rest.begin(), rest.end());
  FrameLink link;
  EventQueue got;
  std::string error;
  EXPECT_EQ(link.Receive(0, frame, 1, got, error), FrameLink::Received::Malformed);
  EXPECT_NE(error.find("never started"), std::string::npos) << error;
  EXPECT_TRUE(got.empty());
}

// Segments held past a gap are bounded in bytes, not only in count: a sender that keeps the
// gap open while sending large segments beyond it is refused once it passes the limit.
TEST(FrameLink, BytesHeldPastAGapAreBounded) {
  FrameLinkOptions options;
  options.maxBytesAhead = 5000;
  FrameLink link(options);
  EventQueue got;
  std::string error;
  for (std::uint32_t seq = 1; seq <= 5; ++seq) {
    ASSERT_EQ(link.Receive(0, WholePacketFrame(seq, 1000), 1, got, error), FrameLink::Received::Ok)
        << error;
  }
  EXPECT_EQ(link.Receive(0, WholePacketFrame(5, 1000), 1, got, error), FrameLink::Received::Ok)
      << "a repeat holds nothing more";
  EXPECT_EQ(link.Receive(0, WholePacketFrame(6, 1000), 1, got, error),
            FrameLink::Received::TooLarge);
  EXPECT_NE(error.find("6000 bytes past a gap, over the limit of 5000"), std::string::npos)
      << error;
  EXPECT_TRUE(got.empty());
  // Filling the gap delivers what was held and frees its room.
  ASSERT_EQ(link.Receive(0, WholePacketFrame(0, 1000), 1, got, error), FrameLink::Received::Ok);
  EXPECT_EQ(got.size(), 6u);
  for (std::uint32_t seq = 7; seq <= 11; ++seq) {
    ASSERT_EQ(link.Receive(0, WholePacketFrame(seq, 1000), 1, got, error), FrameLink::Received::Ok)
        << error;
  }
}

}  // namespace
}  // namespace arena::net
