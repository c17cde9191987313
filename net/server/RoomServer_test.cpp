/*
 * Runs a RoomServer against raw clients in one process and checks what each client receives,
 * packet by packet. A test queues messages with Send, then calls Step, which moves one shared
 * clock by 10 ms, steps the server and then the clients, so an answer is normally readable in the
 * same Step. The clients keep what they received for the whole test, so checks either compare with
 * a count taken earlier or expect the full history. The tests cover refused handshakes, broken
 * input, packet counts and pacing, pose order, object removal and ownership.
 */
#include "net/server/RoomServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/link/LoopbackHub.h"
#include "net/testing/RawRoomClient.h"

namespace arena::net {
namespace {

using Packet = std::vector<std::uint8_t>;

using testing::RawClient;

class RoomServerTest : public ::testing::Test {
 protected:
  RoomServerTest() : hub("server-test") {
    listener = hub.Listen();
    // An empty key list would accept any key, so one key is set to let the wrong-key case fail.
    // The handshake timeout is cut from its default of 10 seconds to 2, which the silent case
    // reaches in about 200 steps.
    RoomServerOptions options;
    options.appKeys = {"key"};
    options.handshakeTimeout = 2;
    server = std::make_unique<RoomServer>(*listener, log, options);
  }

  // The new client only exists on the hub here. The server first has a chance to see it at the
  // next Step, and it counts as unjoined until it sends a Hello.
  RawClient& Connect() {
    clients.push_back(std::make_unique<RawClient>(hub, now));
    return *clients.back();
  }
  // One Step is enough because the Hello is queued before the server moves and the clients read
  // after it. Joining also advances the clock by 10 ms and steps everybody else, so packet counts
  // must be taken after the last Join.
  RawClient& Join(const std::string& room = "r") {
    RawClient& c = Connect();
    c.Send(Hello{kProtocolVersion, "key", room});
    Step();
    EXPECT_EQ(c.All<Joined>().size(), 1u);
    return c;
  }
  // Throws if the client was never let in, since at(0) then finds no Joined.
  ClientId IdOf(const RawClient& c) { return c.All<Joined>().at(0).clientId; }
  // The order matters: with the clients stepped first, each reply would be seen one Step later and
  // the single-Step checks would fail.
  void Step() {
    now += 0.01;
    server->Step(now);
    for (auto& c : clients) c->Step(now);
  }

