/*
 * Drives an avatar's animation sync through a simulated room: a test sets input or preferences on
 * the owner's engine, advances the world, then reads the owner's avatar or the copy that a second
 * player holds. Input goes in before the step that should read it, and anything that has to cross
 * the network is awaited instead of counted in steps. The last test does without the room and runs
 * a bare engine, so that plays per frame can be counted exactly.
 */
#include "room/AnimSync.h"

#include <gtest/gtest.h>

#include <set>

#include "room/ButtonAnimation.h"
#include "room/NameScript.h"
#include "room/RoomTestRig.h"

namespace arena {
namespace {

using room_testing::AvatarRoom;
using room_testing::CopyOf;
using room_testing::IdOf;
using room_testing::Player;

class AvatarSyncTest : public ::testing::Test {
 protected:
  void SetUp() override { avatar = &room.JoinWithAvatar(owner); }
  AnimSync& sync() { return *avatar->GetComponent<AnimSync>(); }
  Input& input() { return owner->engine->input(); }
  PrefStore& prefs() { return *&owner->engine->prefs(); }
  // `other` is assigned before the pumping because the condition looks the copy up in that
  // player's world. The result is the second player's object for the same avatar id, not the
  // owner's own object.
  GameObject& CopyOnNewPlayer(Player*& other) {
    other = &room.world.Join();
    room.world.PumpUntil([&] { return CopyOf(*other, IdOf(*avatar)) != nullptr; });
    return *CopyOf(*other, IdOf(*avatar));
  }
  // `hero` has to be the index of an existing model, since each lookup is dereferenced at once.
  Animator& ModelAnimator(GameObject& a, int hero) {
    return *a.FindChild("Character")
                ->FindChild("Hero" + std::to_string(hero))
                ->GetComponent<Animator>();
  }

  AvatarRoom room;
  Player* owner = nullptr;
  GameObject* avatar = nullptr;
};

TEST_F(AvatarSyncTest, LocomotionFollowsTheJoystickAndReachesEveryCopy) {
  Player* other = nullptr;
  GameObject& copy = CopyOnNewPlayer(other);
  room.world.Step();
  EXPECT_EQ(sync().anim, "Idle");
  EXPECT_EQ(prefs().GetInt("jalan"), 0);
  input().SetAxis("Vertical", 1);
  room.world.Step();  // the smoothed axis leaves 0 after its first frame
  room.world.Step();
  EXPECT_EQ(sync().anim, "Walk");
  EXPECT_EQ(prefs().GetInt("jalan"), 1);
  // The state has to travel to the other player, so its arrival is awaited. The extra step
  // afterwards gives the copy a frame in which to play the new state on its animators.
  ASSERT_TRUE(room.world.PumpUntil([&] { return copy.GetComponent<AnimSync>()->anim == "Walk"; }));
  room.world.Step();
  // Two models are checked, so a play that reached just one of them would fail.
  for (int hero : {0, 5}) EXPECT_EQ(ModelAnimator(copy, hero).currentState(), "Walk");
  // The copy decides nothing itself: its player's joystick does not move it.
  other->engine->input().SetAxis("Vertical", 0);
  // The owner lets go here, and the copy must follow the owner back to "Idle".
  input().SetAxis("Vertical", 0);
  ASSERT_TRUE(room.world.PumpUntil([&] { return copy.GetComponent<AnimSync>()->anim == "Idle"; }));
  other->engine->input().SetAxis("Horizontal", 1);
  // Half a second leaves time for a wrong reaction to the other player's joystick to show.
  room.world.Pump(0.5);
  EXPECT_EQ(copy.GetComponent<AnimSync>()->anim, "Idle");
}

TEST_F(AvatarSyncTest, AttacksPickBySeedAndMageHeroes) {
  struct Case {
    int hero;
    std::set<std::string> states;
  };
  const Case cases[] = {
      {3, {"BasicAttack1", "BasicAttack2Mage"}},
      {4, {"BasicAttack1", "BasicAttack2"}},
      {6, {"BasicAttack1", "BasicAttack2Mage"}},
      {0, {"BasicAttack1", "BasicAttack2"}},
  };
  // Comparing whole sets fails both when an expected state never comes up in 24 attacks and when a
  // foreign one does. Heroes 3 and 6 must show the Mage variant as their second attack, heroes 0
  // and 4 the plain one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    prefs().SetInt("hro", c.hero);
    std::set<std::string> seen;
    for (int i = 0; i < 24; ++i) {
      input().TapButton("Attack");
      room.world.Step();
      EXPECT_TRUE(sync().attackLocked);
      EXPECT_TRUE(sync().isOtherAnim);
      EXPECT_EQ(prefs().GetInt("jalan"), 0);
      seen.insert(sync().anim);
      // The wait must outlast the attack, or the next tap would meet a held lock and be dropped.
      room.world.Pump(0.8);  // 0.75 s later the attack ends and releases the lock
      EXPECT_FALSE(sync().attackLocked);
    }
    EXPECT_EQ(seen, c.states);
  }
}

TEST_F(AvatarSyncTest, TheSelectorIsTheAvatarsOwnEvenAfterItIsReplacedOrTheFieldIsCleared) {
  room.world.Step();
  HeroModelSelector* first = avatar->GetComponent<HeroModelSelector>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sync().heroModelSelector.get(), first);
  // Clearing the field must not last: the next frame finds the same component again.
  sync().heroModelSelector = nullptr;
  room.world.Step();
  EXPECT_EQ(sync().heroModelSelector.get(), first);

