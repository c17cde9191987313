/*
 * Exercises views from three sides: when one is added by itself, how a nested one folds into the
 * outer one, and how scene views get ids. The first test uses a bare engine, the others two joined
 * players, where a change made on one is pumped through and read on the other.
 */
#include "net/client/RealtimeView.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace arena::net
