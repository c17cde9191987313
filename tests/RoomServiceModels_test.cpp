// The room service carrying the game's own property models between several players.

#include <gtest/gtest.h>

#include "net/testing/RoomTestWorld.h"
#include "property_sync/RealtimeIntModel.h"
#include "property_sync/RealtimeStringModel.h"

namespace arena {
namespace {

using net::testing::Player;
using net::testing::RoomTestWorld;

// Counts the change events its model raises, and what the model looked like when assigned.
template <class Model>
class EventCounter final : public net::RealtimeComponent<Model> {
 public:
  int events = 0;
  std::vector<bool> assignedFresh;

 protected:
  void OnRealtimeModelReplaced(Model* previous, Model* current) override {
    if (previous != nullptr) Subscription(*previous).RemoveHandler(this);
    if (current == nullptr) return;
    assignedFresh.push_back(current->fresh());
    Subscription(*current).AddHandler(this, [this](Model&, const auto&) { ++events; });
  }

 private:
  static auto& Subscription(RealtimeIntModel& m) { return m.intPropertyDidChange; }
  static auto& Subscription(RealtimeStringModel& m) { return m.stringPropertyDidChange; }
};

using IntCounter = EventCounter<RealtimeIntModel>;
using NameCounter = EventCounter<RealtimeStringModel>;

class RoomServiceModels : public ::testing::Test {
 protected:
  RoomServiceModels() {
    world.sceneExtras = [](Engine& e) {
      GameObject& lobby = e.CreateObject("Countdown");
      lobby.AddComponent<IntCounter>();
    };
    world.contentExtras = [](Engine& e) {
      e.RegisterTemplate("Avatar", [](Engine& en) -> GameObject& {
        GameObject& o = en.CreateObject("Avatar");
        o.AddComponent<NameCounter>();
        o.AddComponent<net::RealtimeTransform>();
        return o;
      });
    };
  }
  static IntCounter& Countdown(Player& p) {
    return *p.engine->Find("Countdown")->GetComponent<IntCounter>();
  }
  RoomTestWorld world;
};

TEST_F(RoomServiceModels, SharedCountdownConvergesAndEchoesEndEveryOverride) {
  net::LinkConditions slow;
  slow.latency = 0.05;
  slow.loss = 0.3;  // of every datagram, either channel: the frame link resends
  world.hub().SetClientConditions(slow);
  world.listener().SetConditions(slow);
  Player& a = world.Join();
  Player& b = world.Join();
  Player& c = world.Join();
  Player* all[] = {&a, &b, &c};
  ASSERT_TRUE(world.PumpUntil([&] {
    for (Player* p : all) {
      if (Countdown(*p).model() == nullptr) return false;
    }
    return true;
  }));

  // All three tick the countdown in the same frame, as every peer of the lobby does.
  for (int tick = 40; tick > 35; --tick) {
    for (Player* p : all) Countdown(*p).model()->intProperty(tick);
    world.Pump(1.0);
  }
  for (Player* p : all) Countdown(*p).model()->intProperty(p == &b ? 20 : 30);
  // Lost datagrams are sent again, so agreement comes, though not at a fixed time.
  world.PumpUntil(
      [&] {
        for (Player* p : all) {
          if (p->client->dispatcher().registrationCount() != 0) return false;
          if (Countdown(*p).model()->intProperty() != Countdown(a).model()->intProperty())
            return false;
        }
        return true;
      },
      20);
  int agreed = Countdown(a).model()->intProperty();
  for (Player* p : all) {
    EXPECT_EQ(Countdown(*p).model()->intProperty(), agreed);
    EXPECT_EQ(p->client->dispatcher().registrationCount(), 0u) << "every update was echoed";
    EXPECT_FALSE(Countdown(*p).model()->cache().pending().intPropertySet);
  }
  EXPECT_TRUE(agreed == 20 || agreed == 30);

  // A late joiner starts from the room's value: its model is not fresh, and it raised nothing.
  Player& d = world.Join();
  EXPECT_EQ(Countdown(d).assignedFresh, (std::vector<bool>{false}));
  EXPECT_EQ(Countdown(d).model()->intProperty(), agreed);
  EXPECT_EQ(Countdown(d).events, 0);
}

TEST_F(RoomServiceModels, SpawnedAvatarCarriesItsNameToEveryone) {
  Player& a = world.Join();
  Player& b = world.Join();
  GameObject* avatar =
      a.client->Instantiate("Avatar", {.ownedByClient = true, .preventOwnershipTakeover = true});
  ASSERT_NE(avatar, nullptr);
  NameCounter& mine = *avatar->GetComponent<NameCounter>();
  EXPECT_EQ(mine.assignedFresh, (std::vector<bool>{true}));
  mine.model()->stringProperty("Ayu");
  world.Pump(0.3);
  GameObject* copy = net::testing::CopyOf(b, net::testing::IdOf(*avatar));
  ASSERT_NE(copy, nullptr);
  NameCounter& theirs = *copy->GetComponent<NameCounter>();
  EXPECT_EQ(theirs.model()->stringProperty(), Text("Ayu"));
  EXPECT_EQ(theirs.assignedFresh, (std::vector<bool>{false}));
  EXPECT_EQ(theirs.events, 1) << "the spawn carried the empty name, the delta the new one";
  EXPECT_EQ(mine.events, 1) << "the local write; its echo changes nothing visible";
}

}  // namespace
}  // namespace arena
