// Practice targets and the hit counter, hit by attack objects through the physics world's
// trigger contacts.

#include <gtest/gtest.h>

#include <string>

#include "economy/GameTesting.h"
#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/Rigidbody.h"
#include "engine/TextLabel.h"
#include "match/DamageSource.h"
#include "match/FloatingNumber.h"
#include "match/ObjectiveProgress.h"
#include "training/TrainingTarget.h"
#include "training/TrainingTargetCounter.h"

namespace arena {
namespace {

using testing::GameWorld;

// Gives each test its own world, wired so that spawned effects can be checked: deaths counts the
// wrecks made and popups keeps the floating numbers in spawn order. The template lambdas capture
// this, so a Range must stay at one address while its world runs.
struct Range {
  GameWorld w;
  int deaths = 0;
  std::vector<Ref<FloatingNumber>> popups;

  explicit Range(std::uint64_t seed = 1) : w(seed) {
    w.engine.RegisterTemplate("Wreck", [this](Engine& e) -> GameObject& {
      ++deaths;
      return e.CreateObject("Wreck");
    });
    w.engine.RegisterTemplate("GameCoins", [this](Engine& e) -> GameObject& {
      GameObject& o = e.CreateObject("GameCoins");
      popups.emplace_back(o.AddComponent<FloatingNumber>());
      return o;
    });
  }

  // A trigger volume at `x` holding T.
  template <class T>
  T& Volume(float x, const std::function<void(T&)>& setup = {}) {
    // Setup runs inside the Add callback so its values are in place for OnCreate, which reads
    // health as a base and delayedStart as a switch.
    return w.Add<T>([&](T& t) {
      t.transform().SetPosition(Vector3(x, 0, 0));
      t.gameObject().template AddComponent<BoxCollider>().isTrigger = true;
      if (setup) setup(t);
    });
  }

  // An attack object appears on the volume at `x` for one frame.
  void Hit(float x, const std::string& tag, std::optional<int> damage) {
    GameObject& bolt = w.engine.CreateObject("Bolt");
    bolt.SetTag(tag);
    bolt.transform().SetPosition(Vector3(x, 0, 0));
    Rigidbody& body = bolt.AddComponent<Rigidbody>();
    // Kinematic and without gravity, the bolt stays on the volume for the whole frame.
    body.isKinematic = true;
    body.useGravity = false;
    bolt.AddComponent<BoxCollider>();
    if (damage) bolt.AddComponent<DamageSource>().damage.Set(*damage);
    // The first frame delivers the contact while the bolt exists; the second lets its destruction
    // settle, so the next Hit is a fresh entry. One call therefore takes 0.04 seconds of game
    // time.
    w.engine.Frame(0.02f);
    w.engine.Destroy(bolt);
    w.engine.Frame(0.02f);
  }
};

TEST(TrainingTarget, StartsWithinFiftyOfItsBaseAndFallsToItsExactRemainingHealth) {
  // Both start outside the possible 50 to 149, so the first draw replaces them.
  int lowest = 1000, highest = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    Range r(seed);
    TrainingTarget& t = r.Volume<TrainingTarget>(0, [](TrainingTarget& t) { t.health = 100; });
    EXPECT_EQ(t.maxHealth, t.health);
    lowest = std::min(lowest, t.health);
    highest = std::max(highest, t.health);
  }
  EXPECT_GE(lowest, 50);
  EXPECT_LE(highest, 149);
  EXPECT_LT(lowest, 60) << "draws spread over the range";
  EXPECT_GT(highest, 139);

  Range r;
  TrainingTarget& target = r.Volume<TrainingTarget>(0, [&](TrainingTarget& t) {
    t.health = 100;
    t.deathTemplate = "Wreck";
    t.healthBar = r.w.Object("Bar").AddComponent<Image>();
    t.healthLabel = r.w.Object("Hp").AddComponent<TextLabel>();
  });
  // Turns false once the target is destroyed, so death can be checked below without touching
  // target itself.
  Ref<TrainingTarget> alive(target);
  const int start = target.health;
  r.Hit(0, "Finish", 30);
  EXPECT_EQ(target.health, start - 30);
  // With a start of 120, for example, 90 remain and the bar reads 0.75.
  EXPECT_FLOAT_EQ(target.healthBar->fillAmount(), static_cast<float>(start - 30) / start);
  EXPECT_EQ(target.healthLabel->text, std::to_string(start - 30));
  r.Hit(0, "GameController", 30);    // a Red attack
  r.Hit(0, "Finish", std::nullopt);  // no damage source
  EXPECT_EQ(target.health, start - 30) << "only Blue attacks with a damage source hurt";
  EXPECT_EQ(r.deaths, 0);

