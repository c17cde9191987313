/*
 * Joins a server end and a client end through one hub and steps both by hand with invented times,
 * so delays are exact and no test waits on a clock. An end reports nothing until it is stepped, so
 * the order of the Drain calls and the times they pass are part of what is being checked. The
 * random conditions draw on the hub's seed, which lets the lossy tests repeat too.
 */
#include "net/link/LoopbackTransport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "net/link/LoopbackHub.h"

namespace arena::net {
namespace {

using Packet = std::vector<std::uint8_t>;

// Steps before polling, so the result holds what has reached this end by `now`, along with
// anything still queued from before. The step also lets this end send its acknowledgements and
// resends.
std::vector<TransportEvent> Drain(Transport& t, double now) {
  t.Step(now);
  std::vector<TransportEvent> out;
  TransportEvent e;
  while (t.Poll(e)) out.push_back(std::move(e));
  return out;
}

// The server must listen before the client connects, since a hub without a server refuses. The hub
// is declared first and so destroyed last, after both ends.
struct Pair {
  explicit Pair(std::uint64_t seed = 1) : hub("test", seed) {
    server = hub.Listen();
    std::string error;
    client = hub.ConnectClient(0, link, error);
  }
  LoopbackHub hub;
  std::unique_ptr<LoopbackTransport> server;
  std::unique_ptr<LoopbackTransport> client;
  ConnectionId link = 0;
};

TEST(LoopbackTransport, ConnectsAfterTheLatencyBothWays) {
  Pair p;
  LinkConditions slow;
  slow.latency = 0.1;
  p.client->SetConditions(slow);
  p.server->SetConditions(slow);
  // The open was sent before the conditions changed, so it arrives at once.
  auto atServer = Drain(*p.server, 0);
  ASSERT_EQ(atServer.size(), 1u);
  EXPECT_EQ(atServer[0].kind, TransportEvent::Kind::Connected);
  // The server answered in its step at 0 under a latency of 0.1, so the answer is due at 0.1:
  // nothing at 0.05, and there at exactly 0.1.
  EXPECT_TRUE(Drain(*p.client, 0.05).empty());
  auto atClient = Drain(*p.client, 0.1);
  ASSERT_EQ(atClient.size(), 1u);
  EXPECT_EQ(atClient[0].kind, TransportEvent::Kind::Connected);
}

TEST(LoopbackTransport, ConnectWithoutServerOrWrongAddressFails) {
  LoopbackHub hub("lonely");
  ConnectionId id = 0;
  std::string error;
  EXPECT_EQ(hub.Connect("loopback:lonely", 0, id, error), nullptr);
  EXPECT_NE(error.find("no room server"), std::string::npos) << error;
  auto server = hub.Listen();
  EXPECT_EQ(hub.Listen(), nullptr) << "one server per hub";
  EXPECT_EQ(hub.Connect("udp://1.2.3.4:5", 0, id, error), nullptr);
  EXPECT_NE(error.find("udp://1.2.3.4:5"), std::string::npos) << error;
  EXPECT_NE(hub.Connect("loopback:lonely", 0, id, error), nullptr);
}

TEST(LoopbackTransport, ReliableKeepsOrderUnderLatency) {
  Pair p;
  Drain(*p.server, 0);
  Drain(*p.client, 0);
  LinkConditions c;
  c.latency = 0.03;
  c.jitter = 0.5;  // datagrams overtake each other: the reliable channel must not
  c.loss = 0.5;    // half of them are lost, acknowledgements too: resends make up for it
  p.client->SetConditions(c);
  p.server->SetConditions(c);
  for (std::uint8_t i = 0; i < 50; ++i) {
    p.client->Step(i * 0.01);
    EXPECT_TRUE(p.client->Send(p.link, Channel::Reliable, Packet{i}));
  }
  // Both ends keep stepping, as a client and a server do: acknowledgements go back, and what
  // was lost is sent again.
  std::vector<std::uint8_t> got;
  // The limit of 60 simulated seconds makes a link that stops delivering fail the size check below
  // instead of looping forever.
  for (double now = 0.5; now < 60 && got.size() < 50; now += 0.01) {
    p.client->Step(now);
    for (auto& e : Drain(*p.server, now)) {
      if (e.kind == TransportEvent::Kind::Received) got.push_back(e.bytes.at(0));
    }
  }
  ASSERT_EQ(got.size(), 50u);
  for (std::uint8_t i = 0; i < 50; ++i) EXPECT_EQ(got[i], i);

  // Once everything is acknowledged the link falls quiet: without acknowledgements the sender
  // would go on resending all fifty. (The loss stops, so the last acknowledgement arrives.)
  p.client->SetConditions({});
  p.server->SetConditions({});
  double now = 60;
  // Five simulated seconds let the last resends and acknowledgements settle before the count is
  // taken. The ten seconds after it must not add a single packet.
  for (int i = 0; i < 500; ++i, now += 0.01) {
    p.client->Step(now);
    Drain(*p.server, now);
  }
  const std::uint64_t sentBefore = p.hub.packetsSent();
  for (int i = 0; i < 1000; ++i, now += 0.01) {
    p.client->Step(now);
    EXPECT_TRUE(Drain(*p.server, now).empty());
  }
  EXPECT_EQ(p.hub.packetsSent(), sentBefore);
}

TEST(LoopbackTransport, UnreliableLosesDuplicatesAndReordersRepeatably) {
  auto run = [](std::uint64_t seed) {
    Pair p(seed);
    Drain(*p.server, 0);
    LinkConditions c;
    c.latency = 0.02;
    c.jitter = 0.03;
    c.loss = 0.2;
    c.duplication = 0.1;
    c.reordering = 0.1;
    p.client->SetConditions(c);
    for (int i = 0; i < 400; ++i) {
      p.client->Step(i * 0.005);
      // The index travels as two bytes, low one first: 399 goes as 0x8F, 0x01 and is read back as
      // 0x8F | 0x01 << 8.
      p.client->Send(p.link, Channel::Unreliable,
                     Packet{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
    }
    std::vector<int> got;
    // The last send is at 399 * 0.005 = 1.995, so by 10 the delayed datagrams are due and one step
    // collects them.
    for (auto& e : Drain(*p.server, 10)) got.push_back(e.bytes[0] | e.bytes[1] << 8);
    return got;
  };
  std::vector<int> got = run(7);
  EXPECT_EQ(got, run(7)) << "same seed, same network";
  std::map<int, int> seen;
  int outOfOrder = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ++seen[got[i]];
    // Counts the places where a packet comes after a later one. Sends are 0.005 apart and jitter
    // adds up to 0.03, so neighbours often swap; a duplicate right behind its twin is equal and
    // does not count.
    if (i > 0 && got[i] < got[i - 1]) ++outOfOrder;
  }
  int dupes = 0;
  for (auto& [v, n] : seen) dupes += n > 1 ? 1 : 0;
  // With a loss of 0.2 about 320 of the 400 values should survive, and about a tenth of those, 32,
  // should come twice. The bounds are wide so that they hold for more than one lucky seed.
  EXPECT_LT(seen.size(), 380u) << "some were lost";
  EXPECT_GT(seen.size(), 260u);
  EXPECT_GT(dupes, 5);
  EXPECT_GT(outOfOrder, 5);
}

TEST(LoopbackTransport, DisconnectReachesTheOtherEndAfterPendingData) {
  Pair p;
  Drain(*p.server, 0);
  Drain(*p.client, 0);
  p.server->Send(p.link, Channel::Reliable, Packet{1});
  p.server->Disconnect(p.link, "bad bytes");
  EXPECT_FALSE(p.server->Send(p.link, Channel::Reliable, Packet{2}));
  // Refused although the client has not stepped since the server's Disconnect: the closing stops
  // sends from both ends at once, while the client's event waits for its next step.
  EXPECT_FALSE(p.client->Send(p.link, Channel::Reliable, Packet{3}));
  auto events = Drain(*p.client, 0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, TransportEvent::Kind::Received);
  EXPECT_EQ(events[1].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(events[1].reason, "bad bytes");
  EXPECT_TRUE(Drain(*p.server, 1).empty()) << "no event on the closing side";
}

TEST(LoopbackTransport, EndsGoingAwayCloseTheirLinks) {
  Pair p;
  Drain(*p.server, 0);
  Drain(*p.client, 0);
  p.client.reset();
  auto events = Drain(*p.server, 0);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TransportEvent::Kind::Disconnected);

  std::string error;
  ConnectionId id = 0;
  auto second = p.hub.ConnectClient(0, id, error);
  // The server has to step here to accept the second client. That client has not polled yet, so
  // its Connected is still ahead of the closing when it drains below.
  Drain(*p.server, 0);
  p.server.reset();
  auto closed = Drain(*second, 0);
  ASSERT_EQ(closed.size(), 2u);  // accepted, then closed
  EXPECT_EQ(closed[1].kind, TransportEvent::Kind::Disconnected);
  EXPECT_EQ(closed[1].reason, "server closed");
}

}  // namespace
}  // namespace arena::net
