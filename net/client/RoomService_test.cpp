/*
 * Runs room clients against a loopback room server and compares what the players see once packets
 * have travelled. A typical test joins players to one test world, acts through one player's
 * client, pumps the world, then looks up the other players' copies by object id and checks them.
 * Until the world is pumped or stepped, an action shows just its local effect, so the pump before
 * a check is part of the test. The offline and garbage tests build their own engine and drive its
 * frames by hand, the latter with a scripted listener in the server's place.
 */
#include <gtest/gtest.h>

#include "net/testing/RoomTestWorld.h"

namespace arena::net {
namespace {

using testing::CopyOf;
using testing::IdOf;
using testing::IntSync;
using testing::Player;
using testing::RoomTestWorld;

// The object must carry an IntSync on its root, since the result is dereferenced unchecked. A
// Probe has a second one on its child Body, which this does not reach.
IntSync& RootSync(GameObject& o) {
  return *o.GetComponent<IntSync>();
}
// Players have separate engines, so this finds that player's own copy of the lobby. Two players'
// copies are tied together by object id, not by sharing memory.
IntSync& LobbySync(Player& p) {
  return *p.engine->Find("PlayerCount")->GetComponent<IntSync>();
}

TEST(RoomService, LateJoinerTakesTheRoomStateAndItsModelsAreNotFresh) {
  RoomTestWorld world;
  Player& a = world.Join();
  GameObject* probe =
      a.client->Instantiate("Probe", {1, 2, 3}, Quaternion::Identity(), {.ownedByClient = true});
  ASSERT_NE(probe, nullptr);
  // The size is checked before any pump, so the model must have been assigned during Instantiate
  // itself, and once.
  ASSERT_EQ(RootSync(*probe).assignments.size(), 1u);
  EXPECT_TRUE(RootSync(*probe).assignments[0].fresh) << "the spawner's own models are fresh";
  // Both values are written before b exists, so b can learn them just from the state the room
  // hands a joiner.
  RootSync(*probe).set(7);
  LobbySync(a).set(45);
  // The writes have to reach the room before b joins. At the default 20 sends per second, one send
  // is due every 50 ms, so half a second leaves ample room.
  world.Pump(0.5);

  Player& b = world.Join();
  GameObject* copy = CopyOf(b, IdOf(*probe));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().position(), (Vector3{1, 2, 3}));
  ASSERT_EQ(RootSync(*copy).assignments.size(), 1u);
  EXPECT_FALSE(RootSync(*copy).assignments[0].fresh);
  // The value is the one recorded at the moment of assignment. Finding 7 there, not just in the
  // model later, shows that the state was taken in before the component was handed its model.
  EXPECT_EQ(RootSync(*copy).assignments[0].value, 7) << "read before it was assigned";
  EXPECT_EQ(copy->FindChild("Body")->GetComponent<IntSync>()->assignments.size(), 1u);

  // The lobby is a scene object: the same id on both, and the joiner's model starts from the room.
  ASSERT_EQ(LobbySync(b).assignments.size(), 1u);
  EXPECT_FALSE(LobbySync(b).assignments[0].fresh);
  EXPECT_EQ(LobbySync(b).value(), 45);
  EXPECT_TRUE(LobbySync(a).assignments[0].fresh) << "nobody had written it when a joined";
  EXPECT_EQ(LobbySync(a).view()->objectID(), LobbySync(b).view()->objectID());
  EXPECT_TRUE(IsSceneObject(LobbySync(a).view()->objectID()));