  // Members are destroyed in reverse order, so the server goes before the listener and the log it
  // holds references to. Keep the hub and log above it.
  LoopbackHub hub;
  Log log;
  std::unique_ptr<LoopbackTransport> listener;
  std::unique_ptr<RoomServer> server;
  // Held by pointer so the references that Connect and Join hand out stay valid when the vector
  // grows.
  std::vector<std::unique_ptr<RawClient>> clients;
  double now = 0;
};

// A property stream the server accepts, for tests in which the content of a model does not matter.
const Packet kIntProperty = {0x09, 0x05};

// The creator and serial make up the object's id, while the owner is separate and may be
// kNoClient. A creator other than the sending client breaks the protocol and gets the sender
// dropped.
Spawn SpawnOf(ClientId creator, std::uint32_t serial, ClientId owner, std::uint8_t flags = 0) {
  return testing::ProbeSpawn(creator, serial, owner, kIntProperty, flags);
}

TEST_F(RoomServerTest, HandshakesThatAreRefused) {
  struct Case {
    const char* what;
    std::function<void(RawClient&)> send;
    ErrorCode code;
    const char* reason;
  };
  const Case cases[] = {
      {"old protocol",
       [](RawClient& c) {
         c.Send(Hello{7, "key", "r"});
       },
       ErrorCode::ProtocolVersion, "protocol version 7"},
      {"wrong key",
       [](RawClient& c) {
         c.Send(Hello{kProtocolVersion, "nope", "r"});
       },
       ErrorCode::AppKey, "application key"},
      {"empty room",
       [](RawClient& c) {
         c.Send(Hello{kProtocolVersion, "key", ""});
       },
       ErrorCode::BadRoomName, "room names"},
      {"control character",
       [](RawClient& c) {
         c.Send(Hello{kProtocolVersion, "key", "a\nb"});
       },
       ErrorCode::BadRoomName, "room names"},
      {"ping first", [](RawClient& c) { c.Send(Ping{1}); }, ErrorCode::BadMessage,
       "Ping before Hello"},
      {"silence", [](RawClient&) {}, ErrorCode::NoHandshake, "no Hello"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RawClient& c = Connect();
    // Lets the server meet the connection before the message arrives, so the case tests the
    // message and not the connecting.
    Step();
    k.send(c);
    // 300 steps are 3 seconds, past the 2 second timeout, so the silent case ends as well. The
    // other cases leave the loop as soon as the client sees itself closed.
    for (int i = 0; i < 300 && !c.closed; ++i) Step();
    ASSERT_TRUE(c.closed);
    auto errors = c.All<Error>();
    // Exactly one Error has to arrive before the close; a client that is cut off without it could
    // not tell why.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, k.code);
    EXPECT_NE(errors[0].reason.find(k.reason), std::string::npos) << errors[0].reason;
    EXPECT_TRUE(c.All<Joined>().empty());
  }
  Step();
  // Refused clients leave nothing behind: no connection entry, and no room either, although some
  // of the Hellos carried a valid room name.
  EXPECT_EQ(server->connectionCount(), 0u);
  EXPECT_EQ(server->roomCount(), 0u);
}

TEST_F(RoomServerTest, GarbageFromOneClientDropsOnlyThatClient) {
  auto withHeader = [](MessageType type, Packet body) {
    // Sized up front: g++ 12 at -O3 misreads an insert that grows a two-byte vector
    // (-Warray-bounds).
    Packet p(2 + body.size());
    // The length is written as a single byte, so this helper suits only short bodies like the ones
    // below.
    p[0] = static_cast<std::uint8_t>(type);
    p[1] = static_cast<std::uint8_t>(body.size());
    std::copy(body.begin(), body.end(), p.begin() + 2);
    return p;
  };
  const Packet kindThree = {0x0B, 0x00};  // no such wire kind
  ModelDeltas badStream{1, {{GivenSceneObjectId(1), 0, kindThree}}};
  ModelDeltas badKey{1, {{GivenSceneObjectId(1), 9999, kIntProperty}}};
  Packet truncatedSpawn = EncodeMessage(SpawnOf(1, 1, 1));
  // The header still states the full length, so the packet fails on its framing. That is why the
  // fixed creator id 1 does no harm here: the ids are not what gets refused.
  truncatedSpawn.resize(truncatedSpawn.size() - 3);
  struct Case {
    const char* what;
    std::function<Packet(ClientId rogue)> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"noise",
       [](ClientId) {
         return Packet{0xDE, 0xAD, 0xBE, 0xEF};
       },
       "unknown message type"},
      {"server-only type",
       [&](ClientId) {
         return withHeader(MessageType::Echo, {0x01, 0x00});
       },
       "Echo is not sent by a client"},
      {"length past the end",
       [](ClientId) {
         // The second byte announces 0x40, that is 64 bytes of body, but only one follows.
         return Packet{0x0C, 0x40, 0x01};
       },
       "length past the end"},
      {"truncated spawn", [&](ClientId) { return truncatedSpawn; }, "length past the end"},
      {"trailing bytes",
       [&](ClientId) {
         return withHeader(MessageType::Ping, {0x01, 0x02});
       },
       "Ping: trailing bytes"},
      {"bad property stream", [&](ClientId) { return EncodeMessage(badStream); },
       "bad property stream"},
      {"model key out of range", [&](ClientId) { return EncodeMessage(badKey); },
       "model key out of range"},
      {"someone else's id range",
       [](ClientId rogue) { return EncodeMessage(SpawnOf(rogue + 100, 1, kNoClient)); },
       "not in its own id range"},
      {"second hello",
       [](ClientId) {
         return EncodeMessage(Hello{kProtocolVersion, "key", "r"});
       },
       "a second Hello"},
  };
  RawClient& a = Join();
  RawClient& b = Join();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RawClient& rogue = Join();
    ClientId rogueId = IdOf(rogue);
    // The flag ties the object to its owner, so its removal later shows that a drop runs the same
    // departure as a normal leave.
    rogue.Send(SpawnOf(rogueId, 1, rogueId, object_flags::kDestroyWhenOwnerLeaves));
    Step();
    rogue.SendBytes(k.bytes(rogueId));
    Step();
    Step();
    ASSERT_TRUE(rogue.closed);
    auto errors = rogue.All<Error>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, ErrorCode::BadMessage);
    EXPECT_NE(errors[0].reason.find(k.reason), std::string::npos) << errors[0].reason;
    EXPECT_TRUE(log.Contains(LogLevel::Error, k.reason));
    // Its flagged object went with it, and the others are still served.
    bool destroyed = false;
    // b still holds the Destroys of earlier cases, so the match is by this rogue's object id and
    // not by count.
    for (const Destroy& d : b.All<Destroy>()) {
      destroyed = destroyed || d.objectId == SpawnedObjectId(rogueId, 1);
    }
    EXPECT_TRUE(destroyed);
    // Every round adds one relay to b's history, hence the count taken just before a sends.
    std::size_t before = b.All<RemoteDeltas>().size();
    a.Send(ModelDeltas{42, {{GivenSceneObjectId(3), 0, kIntProperty}}});
    Step();
    Step();
    EXPECT_EQ(b.All<RemoteDeltas>().size(), before + 1);
    EXPECT_EQ(a.All<Echo>().back().updateId, 42u);
  }
  EXPECT_FALSE(a.closed);
  EXPECT_FALSE(b.closed);
  // All the rogues are out of the member list and only a and b remain.
  EXPECT_EQ(server->FindRoom("r")->memberCount(), 2u);
}

