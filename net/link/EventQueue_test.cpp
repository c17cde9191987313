#include "net/link/EventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace arena::net {
namespace {

TransportEvent& Push(EventQueue& q, std::uint8_t tag) {
  TransportEvent& e = q.emplace_back();
  e.connection = tag;
  e.bytes.assign(tag, tag);
  return e;
}

// Pops everything, returning the connection of each event in the order handed out.
std::vector<ConnectionId> Drain(EventQueue& q, TransportEvent& into) {
  std::vector<ConnectionId> out;
  while (q.Pop(into)) {
    EXPECT_EQ(into.bytes, std::vector<std::uint8_t>(into.connection, into.connection));
    out.push_back(into.connection);
  }
  return out;
}

TEST(EventQueue, HandsEventsOutOldestFirstWhilePushesAndPopsInterleave) {
  EventQueue q;
  TransportEvent e;
  EXPECT_FALSE(q.Pop(e));
  for (std::uint8_t i = 1; i <= 3; ++i) Push(q, i);
  ASSERT_TRUE(q.Pop(e));
  EXPECT_EQ(e.connection, 1u);
  // The waiting events move up to the handed-out slots when the back runs out of room.
  for (std::uint8_t i = 4; i <= 9; ++i) Push(q, i);
  ASSERT_TRUE(q.Pop(e));
  EXPECT_EQ(e.connection, 2u);
  Push(q, 10);
  EXPECT_EQ(q.size(), 8u);
  EXPECT_EQ(q[0].connection, 3u);
  EXPECT_EQ(Drain(q, e), (std::vector<ConnectionId>{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(q.empty());
  for (std::uint8_t i = 11; i <= 12; ++i) Push(q, i);
  EXPECT_EQ(Drain(q, e), (std::vector<ConnectionId>{11, 12}));
}

// Slots and the caller's event trade contents on every pop; nothing of an earlier event may show
// in a later one.
TEST(EventQueue, AReusedSlotStartsAsAFreshEvent) {
  EventQueue q;
  TransportEvent& gone = q.emplace_back();
  gone.kind = TransportEvent::Kind::Disconnected;
  gone.connection = 7;
  gone.channel = Channel::Unreliable;
  gone.reason = "the link failed after a long time without an answer";
  TransportEvent& came = q.emplace_back();
  came.kind = TransportEvent::Kind::Connected;
  came.address = "192.168.100.200.example";
  TransportEvent held;
  held.kind = TransportEvent::Kind::Disconnected;
  held.reason = "what the caller held before, long enough to live on the heap";
  held.address = "an address the caller held before, also on the heap";
  held.bytes.assign(100, 9);
  for (int round = 0; round < 3; ++round) {
    while (q.Pop(held)) {
    }
    for (int i = 0; i < 2; ++i) {
      const TransportEvent& fresh = q.emplace_back();
      EXPECT_EQ(fresh.kind, TransportEvent::Kind::Received);
      EXPECT_EQ(fresh.connection, 0u);
      EXPECT_EQ(fresh.channel, Channel::Reliable);
      EXPECT_TRUE(fresh.bytes.empty());
      EXPECT_TRUE(fresh.reason.empty());
      EXPECT_TRUE(fresh.address.empty());
    }
  }
}

TEST(EventQueue, TruncateDropsTheNewestEventsOnly) {
  EventQueue q;
  TransportEvent e;
  for (std::uint8_t i = 1; i <= 4; ++i) Push(q, i);
  ASSERT_TRUE(q.Pop(e));
  q.Truncate(5);  // past the end: nothing to drop
  EXPECT_EQ(q.size(), 3u);
  q.Truncate(1);
  EXPECT_EQ(Drain(q, e), (std::vector<ConnectionId>{2}));
  Push(q, 5);
  q.Truncate(0);
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.Pop(e));
}

}  // namespace
}  // namespace arena::net