  // Brings health to exactly 0, which counts as dead because only values above 0 survive.
  r.Hit(0, "Finish", start - 30);  // exactly what is left
  EXPECT_FALSE(alive);
  EXPECT_EQ(r.deaths, 1);
}

TEST(TrainingTargetCounter, CountsFrom21SecondsAndUnlocksTheObjectiveAtTen) {
  Range r;
  GameObject& counting = r.w.Object("Counting", false);
  Ref<GameObject> countingRef(counting);
  GameObject& doneA = r.w.Object("DoneA", false);
  GameObject& doneB = r.w.Object("DoneB", false);
  GameObject& doneC = r.w.Object("DoneC", false);
  TextLabel& label = r.w.Object("Hits").AddComponent<TextLabel>();
  ObjectiveProgress& objective = r.w.Object("Objective").AddComponent<ObjectiveProgress>();
  Animator* anim = nullptr;
  TrainingTargetCounter& counter = r.Volume<TrainingTargetCounter>(5, [&](auto& c) {
    c.delayedStart = true;
    c.hitsLabel = label;
    c.countingObject = counting;
    c.doneObjectA = doneA;
    c.doneObjectB = doneB;
    c.doneObjectC = doneC;
    c.objective = objective;
    anim = &c.gameObject().template AddComponent<Animator>();
  });
  ASSERT_TRUE(objective.locked);

  // Lands within the first 0.04 seconds, well before the 21 second delay ends.
  r.Hit(5, "Untagged", 7);  // before counting: no count, but the number and the animation
  EXPECT_EQ(counter.hits, 0);
  EXPECT_EQ(anim->PlayCount("Sdj"), 1);
  ASSERT_EQ(r.popups.size(), 1u);
  EXPECT_EQ(r.popups[0]->text, "7");

  r.w.Run(21);
  EXPECT_TRUE(counter.counting);
  EXPECT_TRUE(counting.activeSelf());
  // Nine of these plus the untagged hit below make ten; the tag doesn't matter to the counter.
  for (int i = 0; i < 9; ++i) r.Hit(5, "Finish", 12);
  r.Hit(5, "Untagged", std::nullopt);  // any collider counts; its number stays unset
  EXPECT_EQ(r.popups.back()->text, "");
  EXPECT_EQ(counter.hits, 10);
  EXPECT_EQ(label.text, "10/10");
  // The frames inside the tenth Hit also ran OnFrame, so the unlock has already happened here.
  EXPECT_FALSE(objective.locked);
  EXPECT_FALSE(countingRef);
  EXPECT_TRUE(doneA.activeSelf());
  EXPECT_TRUE(doneB.activeSelf());
  EXPECT_TRUE(doneC.activeSelf());

  r.Hit(5, "Finish", 12);
  EXPECT_EQ(label.text, "11/10") << "the count goes on past ten";
  // One early hit, ten up to the unlock and one after it make 12 plays.
  EXPECT_EQ(anim->PlayCount("Sdj"), 12);
}

TEST(TrainingTargetCounter, NeverCountsWithoutADelayedStart) {
  Range r;
  TrainingTargetCounter& counter = r.Volume<TrainingTargetCounter>(5);
  // Runs past the 21 second delay, so a start scheduled by mistake would show.
  r.w.Run(30);
  r.Hit(5, "Finish", 12);
  EXPECT_FALSE(counter.counting);
  EXPECT_EQ(counter.hits, 0);
  // The number still pops up, as it doesn't depend on counting.
  EXPECT_EQ(r.popups.size(), 1u);
}

}  // namespace
}  // namespace arena