TEST_F(RoomServerTest, OnePacketPerClientAndChannelPerStep) {
  RawClient& a = Join();
  RawClient& b = Join();
  ClientId aId = IdOf(a);
  a.Send(SpawnOf(aId, 1, aId));
  Step();
  // Taken after the Step that delivered the spawn, so the joins and the spawn are not counted with
  // the updates below.
  std::size_t reliableBefore = b.PacketsOn(Channel::Reliable);
  for (std::uint32_t u = 1; u <= 10; ++u) {
    a.Send(ModelDeltas{u, {{SpawnedObjectId(aId, 1), 0, kIntProperty}}});
    a.Send(TransformUpdate{SpawnedObjectId(aId, 1), 0, u, Pose{{float(u), 0, 0}, {}}},
           Channel::Unreliable);
  }
  Step();
  // Model changes are packed together but never merged: ten updates give ten RemoteDeltas in a
  // single packet, and ten echoes for a. Only poses are reduced to the latest one.
  EXPECT_EQ(b.PacketsOn(Channel::Reliable), reliableBefore + 1);
  EXPECT_EQ(b.All<RemoteDeltas>().size(), 10u);
  EXPECT_EQ(a.All<Echo>().size(), 10u);
  // Ten poses of one transform in a step: only the latest goes out.
  EXPECT_EQ(b.PacketsOn(Channel::Unreliable), 1u);
  auto poses = b.All<TransformUpdate>();
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].sequence, 10u);
  EXPECT_TRUE(a.All<TransformUpdate>().empty()) << "not sent back to its owner";
}

// With pacing, what a member is sent waits until that member speaks (or the pace runs out), so a
// player ticking at 20 Hz gets one packet per channel a tick; its own echo is never held.
TEST_F(RoomServerTest, PacedMembersGetEverythingWhenTheySpeak) {
  RoomServerOptions options;
  options.appKeys = {"key"};
  options.paceSeconds = 0.5;
  // Replaces the fixture's server on the same listener. This has to come before any client
  // connects, because the new server knows nothing of the old one's connections.
  server = std::make_unique<RoomServer>(*listener, log, options);
  RawClient& a = Join();
  RawClient& b = Join();
  ClientId aId = IdOf(a);
  const ObjectId object = SpawnedObjectId(aId, 1);
  a.Send(SpawnOf(aId, 1, aId));
  Step();
  // b has said nothing since it joined, so a's spawn is still waiting for it and is not part of
  // this count. It shows up in the packet that b's Ping releases.
  const std::size_t reliableBefore = b.PacketsOn(Channel::Reliable);
  for (std::uint32_t u = 1; u <= 3; ++u) {
    a.Send(ModelDeltas{u, {{object, 0, kIntProperty}}});
    a.Send(TransformUpdate{object, 0, u, Pose{{float(u), 0, 0}, {}}}, Channel::Unreliable);
    Step();
    EXPECT_EQ(a.All<Echo>().size(), u) << "the speaker's echo goes at once";
  }
  EXPECT_EQ(b.PacketsOn(Channel::Reliable), reliableBefore);
  EXPECT_EQ(b.PacketsOn(Channel::Unreliable), 0u);

  // The Ping serves only to make b speak. Everything held since the spawn then leaves in one
  // reliable packet: the Spawn, three RemoteDeltas and the Pong.
  b.Send(Ping{42});
  Step();
  EXPECT_EQ(b.PacketsOn(Channel::Reliable), reliableBefore + 1);
  EXPECT_EQ(b.All<Spawn>().size(), 1u);
  EXPECT_EQ(b.All<RemoteDeltas>().size(), 3u);
  EXPECT_EQ(b.All<Pong>().size(), 1u);
  EXPECT_EQ(b.PacketsOn(Channel::Unreliable), 1u) << "three steps' poses in one packet";
  auto poses = b.All<TransformUpdate>();
  // Poses replace each other only within one step. These three came in three steps, so all of them
  // are kept, with the newest last.
  ASSERT_EQ(poses.size(), 3u);
  EXPECT_EQ(poses.back().pose.position.x, 3.0f);

  // A member that stays silent still gets what waits for it once the pace runs out.
  a.Send(ModelDeltas{4, {{object, 0, kIntProperty}}});
  Step();
  // Read after the Step that gave the server the update, so the wait is measured from that moment.
  // The loop gives up after 1 second, so a lost update fails the test and does not hang it.
  const double heldAt = now;
  while (b.All<RemoteDeltas>().size() == 3u && now - heldAt < 1) Step();
  EXPECT_EQ(b.All<RemoteDeltas>().size(), 4u);
  // The tolerance is one and a half steps of 10 ms, since the release can only happen on a step.
  EXPECT_NEAR(now - heldAt, 0.5, 0.015);
}