  LobbySync(b).set(44);
  world.Pump(0.2);
  EXPECT_EQ(LobbySync(a).value(), 44);
}

TEST(RoomService, SenderGetsItsOwnUpdateBackAndTheDispatcherRuns) {
  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  // The delay is set after both joins, so it does not slow them. It holds a's echo back long
  // enough for the in-flight state to be observed.
  LinkConditions slow;
  slow.latency = 0.1;
  world.listener().SetConditions(slow);

  testing::IntModel& model = *LobbySync(a).model();
  model.set(3);
  // a writes its delta at its next send
  ASSERT_TRUE(world.PumpUntil([&] { return !model.writtenUpdates.empty(); }, 0.1));
  // One set must give one update id. The pump stops as soon as it is written, before the echo can
  // be back, so the registration and the in-flight flag still stand.
  ASSERT_EQ(model.writtenUpdates.size(), 1u);
  std::uint32_t u = model.writtenUpdates[0];
  EXPECT_TRUE(a.client->dispatcher().HasRegistrations(u));
  EXPECT_TRUE(model.inFlight());
  // Meanwhile b writes another value; the room orders b's after a's.
  LobbySync(b).set(9);
  world.Pump(0.5);
  // Comparing the whole list shows that u was cleared once and that no other update was cleared on
  // this model.
  EXPECT_EQ(model.clearedUpdates, (std::vector<std::uint32_t>{u}));
  EXPECT_FALSE(a.client->dispatcher().HasRegistrations(u));
  EXPECT_FALSE(model.inFlight());
  // The room orders 3, then 9. The echo of 3 settles a's own update, and b's 9 then replaces it,
  // so both players end on 9.
  EXPECT_EQ(LobbySync(a).value(), 9);
  EXPECT_EQ(LobbySync(b).value(), 9);
}

TEST(RoomService, OwnerLeavingTakesOnlyItsFlaggedObjects) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "owner's program dies" : "owner leaves");
    RoomTestWorld world;
    Player& a = world.Join();
    Player& b = world.Join();
    Player& c = world.Join();
    // Ids are kept, not pointers, because the later lookups are in b's and c's engines. The four
    // probes cover an owned object with the default flag, an owned one with the flag off, one with
    // no owner, and one owned by somebody who stays.
    ObjectId goes = IdOf(*a.client->Instantiate("Probe", {.ownedByClient = true}));
    ObjectId stays = IdOf(
        *a.client->Instantiate("Probe", {.ownedByClient = true, .destroyWhenOwnerLeaves = false}));
    // Its destroyWhenOwnerLeaves is still true by default, but with no owner there is nobody whose
    // leaving could trigger it.
    ObjectId unowned = IdOf(*a.client->Instantiate("Probe", {}));
    ObjectId others = IdOf(*b.client->Instantiate("Probe", {.ownedByClient = true}));
    world.Pump(0.3);
    // Without proof that the copies existed first, finding null afterwards would say nothing about
    // the owner's leaving.
    ASSERT_NE(CopyOf(c, goes), nullptr);
    ASSERT_NE(CopyOf(c, others), nullptr);

    if (crash) {
      // Both passes must reach the same end state within the same 0.3 s, whether or not the owner
      // says goodbye.
      world.Crash(a);
    } else {
      a.client->Disconnect();
    }
    world.Pump(0.3);
    for (Player* p : {&b, &c}) {
      EXPECT_EQ(CopyOf(*p, goes), nullptr);
      ASSERT_NE(CopyOf(*p, stays), nullptr);
      EXPECT_TRUE(CopyOf(*p, stays)->GetComponent<RealtimeView>()->isUnowned())
          << "its owner is gone";
      EXPECT_NE(CopyOf(*p, unowned), nullptr);
      EXPECT_NE(CopyOf(*p, others), nullptr);
    }
  }
}

TEST(RoomService, LastClientLeavingTakesTheObjectsFlaggedForIt) {
  RoomServerOptions options;
  // The empty room has to outlive the last player. Otherwise c would get a new room, and the
  // flagged object would be missing for the wrong reason.
  options.emptyRoomLifetime = 30;
  RoomTestWorld world(options);
  Player& a = world.Join();
  Player& b = world.Join();
  // The owner rule is switched off for both objects, so they differ in destroyWhenLastClientLeaves
  // alone, which is true by default here.
  ObjectId withRoom = IdOf(*a.client->Instantiate("Probe", {.destroyWhenOwnerLeaves = false}));
  ObjectId kept = IdOf(*a.client->Instantiate(
      "Probe", {.destroyWhenOwnerLeaves = false, .destroyWhenLastClientLeaves = false}));
  world.Pump(0.3);
  a.client->Disconnect();
  world.Pump(0.3);
  EXPECT_NE(CopyOf(b, withRoom), nullptr) << "b is still in the room";
  b.client->Disconnect();
  world.Pump(0.3);
  ASSERT_NE(world.server().FindRoom("40"), nullptr) << "kept for its lifetime";

  Player& c = world.Join();
  EXPECT_EQ(CopyOf(c, withRoom), nullptr);
  EXPECT_NE(CopyOf(c, kept), nullptr);
}

