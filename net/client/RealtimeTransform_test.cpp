#include "net/client/RealtimeTransform.h"

#include <gtest/gtest.h>

#include <vector>

#include "net/testing/RoomTestWorld.h"

namespace arena::net {
namespace {

using testing::CopyOf;
using testing::IdOf;
using testing::Player;
using testing::RoomTestWorld;

// Two players; the first spawns a probe it owns, and the second's copy of it follows.
class RealtimeTransformCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    world.Pump(0.3);
    copy = CopyOf(b, IdOf(*probe));
    ASSERT_NE(copy, nullptr);
  }

  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  GameObject* probe = a.client->Instantiate("Probe", {.ownedByClient = true});
  GameObject* copy = nullptr;
};

TEST(RealtimeTransform, CopiesEaseTowardsSmallMovesAndJumpFarOnes) {
  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  GameObject* probe = a.client->Instantiate("Probe", {.ownedByClient = true});
  GameObject* body = probe->FindChild("Body");
  world.Pump(0.3);
  GameObject* copy = CopyOf(b, IdOf(*probe));
  ASSERT_NE(copy, nullptr);

  probe->transform().SetPosition({2, 0, 0});
  body->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  // One send interval and a frame to read it: on its way, not there yet.
  world.Pump(0.1);
  float x = copy->transform().position().x;
  EXPECT_GT(x, 0.1f);
  EXPECT_LT(x, 1.99f);
  world.Pump(1.0);
  EXPECT_NEAR(copy->transform().position().x, 2, 1e-3);
  EXPECT_LT(Quaternion::Angle(copy->FindChild("Body")->transform().localRotation(),
                              Quaternion::Euler(0, 90, 0)),
            0.1f)
      << "the child transform is synced under its own key";

  probe->transform().SetPosition({0, 0, 100});  // past snapDistance
  world.Pump(0.1);
  EXPECT_EQ(copy->transform().position(), (Vector3{0, 0, 100}));
}

// A copy at rest stops easing; whatever moves it or its target afterwards must start it again.
TEST(RealtimeTransform, ACopyAtRestFollowsAgainWhenItOrItsTargetMoves) {
  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  GameObject* probe = a.client->Instantiate("Probe", {.ownedByClient = true});
  probe->transform().SetPosition({1, 0, 0});
  world.Pump(2.0);
  GameObject* copy = CopyOf(b, IdOf(*probe));
  ASSERT_NE(copy, nullptr);
  ASSERT_NEAR(copy->transform().position().x, 1, 1e-4);

  copy->transform().SetPosition({3, 0, 1});  // game code on b pushes the copy
  world.Pump(1.0);
  EXPECT_NEAR(copy->transform().position().x, 1, 1e-3) << "eased back from a local move";
  EXPECT_NEAR(copy->transform().position().z, 0, 1e-3);

  copy->transform().SetLocalRotation(Quaternion::Euler(0, 45, 0));
  world.Pump(1.0);
  EXPECT_LT(Quaternion::Angle(copy->transform().localRotation(), Quaternion::Identity()), 0.1f)
      << "eased back from a local turn";

  probe->transform().SetPosition({-2, 0, 0});
  world.Pump(1.0);
  EXPECT_NEAR(copy->transform().position().x, -2, 1e-3) << "a new pose from the owner";
}

// A copy that moves without turning has its rotation at rest while its position eases: the
// owner turning, game code turning the copy, or a new smoothing must each move it again.
TEST_F(RealtimeTransformCopy, ACopyMovingWithoutTurningTurnsAgainWhenAnythingOfItsTurnChanges) {
  float x = 0;
  auto move = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / RoomTestWorld::kDt + 0.5); ++i) {
      x += 0.05f;
      probe->transform().SetPosition({x, 0, 0});
      world.Step();
    }
  };
  auto turnToGo = [&] {
    return Quaternion::Angle(copy->transform().localRotation(), probe->transform().localRotation());
  };
  move(1.0);
  ASSERT_EQ(copy->transform().localRotation(), Quaternion::Identity());

  probe->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  move(2.0);
  EXPECT_LT(turnToGo(), 0.1f) << "the owner turned";

  copy->transform().SetLocalRotation(Quaternion::Euler(0, -45, 0));
  move(1.0);
  EXPECT_LT(turnToGo(), 0.1f) << "game code on b turned the copy";

  // Hardly any smoothing: the copy stays where it is, turned or not.
  auto& follower = *copy->GetComponent<RealtimeTransform>();
  follower.smoothing = 1e-6f;
  probe->transform().SetLocalRotation(Quaternion::Euler(0, 180, 0));
  move(0.5);
  EXPECT_GT(turnToGo(), 89.0f);
  follower.smoothing = 15;
  move(2.0);
  EXPECT_LT(turnToGo(), 0.1f) << "the copy's smoothing came back";

  // With no smoothing a copy takes each pose as it comes; easing, it would still be far off.
  probe->transform().SetLocalRotation(Quaternion::Euler(0, 270, 0));
  follower.smoothing = 0;
  world.Pump(0.1);
  EXPECT_LT(turnToGo(), 0.01f) << "the copy's smoothing went";
  EXPECT_NEAR(copy->transform().position().x, x, 1e-4);
}