// Sixty-one poses in one step fill datagrams in turn, in the order the transforms first moved
// that step, each with its latest pose, and never hold the receiver's own (which here sit
// between other clients' poses for b).
TEST_F(RoomServerTest, ManyPosesFillDatagramsInTheOrderTheyFirstMoved) {
  RawClient& a = Join();
  RawClient& b = Join();
  RawClient& c = Join();
  RawClient& d = Join();
  const std::vector<std::pair<RawClient*, std::uint32_t>> movers = {{&a, 30}, {&b, 1}, {&c, 30}};
  for (auto [who, count] : movers) {
    for (std::uint32_t k = 1; k <= count; ++k) who->Send(SpawnOf(IdOf(*who), k, IdOf(*who)));
  }
  Step();
  // The server reads a's packets, then b's, then c's; a moves its first object twice.
  std::vector<ObjectId> order;
  for (auto [who, count] : movers) {
    for (std::uint32_t k = 1; k <= count; ++k) {
      ObjectId id = SpawnedObjectId(IdOf(*who), k);
      who->Send(TransformUpdate{id, 0, 1, Pose{{1, 0, 0}, {}}}, Channel::Unreliable);
      // The second move of a's first object, sent last, is not added here: a newer pose replaces
      // the old one but keeps its place in the queue.
      order.push_back(id);
    }
  }
  const ObjectId twice = SpawnedObjectId(IdOf(a), 1);
  a.Send(TransformUpdate{twice, 0, 2, Pose{{2, 0, 0}, {}}}, Channel::Unreliable);
  Step();

  struct Case {
    const char* who;
    RawClient& client;
    std::size_t packets;
  };
  // A client receives all 61 poses but its own: a and c get 31, which fit one datagram, while b
  // gets 60 and d, which moved nothing, gets 61, and both need two.
  const Case cases[] = {{"a", a, 1}, {"b", b, 2}, {"c", c, 1}, {"d", d, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.who);
    std::vector<ObjectId> expected;
    for (ObjectId id : order) {
      // Each object here is still owned by its creator, so leaving out by creator equals leaving
      // out by owner.
      if (CreatorOf(id) != IdOf(k.client)) expected.push_back(id);
    }
    std::vector<Packet> datagrams;
    for (const auto& [channel, bytes] : k.client.packets) {
      if (channel == Channel::Unreliable) datagrams.push_back(bytes);
    }
    ASSERT_EQ(datagrams.size(), k.packets);
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
      EXPECT_LE(datagrams[i].size(), wire_limits::kUnreliablePayload);
      // Full: the next datagram's first pose (its type, a one-byte length, the body) would not
      // have fitted.
      if (i + 1 < datagrams.size()) {
        // Byte 1 of a datagram is the length of its first message, and the 2 stands for the type
        // and length bytes in front of the body. Together they give the size that had to go into
        // the next datagram.
        EXPECT_GT(datagrams[i].size() + 2 + datagrams[i + 1][1], wire_limits::kUnreliablePayload);
      }
    }
    std::vector<TransformUpdate> poses = k.client.All<TransformUpdate>();
    ASSERT_EQ(poses.size(), expected.size());
    for (std::size_t i = 0; i < poses.size(); ++i) {
      EXPECT_EQ(poses[i].objectId, expected[i]) << "pose " << i;
      EXPECT_EQ(poses[i].pose.position.x, poses[i].objectId == twice ? 2.0f : 1.0f) << i;
    }
  }
}

