// Three players in one loopback room share one networked object whose DebugScript has each of
// its properties bound through the sync component of that property's type.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/testing/RoomTestWorld.h"
#include "property_sync/BoolValuePropertyBinder.h"
#include "property_sync/ColorValuePropertyBinder.h"
#include "property_sync/ConnectFloatToFloatPropertyBinder.h"
#include "property_sync/DebugScript.h"
#include "property_sync/IntValuePropertyBinder.h"
#include "property_sync/RealtimeBoolSync.h"
#include "property_sync/RealtimeColorSync.h"
#include "property_sync/RealtimeFloatSync.h"
#include "property_sync/RealtimeIntSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/RealtimeVector3Sync.h"
#include "property_sync/StringValuePropertyBinder.h"
#include "property_sync/Vector3ValuePropertyBinder.h"

namespace arena {
namespace {

using net::testing::CopyOf;
using net::testing::IdOf;
using net::testing::Player;
using net::testing::RoomTestWorld;

// Checks that a value written to a DebugScript property on one player's copy of a shared object
// reaches the copies of the other players, for six property types. RegisterTemplate ties each
// property to a sync component, and the fixture joins players to one loopback room, lets the first
// spawn the object and keeps its id so that each player's own copy can be found. Tests write plain
// script fields and then pump the world, which is what carries the change. Each test ends by
// checking that no engine logged an error or an exception.
constexpr const char* kTemplate = "DebugProps";

// The property is chosen by its name as text, so renaming a DebugScript field is not caught by the
// compiler here.
template <class Binder>
std::shared_ptr<Binder> BindTo(DebugScript& script, const char* property) {
  auto binder = std::make_shared<Binder>();
  binder->Target = &script;
  binder->PropertyName = property;
  return binder;
}

// The factory runs in whichever engine builds a copy, so each copy gets a script and binders of
// its own, and each engine needs its own registration.
void RegisterTemplate(Engine& engine) {
  engine.RegisterTemplate(kTemplate, [](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject(kTemplate);
    o.AddComponent<net::RealtimeView>();
    // Comes before the sync components, because each binder below is given this script's address.
    DebugScript& d = o.AddComponent<DebugScript>();
    o.AddComponent<RealtimeBoolSync>().PropertyBinders(
        {{BindTo<BoolValuePropertyBinder>(d, "booleanProperty")}});
    o.AddComponent<RealtimeColorSync>().PropertyBinders(
        {{BindTo<ColorValuePropertyBinder>(d, "colorProperty")}});
    o.AddComponent<RealtimeFloatSync>().FloatPropertyBinders(
        {{BindTo<ConnectFloatToFloatPropertyBinder>(d, "floatProperty")}});
    o.AddComponent<RealtimeIntSync>().IntPropertyBinders(
        {{BindTo<IntValuePropertyBinder>(d, "intProperty")}});
    o.AddComponent<RealtimeStringSync>().PropertyBinders(
        {{BindTo<StringValuePropertyBinder>(d, "stringProperty")}});
    o.AddComponent<RealtimeVector3Sync>().Vector3PropertyBinders(
        {{BindTo<Vector3ValuePropertyBinder>(d, "vector3Property")}});
    return o;
  });
}

class PropertySyncScenario : public ::testing::Test {
 protected:
  RoomTestWorld world;
  std::vector<Player*> players;
  // Set by Spawn; until then it is 0 and Script has no copy to look up.
  net::ObjectId object = 0;

  // The template is known before the join, so a late joiner can build what the room holds.
  Player& JoinPlayer() {
    Player& p = world.AddPlayer();
    RegisterTemplate(*p.engine);
    p.client->Connect("40");
    EXPECT_TRUE(world.PumpUntil([&] { return p.client->connected(); }));
    players.push_back(&p);
    return p;
  }

  // The first player spawns the shared object; waits until every player has its copy.
  void Spawn() {
    GameObject* o = players[0]->client->Instantiate(kTemplate, {.ownedByClient = true});
    ASSERT_NE(o, nullptr);
    // The pointer belongs to the first player's engine only; the id finds the matching copy in any
    // engine.
    object = IdOf(*o);
    ASSERT_TRUE(world.PumpUntil([&] {
      for (Player* p : players) {
        if (CopyOf(*p, object) == nullptr) return false;
      }
      return true;
    }));
  }