// The share of the gap closed follows each frame's length: one long frame on the copy's side
// closes nearly all of it, where a frame of the usual length closes about a fifth.
TEST_F(RealtimeTransformCopy, ALongFrameClosesNearlyAllOfTheGap) {
  probe->transform().SetPosition({2, 0, 0});
  world.Pump(0.1);
  const float gap = 2 - copy->transform().position().x;
  ASSERT_GT(gap, 0.1f);
  b.engine->Frame(0.5f);
  EXPECT_LT(2 - copy->transform().position().x, gap * 0.01f);
}

// A copy held still (next to no smoothing) is at rest away from its target; a snap distance
// lowered below the gap makes it jump there at once.
TEST_F(RealtimeTransformCopy, ACopyHeldStillJumpsWhenItsSnapDistanceFallsBelowTheGap) {
  auto& follower = *copy->GetComponent<RealtimeTransform>();
  follower.smoothing = 1e-6f;
  probe->transform().SetPosition({3, 0, 0});
  world.Pump(0.5);
  ASSERT_LT(copy->transform().position().x, 0.01f);
  follower.snapDistance = 1;
  world.Step();
  EXPECT_EQ(copy->transform().position(), (Vector3{3, 0, 0}));
}

TEST(RealtimeTransform, PosesOfOneSendThatFillSeveralPacketsAllArrive) {
  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  std::vector<GameObject*> probes;
  for (int i = 0; i < 40; ++i) {  // two transforms each: about three packets' worth a send
    probes.push_back(a.client->Instantiate("Probe", {.ownedByClient = true}));
  }
  world.Pump(0.3);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    probes[i]->transform().SetPosition({static_cast<float>(i), 0, 0});
    probes[i]->FindChild("Body")->transform().SetLocalPosition({0, static_cast<float>(i), 0});
  }
  world.Pump(1.0);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    GameObject* copy = CopyOf(b, IdOf(*probes[i]));
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->transform().position().x, static_cast<float>(i), 1e-3) << i;
    EXPECT_NEAR(copy->FindChild("Body")->transform().localPosition().y, static_cast<float>(i), 1e-3)
        << i;
  }
}

TEST_F(RealtimeTransformCopy, OwnerSendsAtItsRateAndNonOwnersNever) {
  EXPECT_TRUE(probe->GetComponent<RealtimeTransform>()->isOwnedLocally());
  EXPECT_FALSE(copy->GetComponent<RealtimeTransform>()->isOwnedLocally());

  std::uint64_t before = world.hub().packetsSent();
  for (int i = 0; i < 60; ++i) {  // one second of steady movement by a, and b's copy pushed too
    probe->transform().SetPosition({static_cast<float>(i) * 0.01f, 0, 0});
    copy->transform().SetPosition({-5, 0, 0});
    world.Step();
  }
  // About 20 pose packets from a to the server and 20 on to b, and pings; nothing from b's copy.
  std::uint64_t sent = world.hub().packetsSent() - before;
  EXPECT_GE(sent, 38u);
  EXPECT_LE(sent, 50u);
  EXPECT_FALSE(world.serverLog.Contains(LogLevel::Info, "does not own"));
}

// A transform answers for the view above it now: one added, reparented under or destroyed
// between two questions changes the answer at once.
TEST(RealtimeTransform, OwnershipFollowsTheViewAboveItThroughMovesAndDestruction) {
  RoomTestWorld world;
  Player& a = world.Join();
  Player& b = world.Join();
  GameObject* mine = a.client->Instantiate("Probe", {.ownedByClient = true});
  GameObject* theirs = b.client->Instantiate("Probe", {.ownedByClient = true});
  world.Pump(0.3);
  GameObject* theirsHere = CopyOf(a, IdOf(*theirs));
  ASSERT_NE(theirsHere, nullptr);

  GameObject& holder = a.engine->CreateObject("Holder", mine);
  GameObject& part = a.engine->CreateObject("Part", &holder);
  auto& t = part.AddComponent<RealtimeTransform>();
  EXPECT_TRUE(t.isOwnedLocally());
  holder.SetParent(theirsHere);
  EXPECT_FALSE(t.isOwnedLocally()) << "under the other player's view now";
  EXPECT_EQ(t.ownerID(), theirsHere->GetComponent<RealtimeView>()->ownerID());
  holder.SetParent(mine);
  EXPECT_TRUE(t.isOwnedLocally());
  holder.SetParent(theirsHere);
  auto* theirView = theirsHere->GetComponent<RealtimeView>();
  a.engine->Destroy(*theirView);
  EXPECT_EQ(t.view(), nullptr) << "the view marked for destruction no longer counts";
  EXPECT_EQ(t.ownerID(), kNoClient);
  a.engine->Frame(0);
  EXPECT_EQ(t.view(), nullptr);
  EXPECT_FALSE(t.isOwnedLocally());
}

}  // namespace
}  // namespace arena::net