// Objects destroyed out of the middle leave the rest where moves, look-ups and a late
// joiner's state (in id order, whatever the spawn order) still find them.
TEST_F(RoomServerTest, DestroyedObjectsLeaveTheRestInPlace) {
  RawClient& a = Join();
  RawClient& b = Join();
  ClientId aId = IdOf(a);
  // The serials are shuffled so that spawn order and id order differ, and the destroyed objects 1
  // and 3 lie between others in the spawn order.
  for (std::uint32_t k : {4u, 1u, 5u, 3u, 2u}) a.Send(SpawnOf(aId, k, aId));
  Step();
  a.Send(Destroy{SpawnedObjectId(aId, 1)});
  a.Send(Destroy{SpawnedObjectId(aId, 3)});
  Step();
  for (std::uint32_t k : {2u, 4u, 5u}) {
    a.Send(TransformUpdate{SpawnedObjectId(aId, k), 0, 1, Pose{{float(k), 0, 0}, {}}},
           Channel::Unreliable);
  }
  Step();
  std::vector<ObjectId> moved;
  for (const TransformUpdate& t : b.All<TransformUpdate>()) moved.push_back(t.objectId);
  const std::vector<ObjectId> kept = {SpawnedObjectId(aId, 2), SpawnedObjectId(aId, 4),
                                      SpawnedObjectId(aId, 5)};
  EXPECT_EQ(moved, kept);
  // The reference stays good to the end because a and b remain members, so the room is not
  // dropped.
  const ServerRoom& room = *server->FindRoom("r");
  EXPECT_EQ(room.objectCount(), 3u);
  EXPECT_EQ(room.FindObject(SpawnedObjectId(aId, 1)), nullptr);
  EXPECT_EQ(room.FindObject(SpawnedObjectId(aId, 3)), nullptr);
  for (ObjectId id : kept) ASSERT_NE(room.FindObject(id), nullptr);
  a.Send(SpawnOf(aId, 1, aId));  // an id that is free again
  Step();
  RawClient& c = Join();
  std::vector<Joined> joined = c.All<Joined>();
  std::vector<ObjectId> state;
  for (const ObjectRecord& r : joined.at(0).objects) state.push_back(r.objectId);
  // Object 1 was spawned last this time and is still listed first, which shows the order comes
  // from the ids.
  EXPECT_EQ(state, (std::vector<ObjectId>{SpawnedObjectId(aId, 1), SpawnedObjectId(aId, 2),
                                          SpawnedObjectId(aId, 4), SpawnedObjectId(aId, 5)}));
}

TEST_F(RoomServerTest, TransformsAreLatestWinsAndOwnerOnly) {
  RawClient& a = Join();
  RawClient& b = Join();
  ClientId aId = IdOf(a);
  ObjectId id = SpawnedObjectId(aId, 1);
  a.Send(SpawnOf(aId, 1, aId));
  Step();
  a.Send(TransformUpdate{id, 0, 50, Pose{{1, 0, 0}, {}}}, Channel::Unreliable);
  Step();
  a.Send(TransformUpdate{id, 0, 49, Pose{{2, 0, 0}, {}}}, Channel::Unreliable);   // late
  // The sequence 900 is far ahead of a's 50, so only the ownership check can turn this pose down.
  b.Send(TransformUpdate{id, 0, 900, Pose{{3, 0, 0}, {}}}, Channel::Unreliable);  // not b's
  Step();
  Step();
  auto poses = b.All<TransformUpdate>();
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].pose.position, (Vector3{1, 0, 0}));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "moved transform 0 it does not own"));
  EXPECT_FALSE(b.closed) << "refused, not dropped";
  // A late joiner starts from the latest pose.
  RawClient& c = Join();
  std::vector<Joined> joined = c.All<Joined>();
  const ObjectRecord& r = joined.at(0).objects.at(0);
  ASSERT_EQ(r.transforms.size(), 1u);
  // The record would show x = 2 or x = 3 had the late pose or b's pose been stored, even if
  // neither was relayed.
  EXPECT_EQ(r.transforms[0].pose->position, (Vector3{1, 0, 0}));
}