  owner->engine->Destroy(*first);
  // The replacement is added before any frame runs, so the next step has to choose between the
  // destroyed selector and the new one.
  HeroModelSelector& second = avatar->AddComponent<HeroModelSelector>();
  room.world.Step();
  EXPECT_EQ(sync().heroModelSelector.get(), &second) << "the one being destroyed is passed over";
  room.world.Step();
  EXPECT_EQ(sync().heroModelSelector.get(), &second);
  owner->engine->Destroy(second);
  room.world.Step();
  // With no selector left, the reference must read as null instead of keeping the old one.
  EXPECT_EQ(sync().heroModelSelector.get(), nullptr);
}

TEST_F(AvatarSyncTest, AttackDuringAJumpIsDroppedAndTheJumpReleasesTheLock) {
  // Play is called directly, so the jump animation runs without the controller or any physics.
  sync().Play("Jump", 0.334f);
  input().TapButton("Attack");
  room.world.Step();
  EXPECT_EQ(sync().anim, "Jump");
  EXPECT_TRUE(sync().attackLocked);
  // 0.4 s outlasts the 0.334 s jump, whose end must free the lock although no attack was played.
  room.world.Pump(0.4);
  EXPECT_FALSE(sync().attackLocked);
  input().TapButton("Attack");
  room.world.Step();
  // A result of 0 from rfind with start 0 means "begins with", which accepts whichever attack
  // variant was picked.
  EXPECT_EQ(sync().anim.rfind("BasicAttack", 0), 0u) << sync().anim;
}

TEST_F(AvatarSyncTest, AnActionThatIsNoAttackKeepsTheLockUntilOneEnds) {
  ButtonAnimation& skill = avatar->AddComponent<ButtonAnimation>();
  skill.actionName = "Skill1";
  skill.dur = 0.5f;
  skill.animSync = sync();
  room.world.Step();
  input().TapButton("Skill1");
  room.world.Step();
  EXPECT_EQ(sync().anim, "Skill1");
  input().TapButton("Attack");
  room.world.Step();
  EXPECT_EQ(sync().anim, "Skill1");
  // 0.6 s is past the skill's 0.5 s, so the animation has ended and the lock is all that can still
  // refuse the next attack.
  room.world.Pump(0.6);
  EXPECT_TRUE(sync().attackLocked);  // "Skill1" names no attack
  input().TapButton("Attack");
  room.world.Step();
  EXPECT_NE(sync().anim.rfind("BasicAttack", 0), 0u);
  // The end of a jump does release the lock, unlike the end of "Skill1".
  sync().Play("Jump", 0.334f);
  room.world.Pump(0.4);
  EXPECT_FALSE(sync().attackLocked);
}

TEST_F(AvatarSyncTest, EndOfATimedAnimationPlaysTheEmptyStateOnceBeforeLocomotion) {
  // Holding the joystick forward during the jump makes "Walk" the locomotion state that must
  // follow it.
  input().SetAxis("Vertical", 1);
  int emptyBefore = ModelAnimator(*avatar, 0).PlayCount("");
  sync().Play("Jump", 0.334f);
  room.world.Pump(0.5);
  const std::deque<std::string>& played = ModelAnimator(*avatar, 0).playedStates();
  std::vector<std::string> tail;
  // A state is played again every frame, so runs of equal names are folded into one entry. That
  // would also hide an empty state played twice in a row, which is why its play count is compared
  // separately below.
  for (const std::string& s : played) {
    if (tail.empty() || tail.back() != s) tail.push_back(s);
  }
  ASSERT_GE(tail.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(tail.end() - 3, tail.end()),
            (std::vector<std::string>{"Jump", "", "Walk"}));
  EXPECT_EQ(ModelAnimator(*avatar, 0).PlayCount(""), emptyBefore + 1);
}

