#include "net/client/RealtimeView.h"

#include <gtest/gtest.h>

#include <functional>

#include "net/testing/RoomTestWorld.h"

namespace arena::net {
namespace {

using testing::CopyOf;
using testing::IdOf;
using testing::IntSync;
using testing::Player;
using testing::RoomTestWorld;

TEST(RealtimeView, RealtimeComponentsBringAViewOnlyWhenNoneIsAbove) {
  Engine e;
  GameObject& root = e.CreateObject("root");
  root.AddComponent<IntSync>();
  GameObject& child = e.CreateObject("child", &root);
  child.AddComponent<IntSync>();
  // The child has two realtime components and still gets no view, because the root's is found
  // above it.
  child.AddComponent<RealtimeTransform>();
  EXPECT_EQ(root.GetComponents<RealtimeView>().size(), 1u);
  EXPECT_TRUE(child.GetComponents<RealtimeView>().empty());
  EXPECT_EQ(child.GetComponent<IntSync>()->view(), root.GetComponent<RealtimeView>());
  // No room has configured the view, so both network questions answer no.
  EXPECT_FALSE(root.GetComponent<RealtimeView>()->isNetworked());
  EXPECT_FALSE(root.GetComponent<RealtimeView>()->isOwnedLocally());
}

TEST(RealtimeView, NestedViewsFoldIntoTheOuterOneAndOwnershipReachesThroughParents) {
  RoomTestWorld world;
  world.contentExtras = [](Engine& e) {
    e.RegisterTemplate("Rider", [](Engine& en) -> GameObject& {
      GameObject& o = en.CreateObject("Rider");
      o.AddComponent<IntSync>();
      GameObject& saddle = en.CreateObject("Saddle", &o);
      // A view of its own inside the template. Instantiate configures just the one on the root, so
      // this one stays without an id and folds into it.
      saddle.AddComponent<RealtimeView>();
      saddle.AddComponent<IntSync>();
      return o;
    });
  };
  Player& a = world.Join();
  Player& b = world.Join();
  GameObject* rider = a.client->Instantiate("Rider", {.ownedByClient = true});
  GameObject* mount = a.client->Instantiate("Probe", {});  // nobody owns it
  ASSERT_NE(rider, nullptr);
  RealtimeView& outer = *rider->GetComponent<RealtimeView>();
  RealtimeView& inner = *rider->FindChild("Saddle")->GetComponent<RealtimeView>();
  EXPECT_EQ(outer.modelCount(), 2u) << "the saddle's component is the rider's model 1";
  EXPECT_EQ(inner.networkedView(), &outer);
  EXPECT_TRUE(inner.isOwnedLocally());
  EXPECT_EQ(inner.objectID(), outer.objectID());

  // Set after Instantiate has already written the spawn message, so the 5 has to travel
  // separately, as a delta for key 1.
  rider->FindChild("Saddle")->GetComponent<IntSync>()->set(5);
  world.Pump(0.3);
  GameObject* copy = CopyOf(b, IdOf(*rider));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FindChild("Saddle")->GetComponent<IntSync>()->value(), 5);
  EXPECT_FALSE(copy->FindChild("Saddle")->GetComponent<RealtimeView>()->isOwnedLocally());