TEST(RoomService, OwnershipIsEnforced) {
  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  Player& c = world.Join();
  // The two probes differ just in preventOwnershipTakeover, so the different outcomes of b's
  // requests below come from that flag.
  GameObject* avatar =
      a.client->Instantiate("Probe", {.ownedByClient = true, .preventOwnershipTakeover = true});
  GameObject* open = a.client->Instantiate("Probe", {.ownedByClient = true});
  ObjectId avatarId = IdOf(*avatar);
  ObjectId openId = IdOf(*open);
  world.Pump(0.3);
  EXPECT_TRUE(avatar->GetComponent<RealtimeView>()->isOwnedLocally());
  EXPECT_FALSE(CopyOf(b, avatarId)->GetComponent<RealtimeView>()->isOwnedLocally());

  // Takeover-prevented: b asks for the view and for the transform; neither moves.
  CopyOf(b, avatarId)->GetComponent<RealtimeView>()->RequestOwnership();
  CopyOf(b, avatarId)->GetComponent<RealtimeTransform>()->RequestOwnership();
  world.Pump(0.3);
  // Ownership is requested per part of an object, so the view and the transform are checked
  // separately, on all three players.
  for (Player* p : {&a, &b, &c}) {
    EXPECT_EQ(CopyOf(*p, avatarId)->GetComponent<RealtimeView>()->ownerID(), a.client->clientID());
    EXPECT_EQ(CopyOf(*p, avatarId)->GetComponent<RealtimeTransform>()->ownerID(),
              a.client->clientID());
  }
  // A third player can neither move nor destroy a's avatar.
  GameObject* atC = CopyOf(c, avatarId);
  EXPECT_FALSE(c.client->Destroy(*atC));
  // This moves c's local copy at once. It must not reach the others, and c's copy must come back
  // to the owner's position.
  atC->transform().SetPosition({50, 0, 0});
  avatar->transform().SetPosition({5, 0, 0});
  world.Pump(1.0);
  EXPECT_NE(CopyOf(b, avatarId), nullptr);
  EXPECT_LT(Vector3::Distance(CopyOf(b, avatarId)->transform().position(), {5, 0, 0}), 0.01f);
  EXPECT_LT(Vector3::Distance(atC->transform().position(), {5, 0, 0}), 0.01f)
      << "c's copy follows the owner again";

  // Open ownership: b takes the object, then b's moves are the ones everyone sees.
  CopyOf(b, openId)->GetComponent<RealtimeView>()->RequestOwnership();
  world.Pump(0.3);
  for (Player* p : {&a, &b, &c}) {
    EXPECT_EQ(CopyOf(*p, openId)->GetComponent<RealtimeView>()->ownerID(), b.client->clientID());
  }
  EXPECT_FALSE(a.client->Destroy(*open)) << "no longer a's";
  // The two players pull in opposite directions, to 7 and -7, so a wrong winner would miss by 14
  // units against a tolerance of 0.01.
  CopyOf(b, openId)->transform().SetPosition({0, 0, 7});
  open->transform().SetPosition({0, 0, -7});  // a is no longer the owner: never sent
  world.Pump(1.0);
  EXPECT_LT(Vector3::Distance(open->transform().position(), {0, 0, 7}), 0.01f);
  EXPECT_LT(Vector3::Distance(CopyOf(c, openId)->transform().position(), {0, 0, 7}), 0.01f);
  EXPECT_TRUE(b.client->Destroy(*CopyOf(b, openId)));
  world.Pump(0.3);
  EXPECT_EQ(CopyOf(a, openId), nullptr);
  EXPECT_EQ(CopyOf(c, openId), nullptr);
}