TEST_F(AvatarSyncTest, CopyShowsTheOwnersHeroFromOneSecondOnAndTheOwnersName) {
  prefs().SetString("DefaultName", "Ana");
  Player* other = nullptr;
  GameObject& copy = CopyOnNewPlayer(other);
  double created = room.world.now();
  // Returns the indexes of the active models among Hero0 to Hero7, in rising order.
  auto shown = [&](GameObject& a) {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i) {
      if (a.FindChild("Character")->FindChild("Hero" + std::to_string(i))->activeSelf()) {
        out.push_back(i);
      }
    }
    return out;
  };
  // Waits are measured from `created`, so time spent in earlier waits is not added on top. If 0.6
  // s have passed by the later wait for 1.05 s, it pumps only 0.45 s.
  room.world.Pump(0.5 - (room.world.now() - created));
  EXPECT_EQ(shown(copy), std::vector<int>{0});
  prefs().SetInt("hro", 5);
  // The 0.3 s limit keeps this check within the copy's first second: 0.5 + 0.3 = 0.8.
  ASSERT_TRUE(room.world.PumpUntil(
      [&] { return copy.GetComponent<HeroModelSelector>()->heroIndex == 5; }, 0.3));
  room.world.Step();
  // Before one second the new model is switched on, but the first one is not yet switched off.
  EXPECT_EQ(shown(copy), (std::vector<int>{0, 5}));
  room.world.Pump(1.05 - (room.world.now() - created));
  EXPECT_EQ(shown(copy), std::vector<int>{5});
  EXPECT_EQ(shown(*avatar), std::vector<int>{5});

  EXPECT_EQ(copy.name(), "Ana");
  EXPECT_EQ(copy.FindChild("NameTag")->GetComponent<TextLabel>()->text, "Ana");
  // The copy's own player's name stays out of it.
  other->engine->prefs().SetString("DefaultName", "Bo");
  room.world.Pump(0.3);
  EXPECT_EQ(copy.name(), "Ana");

  // A hero index no model answers to shows nothing new, and nothing breaks.
  prefs().SetInt("hro", 12);
  room.world.Pump(0.3);
  EXPECT_EQ(copy.GetComponent<HeroModelSelector>()->heroIndex, 12);
  EXPECT_EQ(shown(copy), std::vector<int>{5});
}

TEST_F(AvatarSyncTest, ANameTagTakesThePlayersNameOnlyWhileUnderTheirOwnAvatar) {
  prefs().SetString("DefaultName", "Ana");
  GameObject& tag = owner->engine->CreateObject("Tag");
  // The object starts as "Tag", so reading "Loose" shows that the script writes its own name field
  // to the object.
  tag.AddComponent<NameScript>().name = std::string("Loose");
  room.world.Step();
  EXPECT_EQ(tag.name(), "Loose");
  tag.SetParent(avatar);
  room.world.Step();
  EXPECT_EQ(tag.name(), "Ana");
  // Detaching comes before the preference changes, so the tag must keep the last name it took.
  tag.SetParent(nullptr);
  prefs().SetString("DefaultName", "Bo");
  room.world.Step();
  EXPECT_EQ(tag.name(), "Ana");
}

// A copy's animators on their own, without a room: what the sync plays on them every frame.
struct BareSync {
  // Members are initialised in this order: `root` needs the engine and `sync` needs `root`, so
  // they can't be rearranged freely.
  Engine engine;
  GameObject& root = engine.CreateObject("Avatar");
  AnimSync& sync = root.AddComponent<AnimSync>();
  std::vector<Animator*> models;
  explicit BareSync(int count) {
    for (int i = 0; i < count; ++i) {
      models.push_back(
          &engine.CreateObject("Hero" + std::to_string(i), &root).AddComponent<Animator>());
      sync.animators.emplace_back(*models.back());
    }
    // The state is set by hand, as there is no joystick or network here to supply one.
    sync.anim = "Idle";
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.02f);
  }
};

TEST(AnimSyncPlays, EveryFrameReachesEveryListedAnimatorWhateverElsePlaysOnThem) {
  BareSync f(3);
  f.Frames(10);
  for (Animator* a : f.models) EXPECT_EQ(a->PlayCount("Idle"), 10);

  // Another caller plays on one of them between frames: the next frame plays the state again.
  f.models[1]->Play("GameUtility");
  f.Frames(4);
  EXPECT_EQ(f.models[1]->currentState(), "Idle");
  // 10 earlier plays and 4 new ones; the foreign play counts under its own name.
  EXPECT_EQ(f.models[1]->PlayCount("Idle"), 14);
  EXPECT_EQ(f.models[1]->playedStates().back(), "Idle");
  EXPECT_EQ(f.models[0]->PlayCount("Idle"), 14);

  // A new state reaches all of them on the next frame.
  f.sync.anim = "Walk";
  f.Frames(5);
  for (Animator* a : f.models) {
    EXPECT_EQ(a->currentState(), "Walk");
    EXPECT_EQ(a->PlayCount("Walk"), 5);
  }

  // A changed list: the one taken out is played no more, the one put in from the next frame.
  Animator& added = f.engine.CreateObject("Hero3", &f.root).AddComponent<Animator>();
  f.sync.animators = {f.models[0], added, f.models[2]};
  f.Frames(3);
  // The removed animator stays at 5 plays, the added one has 3, and the one that was kept has 5 +
  // 3 = 8.
  EXPECT_EQ(f.models[1]->PlayCount("Walk"), 5);
  EXPECT_EQ(added.PlayCount("Walk"), 3);
  EXPECT_EQ(f.models[2]->PlayCount("Walk"), 8);

  // Listed twice, an animator is played twice a frame.
  f.sync.animators = {added, added};
  f.Frames(3);
  // 3 plays from before, plus 2 in each of 3 frames, make 9.
  EXPECT_EQ(added.PlayCount("Walk"), 9);
}

}  // namespace
}  // namespace arena