  // An unowned object put under an owned one is owned through its parent, not directly.
  RealtimeView& mountView = *mount->GetComponent<RealtimeView>();
  // The mount was spawned by itself and has its own id, so it does not fold into the rider. It
  // still answers for itself, with no owner, and only the walk up the parents finds one.
  mount->SetParent(rider);
  EXPECT_FALSE(mountView.isOwnedLocally());
  EXPECT_TRUE(mountView.isOwnedLocallyInHierarchy());
}

TEST(RealtimeView, SceneViewsAreNamedByPathOrByContent) {
  RoomTestWorld world;
  // Set before the joins, because scene views are looked for at the moment a client joins.
  world.sceneExtras = [](Engine& e) {
    // Two siblings of one name get different paths; a view given an id keeps it.
    GameObject& gates = e.CreateObject("Gates");
    e.CreateObject("Gate", &gates).AddComponent<IntSync>();
    e.CreateObject("Gate", &gates).AddComponent<IntSync>();
    GameObject& clock = e.CreateObject("Clock");
    clock.AddComponent<RealtimeView>().sceneViewId = 7;
    clock.AddComponent<IntSync>();
  };
  Player& a = world.Join();
  Player& b = world.Join();
  auto gates = [](Player& p) { return p.engine->Find("Gates")->children(); };
  ObjectId first = gates(a)[0]->GetComponent<RealtimeView>()->objectID();
  ObjectId second = gates(a)[1]->GetComponent<RealtimeView>()->objectID();
  EXPECT_NE(first, second);
  EXPECT_EQ(first, DerivedSceneObjectId("SampleScene", "Gates/Gate"));
  // The first of two siblings with one name keeps the plain path, and the second gets a number
  // after it.
  EXPECT_EQ(second, DerivedSceneObjectId("SampleScene", "Gates/Gate#1"));
  EXPECT_EQ(gates(b)[1]->GetComponent<RealtimeView>()->objectID(), second);
  EXPECT_EQ(a.engine->Find("Clock")->GetComponent<RealtimeView>()->objectID(),
            GivenSceneObjectId(7));

  // Only the second gate is changed, so the 0 expected of the first on b shows that the two ids
  // are kept apart.
  gates(a)[1]->GetComponent<IntSync>()->set(3);
  world.Pump(0.2);
  EXPECT_EQ(gates(b)[1]->GetComponent<IntSync>()->value(), 3);
  EXPECT_EQ(gates(b)[0]->GetComponent<IntSync>()->value(), 0);

  // A view that turns up after the join, with an id, starts from what the room holds for it.
  auto addLate = [](Player& p) {
    // Without the scope the creation hook could run while sceneViewId is still 0, and OnCreate
    // ignores such a view.
    Engine::BuildScope scope(*p.engine);  // fields first, then creation hooks, as a builder does
    GameObject& late = p.engine->CreateObject("Late");
    late.AddComponent<RealtimeView>().sceneViewId = 9;
    return &late.AddComponent<IntSync>();
  };
  IntSync* lateA = addLate(a);
  // A late view is only put on a list by its hook; a frame has to pass before it is adopted and
  // has a model.
  world.Pump(0.1);
  ASSERT_NE(lateA->model(), nullptr);
  lateA->set(11);
  world.Pump(0.3);
  // Added on b only after the 11 was sent, so no later change from a can explain the value read
  // here.
  IntSync* lateB = addLate(b);
  world.Pump(0.1);
  EXPECT_EQ(lateB->value(), 11) << "b kept the room's data for the view it did not have yet";
  EXPECT_FALSE(lateB->assignments.at(0).fresh);

  // A second view claiming the same id stays off the network, and says so.
  GameObject* twin = nullptr;
  {
    // The inner block closes the scope before the pump, so the twin's hook has run and the next
    // frame tries to adopt it. The clock took id 7 at the join.
    Engine::BuildScope scope(*a.engine);
    twin = &a.engine->CreateObject("Twin");
    twin->AddComponent<RealtimeView>().sceneViewId = 7;
  }
  world.Pump(0.1);
  EXPECT_FALSE(twin->GetComponent<RealtimeView>()->isNetworked());
  EXPECT_TRUE(a.engine->log().Contains(LogLevel::Error, "have the same id"));
}

// The answer is asked before every change, so one kept from before the change would show. Each
// change is to one thing the answer reads: the hierarchy, an owner, whether a view above is
// configured, a view above that belongs to another room, or the room's client id.
TEST(RealtimeView, TheOwnershipAnswerFollowsEachChangeItDependsOn) {
  RoomTestWorld world;
  Player& a = world.Join();
  world.Join();
  Engine& e = *a.engine;
  GameObject* asked = a.client->Instantiate("Probe", {});
  GameObject* owned = a.client->Instantiate("Probe", {.ownedByClient = true});
  GameObject* unowned = a.client->Instantiate("Probe", {});
  ASSERT_TRUE(asked && owned && unowned);
  RealtimeView& view = *asked->GetComponent<RealtimeView>();
  RealtimeView& unownedView = *unowned->GetComponent<RealtimeView>();
  // A second room client in the same engine, in another room, with an object it owns.
  RoomClient& other = e.CreateObject("OtherNetwork").AddComponent<RoomClient>();
  other.SetAppSettings({"test", world.appKey, world.hub().address()});
  other.SetConnector(&world.hub());
  other.Connect("41");
  ASSERT_TRUE(world.PumpUntil([&] { return other.connected(); }));
  GameObject* elsewhere = other.Instantiate("Probe", {.ownedByClient = true});
  ASSERT_NE(elsewhere, nullptr);
  RealtimeView& elsewhereView = *elsewhere->GetComponent<RealtimeView>();
  // A view no room client has configured (made after both joins, which take up the scene's
  // views), and that neither knows of once one configures it.
  GameObject& local = e.CreateObject("Local");
  RealtimeView& localView = local.AddComponent<RealtimeView>();
  const ObjectId kLocalId = GivenSceneObjectId(99);
  const ClientId me = a.client->clientID();
  auto pumped = [&](std::function<void()> request) {
    return [&world, request] {
      request();
      world.Pump(0.2);
    };
  };

  struct Case {
    const char* change;
    std::function<void()> make;
    const RealtimeView& asked;
    bool owned;
  };
  const Case cases[] = {
      {"nothing yet", [] {}, view, false},
      {"put under an owned view", [&] { asked->SetParent(owned); }, view, true},
      {"taken out again", [&] { asked->SetParent(nullptr); }, view, false},
      {"this client takes it over", pumped([&] { view.RequestOwnership(); }), view, true},
      {"and gives it up", pumped([&] { view.ClearOwnership(); }), view, false},
      {"put under a view nobody owns", [&] { asked->SetParent(unowned); }, view, false},
      {"this client takes the view above over", pumped([&] { unownedView.RequestOwnership(); }),
       view, true},
      {"and gives it up", pumped([&] { unownedView.ClearOwnership(); }), view, false},
      {"put under a view of the other room's client", [&] { asked->SetParent(elsewhere); }, view,
       true},
      {"which gives it up there", pumped([&] { elsewhereView.ClearOwnership(); }), view, false},
      {"and takes it back", pumped([&] { elsewhereView.RequestOwnership(); }), view, true},
      {"put under a view in no room", [&] { asked->SetParent(&local); }, view, false},
      {"which the other room's client configures as its own",
       [&] { localView.Configure(other, kLocalId, other.clientID(), 0); }, view, true},
      {"which this room's client configures with no owner",
       [&] { localView.Configure(*a.client, kLocalId, kNoClient, 0); }, view, false},
      {"and again as this client's", [&] { localView.Configure(*a.client, kLocalId, me, 0); }, view,
       true},
      {"and the other room's client again with no owner",
       [&] { localView.Configure(other, kLocalId, kNoClient, 0); }, view, false},
      {"and this room's client as this client's again",
       [&] { localView.Configure(*a.client, kLocalId, me, 0); }, view, true},
      {"this client's id goes with its session",
       [&] {
         a.client->Disconnect();
         a.client->Connect("40");
       },
       localView, false},
  };
  for (const Case& c : cases) {
    c.asked.isOwnedLocallyInHierarchy();
    c.make();
    EXPECT_EQ(c.asked.isOwnedLocallyInHierarchy(), c.owned) << c.change;
  }
}

}  // namespace
}  // namespace arena::net