  // Three players in the room, each with a copy of the shared object; optionally a slow room.
  void ThreePlayersShareTheObject(double latency = 0) {
    for (int i = 0; i < 3; ++i) JoinPlayer();
    Spawn();
    net::LinkConditions link;
    link.latency = latency;
    // Set only after everyone has a copy, so the joins and the spawn run before the latency
    // applies and only the test's own writes meet it.
    world.listener().SetConditions(link);
  }

  // Dereferences the copy without a check, so call it only once the player is known to have one.
  DebugScript& Script(Player& p) { return *CopyOf(p, object)->GetComponent<DebugScript>(); }

  // Pumps until `same` holds for every player's copy; false after a second of game time.
  bool PumpUntilAll(const std::function<bool(const DebugScript&)>& same) {
    // The copies are all checked between the same two steps, so a value that has reached some
    // players but not others does not count.
    return world.PumpUntil(
        [&] {
          for (Player* p : players) {
            if (!same(Script(*p))) return false;
          }
          return true;
        },
        1.0);
  }

  std::size_t Errors() const {
    std::size_t n = 0;
    for (Player* p : players) {
      n += p->engine->log().Count(LogLevel::Error) + p->engine->log().Count(LogLevel::Exception);
    }
    return n;
  }
};

TEST_F(PropertySyncScenario, AChangeOnAnyPlayerReachesTheOtherTwo) {
  ThreePlayersShareTheObject();

  struct Row {
    const char* what;
    std::size_t writer;  // not only the owner: the sync components check no ownership
    std::function<void(DebugScript&)> write;
    std::function<bool(const DebugScript&)> arrived;
  };
  const std::vector<Row> rows = {
      {"float", 1, [](DebugScript& d) { d.floatProperty = 2.5f; },
       [](const DebugScript& d) { return d.floatProperty == 2.5f; }},
      {"int", 2, [](DebugScript& d) { d.intProperty = -7; },
       [](const DebugScript& d) { return d.intProperty == -7; }},
      {"text", 0, [](DebugScript& d) { d.stringProperty = "Red wins"; },
       [](const DebugScript& d) { return d.stringProperty == Text("Red wins"); }},
      {"bool", 1, [](DebugScript& d) { d.booleanProperty = true; },
       [](const DebugScript& d) { return d.booleanProperty; }},
      {"colour", 2, [](DebugScript& d) { d.colorProperty = Color(0.2f, 0.4f, 0.6f, 1); },
       [](const DebugScript& d) { return d.colorProperty == Color(0.2f, 0.4f, 0.6f, 1); }},
      {"vector", 0, [](DebugScript& d) { d.vector3Property = Vector3(1, 2, 3); },
       [](const DebugScript& d) { return d.vector3Property == Vector3(1, 2, 3); }},
  };
  // The rows share one object without a reset. Each writes a different property, so no row can
  // pass on what an earlier one left behind.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.write(Script(*players[row.writer]));
    // Measured in the world's own time, not the wall clock. A change that takes 0.5 s passes the
    // one-second wait but fails the 0.2 s limit, which tells a slow change from a lost one.
    double start = world.now();
    EXPECT_TRUE(PumpUntilAll(row.arrived));
    EXPECT_LT(world.now() - start, 0.2) << "within a few frames on the loopback";
  }
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(PropertySyncScenario, PlayersWritingAtOnceEndOnOneValueEverywhere) {
  // The latency keeps the writes of a round truly concurrent: no world step runs between them, so
  // no writer has seen another's value.
  ThreePlayersShareTheObject(0.05);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Which writer wins is left open: round 2 may end on 102 or 202. The numbers change with the
    // round, so a value left over from round 1, such as 201, fails.
    Script(*players[0]).intProperty = 100 + round;
    Script(*players[1]).intProperty = 200 + round;
    Script(*players[2]).stringProperty = "third " + std::to_string(round);
    Script(*players[0]).stringProperty = "first " + std::to_string(round);
    // Runs a fixed second instead of stopping at the first agreement, so a value that is still
    // going back and forth has time to show.
    world.Pump(1.0);

    const DebugScript& reference = Script(*players[0]);
    EXPECT_TRUE(reference.intProperty == 100 + round || reference.intProperty == 200 + round)
        << reference.intProperty;
    for (Player* p : players) {
      EXPECT_EQ(Script(*p).intProperty, reference.intProperty);
      EXPECT_EQ(Script(*p).stringProperty, reference.stringProperty);
      // The model is what the component shares and the property is what the script shows; they are
      // compared separately, since players could agree on one and not the other.
      auto& sync = *CopyOf(*p, object)->GetComponent<RealtimeIntSync>();
      EXPECT_EQ(sync.model()->intProperty(), reference.intProperty) << "model and property agree";
    }
  }
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(PropertySyncScenario, ALateJoinerStartsFromTheRoomAndTakesPartAtOnce) {
  JoinPlayer();
  JoinPlayer();
  Spawn();
  Script(*players[1]).intProperty = 4;
  Script(*players[0]).vector3Property = Vector3(0, 9, 0);
  ASSERT_TRUE(PumpUntilAll([](const DebugScript& d) { return d.intProperty == 4; }));
  // The wait above watches only the int. This gives the vector, written by a different player,
  // time to reach the room before the newcomer joins.
  world.Pump(0.2);

  Player& late = JoinPlayer();
  ASSERT_TRUE(world.PumpUntil([&] { return CopyOf(late, object) != nullptr; }));
  EXPECT_EQ(Script(late).intProperty, 4) << "the room's value, not the template's 0";
  EXPECT_EQ(Script(late).vector3Property, Vector3(0, 9, 0));

  Script(late).floatProperty = 6.5f;
  EXPECT_TRUE(PumpUntilAll([](const DebugScript& d) { return d.floatProperty == 6.5f; }));
  // The newcomer's first write must not carry its other properties along: an int still at the
  // template's value would replace the 4 here.
  EXPECT_TRUE(PumpUntilAll([](const DebugScript& d) { return d.intProperty == 4; }));
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(PropertySyncScenario, ClearingATextToNullNeitherRepeatsNorUndoesOtherPlayersTexts) {
  ThreePlayersShareTheObject(0.05);
  // Held across all the rounds, so the shared object has to stay alive for the whole test.
  const RealtimeStringModel& clearer =
      *CopyOf(*players[1], object)->GetComponent<RealtimeStringSync>()->model();

  // Null travels as "", so the other players see "" while the clearer keeps its null.
  for (int offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    Script(*players[1]).stringProperty = "x";
    // Makes sure the clear is a real change on every copy, and that no text from the round before
    // is still on its way.
    ASSERT_TRUE(PumpUntilAll([](const DebugScript& d) { return d.stringProperty == Text("x"); }));
    Script(*players[1]).stringProperty = std::nullopt;
    world.Pump(0.5);
    // Half a second is ten times the link latency of 0.05, so a single send is long acknowledged.
    // A component that took the returning "" for a difference from its own null would still have
    // something in flight or pending.
    EXPECT_EQ(clearer.cache().inFlightCount(), 0u) << "sent once, not after every echo";
    EXPECT_FALSE(clearer.cache().pending().stringPropertySet);
    EXPECT_EQ(Script(*players[0]).stringProperty, Text(""));
    EXPECT_EQ(Script(*players[1]).stringProperty, std::nullopt);

    // Another player's text, at a different moment each round, is not undone by the clearer.
    for (int i = 0; i < offset; ++i) world.Step();
    // Round 0 writes straight after the half second and round 7 seven steps later, so a clearer
    // that kept resending would be met at different points of its cycle.
    const Text later = "later " + std::to_string(offset);
    Script(*players[2]).stringProperty = later;
    world.Pump(1.0);
    // Includes the clearer, whose own null has to give way to the new text.
    for (Player* p : players) EXPECT_EQ(Script(*p).stringProperty, later);
  }
  EXPECT_EQ(Errors(), 0u);
}

}  // namespace
}  // namespace arena