TEST(RoomService, ThreeClientsConvergeOnABadNetwork) {
  RoomTestWorld world(RoomServerOptions{}, 99);
  LinkConditions bad;
  bad.latency = 0.08;
  bad.jitter = 0.06;
  bad.loss = 0.25;
  bad.duplication = 0.1;
  bad.reordering = 0.2;
  // Both directions are degraded. With a quarter of packets lost each way, a request and its
  // answer both get through on the first try only about 0.75 x 0.75 = 56% of the time.
  world.hub().SetClientConditions(bad);
  world.listener().SetConditions(bad);
  Player& a = world.Join();
  Player& b = world.Join();
  Player& c = world.Join();
  GameObject* probe = a.client->Instantiate("Probe", {.ownedByClient = true});
  ObjectId id = IdOf(*probe);
  // The loop below dereferences these copies, so they must exist first. Loss makes their arrival
  // time vary, hence a wait on the condition and not a fixed pump.
  ASSERT_TRUE(world.PumpUntil([&] { return CopyOf(b, id) && CopyOf(c, id); }));

  Player* players[] = {&a, &b, &c};
  Random random(5);
  for (int frame = 0; frame < 600; ++frame) {
    // Everyone writes the shared values now and then, often in the same frame.
    for (Player* p : players) {
      if (random.Range(0, 10) == 0) LobbySync(*p).set(random.Range(0, 1000));
      // All three write to the probe's model although a owns the object, so competing updates to
      // one value overlap in flight.
      if (random.Range(0, 20) == 0) RootSync(*CopyOf(*p, id)).set(random.Range(0, 1000));
    }
    probe->transform().SetPosition({static_cast<float>(frame) * 0.01f, 0, 0});
    world.Step();
  }
  // The loop kept y and z at 0, so no earlier pose can pass for this one. The last pose itself has
  // to get through despite the loss.
  probe->transform().SetPosition({3, 4, 5});
  world.Pump(5.0);
  // Which write wins depends on the order in which the room took them, so a's result serves as the
  // reference and the test asks for agreement, not for a particular number.
  int lobby = LobbySync(a).value();
  int root = RootSync(*probe).value();
  for (Player* p : players) {
    EXPECT_EQ(LobbySync(*p).value(), lobby);
    EXPECT_EQ(RootSync(*CopyOf(*p, id)).value(), root);
    // A model still in flight could agree by chance while an update was pending, so the values
    // count as settled only when this is false.
    EXPECT_FALSE(LobbySync(*p).model()->inFlight());
    EXPECT_LT(Vector3::Distance(CopyOf(*p, id)->transform().position(), {3, 4, 5}), 0.01f);
  }
  // Had nothing been lost, agreement would prove nothing about recovery.
  EXPECT_GT(world.hub().packetsLost(), 0u);
}

TEST(RoomService, OfflineModeNeedsNoServer) {
  Engine engine;
  RoomTestWorld::RegisterContent(engine);
  GameObject& net = engine.CreateObject("Network");
  // The client gets neither a connector nor settings, which an online Connect would need.
  RoomClient& client = net.AddComponent<RoomClient>();
  GameObject& lobby = engine.CreateObject("PlayerCount");
  IntSync& sync = lobby.AddComponent<IntSync>();
  bool announced = false;
  client.AddConnectedToRoomHandler([&](RoomClient& rc, Room& room) {
    announced = true;
    EXPECT_EQ(&rc, &client);
    EXPECT_EQ(room.name(), "4");
    EXPECT_TRUE(room.offline());
  });
  EXPECT_TRUE(client.disconnected());
  EXPECT_EQ(client.ping(), -1);
  client.Connect("4", {.offlineMode = true});
  EXPECT_FALSE(client.disconnected());
  for (int i = 0; i < 5 && !client.connected(); ++i) engine.Frame(1.0f / 60);
  ASSERT_TRUE(client.connected());
  // The loop stops as soon as connected() is true, and the handlers may run a frame later, so one
  // more frame is given before checking.
  engine.Frame(1.0f / 60);
  EXPECT_TRUE(announced);
  GameObject* probe = client.Instantiate("Probe", {.ownedByClient = true});
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->GetComponent<RealtimeView>()->isOwnedLocally());
  sync.set(12);
  // Five frames at 60 fps are about 83 ms, more than the 50 ms between sends at the default rate,
  // so the change has time to leave and be echoed.
  for (int i = 0; i < 5; ++i) engine.Frame(1.0f / 60);
  EXPECT_FALSE(sync.model()->inFlight()) << "echoed by the private room";
  EXPECT_EQ(sync.value(), 12);
  EXPECT_GE(client.ping(), 0);
  EXPECT_TRUE(client.Destroy(*probe));
}

TEST(RoomService, PingMeasuresRoundTrips) {
  RoomTestWorld world;
  LinkConditions slow;
  slow.latency = 0.05;
  world.hub().SetClientConditions(slow);
  world.listener().SetConditions(slow);
  Player& a = world.Join();
  world.Pump(3);
  // 100 ms on the wire, plus up to a frame on each side before a packet is read.
  EXPECT_GE(a.client->ping(), 99.0f);
  // The bound works out to 100 + 33.3 + 1 = 134.3 ms; the last millisecond is slack, as at the
  // lower end.
  EXPECT_LE(a.client->ping(), 100.0f + 2 * 1000.0f / 60 + 1);
}