TEST_F(RoomServerTest, RelayedPosesKeepRisingAcrossOwners) {
  RawClient& a = Join();
  RawClient& b = Join();
  RawClient& c = Join();
  ClientId aId = IdOf(a);
  ObjectId id = SpawnedObjectId(aId, 1);
  a.Send(SpawnOf(aId, 1, aId));
  Step();
  a.Send(TransformUpdate{id, 0, 500, Pose{{1, 0, 0}, {}}}, Channel::Unreliable);
  Step();
  b.Send(RequestOwnership{id, 0});
  // The change of owner is settled in a step of its own, so the poses that follow are judged
  // against b as the owner.
  Step();
  // b counts from its own start; a copy that saw a's 500 must still take b's poses.
  b.Send(TransformUpdate{id, 0, 1, Pose{{2, 0, 0}, {}}}, Channel::Unreliable);
  a.Send(TransformUpdate{id, 0, 501, Pose{{9, 0, 0}, {}}}, Channel::Unreliable);  // not a's now
  Step();
  Step();
  auto poses = c.All<TransformUpdate>();
  ASSERT_EQ(poses.size(), 2u);
  EXPECT_EQ(poses[1].pose.position, (Vector3{2, 0, 0}));
  // Relayed unchanged, b's 1 after a's 500 would give -499 and look old to c. The signed
  // difference also stays right when the counter wraps: from 4294967295 to 0 it is 1.
  EXPECT_GT(static_cast<std::int32_t>(poses[1].sequence - poses[0].sequence), 0);
}

TEST_F(RoomServerTest, OwnershipRules) {
  RawClient& a = Join();
  RawClient& b = Join();
  ClientId aId = IdOf(a), bId = IdOf(b);
  ObjectId guarded = SpawnedObjectId(aId, 1);
  ObjectId free = SpawnedObjectId(aId, 2);
  ObjectId unowned = SpawnedObjectId(aId, 3);
  a.Send(SpawnOf(aId, 1, aId, object_flags::kPreventOwnershipTakeover));
  a.Send(SpawnOf(aId, 2, aId));
  a.Send(SpawnOf(aId, 3, kNoClient, object_flags::kPreventOwnershipTakeover));
  Step();
  b.Send(RequestOwnership{guarded, 0});
  b.Send(RequestOwnership{guarded, 1});
  b.Send(ClearOwnership{guarded, 0});
  b.Send(Destroy{guarded});
  b.Send(RequestOwnership{free, 0});
  b.Send(RequestOwnership{unowned, 0});  // prevented, but nobody holds it
  Step();
  Step();
  const ServerRoom& room = *server->FindRoom("r");
  EXPECT_EQ(room.FindObject(guarded)->owner, aId);
  EXPECT_EQ(room.FindObject(guarded)->TransformAuthority(0), aId);
  EXPECT_EQ(room.FindObject(free)->owner, bId);
  EXPECT_EQ(room.FindObject(unowned)->owner, bId);
  // The flag guards whoever holds the object, so it now protects b, even against a, which created
  // it.
  a.Send(RequestOwnership{unowned, 0});  // now held: a cannot take it back
  // Creating an object gives no lasting right to destroy it; after the takeover only b's Destroy
  // below succeeds.
  a.Send(Destroy{free});                 // no longer a's
  Step();
  EXPECT_EQ(room.FindObject(unowned)->owner, bId);
  EXPECT_NE(room.FindObject(free), nullptr);
  b.Send(Destroy{free});
  Step();
  Step();
  EXPECT_EQ(room.FindObject(free), nullptr);
  auto changes = a.All<OwnerChanged>();
  // Refused requests are not announced: those for the guarded object and a's attempt to take back
  // the unowned one add nothing here.
  ASSERT_EQ(changes.size(), 2u);  // free -> b, unowned -> b
  for (const OwnerChanged& c : changes) EXPECT_EQ(c.owner, bId);
  // Of the three Destroy messages sent, only b's for the object it owned was relayed.
  EXPECT_EQ(a.All<Destroy>().size(), 1u);
}

}  // namespace
}  // namespace arena::net