TEST(RoomService, ConnectionStatesAndFailures) {
  RoomTestWorld world;
  Player& a = world.AddPlayer();
  EXPECT_TRUE(a.client->disconnected()) << "no room yet";
  a.client->Connect("40");
  // Connect only starts the attempt. The world has not been stepped yet, so the client cannot have
  // got past Connecting.
  EXPECT_EQ(a.client->state(), RoomClient::State::Connecting);
  EXPECT_FALSE(a.client->disconnected());
  EXPECT_FALSE(a.client->connected());
  ASSERT_TRUE(world.PumpUntil([&] { return a.client->connected(); }));
  ASSERT_NE(a.client->room(), nullptr);
  EXPECT_EQ(a.client->room()->name(), "40");

  // A wrong application key is refused with a reason.
  Player& b = world.AddPlayer();
  b.client->SetAppSettings({"test", "wrong", world.hub().address()});
  b.client->Connect("40");
  // The refusal comes from the server, so packets must travel before it shows. The failures of c
  // below are found inside Connect and need no pump.
  world.Pump(0.2);
  EXPECT_TRUE(b.client->disconnected());
  EXPECT_NE(b.client->closeReason().find("application key"), std::string::npos)
      << b.client->closeReason();

  // An address no connector knows, and no address at all.
  Player& c = world.AddPlayer();
  c.client->SetAppSettings({"far", "arena-key", "udp://10.0.0.1:5055"});
  c.client->Connect("40");
  EXPECT_TRUE(c.client->disconnected());
  // Connecting again from Closed must replace the earlier reason, which the check on closeReason
  // below relies on.
  c.client->SetAppSettings({"none", "arena-key", ""});
  c.client->Connect("40");
  EXPECT_TRUE(c.client->disconnected());
  EXPECT_NE(c.client->closeReason().find("no server address"), std::string::npos);

  // Instantiate outside a room is refused.
  EXPECT_EQ(c.client->Instantiate("Probe"), nullptr);
}

// A "server" that answers every packet with the same bytes, to see the client cope.
TEST(RoomService, ClientDropsAServerThatSendsGarbage) {
  // Both messages come from the real encoder, so the fault lies in the second Joined arriving at
  // all, not in its bytes.
  std::vector<std::uint8_t> twoJoined = EncodeMessage(Joined{1, {1}, {}});
  AppendMessage(twoJoined, Joined{1, {1}, {}});
  const std::vector<std::vector<std::uint8_t>> answers = {
      {0xFF, 0x00},        // unknown type
      {0x01, 0x00},        // Hello from a server
      {0x0D, 0x01, 0x05},  // Pong before Joined
      {0x02, 0x09, 0x01},  // Joined, length past the end
      twoJoined,
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    // A new hub, engine and client per answer keep one case's closed connection and log lines out
    // of the next.
    LoopbackHub hub("fake");
    auto listener = hub.Listen();
    Engine engine;
    GameObject& net = engine.CreateObject("Network");
    RoomClient& client = net.AddComponent<RoomClient>();
    client.SetAppSettings({"fake", "k", hub.address()});
    client.SetConnector(&hub);
    client.Connect("1");
    const std::vector<std::uint8_t>& reply = answers[i];
    for (int frame = 0; frame < 10; ++frame) {
      // The listener's clock moves 0.01 s a frame, in step with the engine's frame below.
      listener->Step(frame * 0.01);
      TransportEvent e;
      while (listener->Poll(e)) {
        if (e.kind == TransportEvent::Kind::Received) {
          // The client speaks first, with its Hello, so the reply reaches it while it is still
          // Joining.
          listener->Send(e.connection, Channel::Reliable, reply);
        }
      }
      engine.Frame(0.01f);
    }
    EXPECT_TRUE(client.disconnected());
    // The reason is checked as well, because a client that closed for some unrelated cause would
    // also report disconnected().
    EXPECT_NE(client.closeReason().find("bad"), std::string::npos) << client.closeReason();
    EXPECT_TRUE(engine.log().Contains(LogLevel::Error, "from the room server"));
  }
}

}  // namespace
}  // namespace arena::net
