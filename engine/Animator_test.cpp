#include "engine/Animator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/Engine.h"

namespace arena {
namespace {

TEST(Animator, RecordsPlaysInOrderAndKeepsOnlyRecentHistory) {
  Engine engine;
  Animator& animator = engine.CreateObject("Hero").AddComponent<Animator>();
  EXPECT_EQ(animator.currentState(), "");
  animator.Play("Idle");
  animator.Play("BasicAttack1");
  animator.Play("");
  animator.Play("Idle");
  EXPECT_EQ(animator.currentState(), "Idle");
  EXPECT_EQ(animator.playedStates(), (std::deque<std::string>{"Idle", "BasicAttack1", "", "Idle"}));
  EXPECT_EQ(animator.PlayCount("Idle"), 2);
  EXPECT_EQ(animator.PlayCount("Walk"), 0);

  // A per-frame caller plays for a whole match: history stays bounded, counts stay exact.
  for (int i = 0; i < 1000; ++i) animator.Play(i == 999 ? "Jump" : "Walk");
  EXPECT_EQ(animator.playedStates().size(), Animator::kHistoryLength);
  EXPECT_EQ(animator.playedStates().back(), "Jump");
  EXPECT_EQ(animator.playedStates().front(), "Walk");
  EXPECT_EQ(animator.PlayCount("Walk"), 999);
  EXPECT_EQ(animator.PlayCount("Idle"), 2);
  EXPECT_EQ(animator.currentState(), "Jump");
  for (int i = 0; i < 300; ++i) animator.Play("s" + std::to_string(i));
  std::deque<std::string> last;
  for (int i = 300 - static_cast<int>(Animator::kHistoryLength); i < 300; ++i) {
    last.push_back("s" + std::to_string(i));
  }
  EXPECT_EQ(animator.playedStates(), last) << "oldest first across the wrap";

  // Long runs of one state, as a per-frame caller makes them, fall out one play at a time.
  for (int i = 0; i < 200; ++i) animator.Play("Idle");
  for (int i = 0; i < 100; ++i) animator.Play("Walk");
  animator.PlayFromStart("Walk");
  std::deque<std::string> runs(155, "Idle");
  runs.insert(runs.end(), 101, "Walk");
  EXPECT_EQ(animator.playedStates(), runs);
  EXPECT_EQ(animator.PlayCount("Idle"), 202);
  EXPECT_EQ(animator.PlayCount("Walk"), 1100);
  EXPECT_EQ(animator.PlayCount("s299"), 1);
  for (int i = 0; i < 300; ++i) animator.Play("Idle");
  EXPECT_EQ(animator.playedStates(), std::deque<std::string>(Animator::kHistoryLength, "Idle"));
}

TEST(Animator, ReadsBetweenRepeatsSeeEveryPlay) {
  // A per-frame caller and a reader in between, as a display or a test reads every frame.
  Engine engine;
  Animator& animator = engine.CreateObject("Hero").AddComponent<Animator>();
  animator.Play("Idle");
  for (int i = 1; i <= 300; ++i) {
    animator.Play("Walk");
    ASSERT_EQ(animator.PlayCount("Walk"), i);
    ASSERT_EQ(animator.PlayCount("Idle"), 1);
    std::deque<std::string> played = animator.playedStates();
    std::size_t plays = static_cast<std::size_t>(i) + 1;
    ASSERT_EQ(played.size(), std::min(plays, Animator::kHistoryLength));
    ASSERT_EQ(played.front(), plays <= Animator::kHistoryLength ? "Idle" : "Walk") << i;
    ASSERT_EQ(played.back(), "Walk");
  }
  // The next other state lands after all of them, and they still fall out oldest first.
  animator.Play("Idle");
  EXPECT_EQ(animator.PlayCount("Walk"), 300);
  EXPECT_EQ(animator.PlayCount("Idle"), 2);
  std::deque<std::string> expected(Animator::kHistoryLength - 1, "Walk");
  expected.push_back("Idle");
  EXPECT_EQ(animator.playedStates(), expected);
  animator.Play("Idle");
  animator.Play("Walk");
  EXPECT_EQ(animator.PlayCount("Idle"), 3);
  expected.pop_front();
  expected.pop_front();
  expected.push_back("Idle");
  expected.push_back("Walk");
  EXPECT_EQ(animator.playedStates(), expected);
}

TEST(Animator, AFedAnimatorTakesEachRepeatOfItsFeedAsAPlayUntilItIsPlayedOtherwise) {
  Engine engine;
  GameObject& hero = engine.CreateObject("Hero");
  Animator& a = hero.AddComponent<Animator>();
  Animator& b = engine.CreateObject("Other").AddComponent<Animator>();
  a.Play("Idle");
  auto feed = std::make_shared<RepeatFeed>();
  a.PlayFed("Walk", feed);
  b.PlayFed("Walk", feed);
  ASSERT_TRUE(feed->intact());
  for (int i = 0; i < 300; ++i) feed->Repeat();
  for (Animator* x : {&a, &b}) {
    EXPECT_EQ(x->currentState(), "Walk");
    EXPECT_EQ(x->PlayCount("Walk"), 301);
    EXPECT_EQ(x->playedStates(), std::deque<std::string>(Animator::kHistoryLength, "Walk"));
  }
  EXPECT_EQ(a.PlayCount("Idle"), 1);

  // Another state lands after the feed's repeats and leaves the feed broken; the other animator
  // keeps what it was fed.
  a.Play("Jump");
  EXPECT_FALSE(feed->intact());
  std::deque<std::string> expected(Animator::kHistoryLength - 1, "Walk");
  expected.push_back("Jump");
  EXPECT_EQ(a.playedStates(), expected);
  EXPECT_EQ(a.PlayCount("Walk"), 301);
  EXPECT_EQ(b.PlayCount("Walk"), 301);

  // A second feed takes over from the first: the first one's repeats stay counted.
  auto next = std::make_shared<RepeatFeed>();
  b.PlayFed("Walk", next);
  EXPECT_TRUE(next->intact());
  next->Repeat();
  EXPECT_EQ(b.PlayCount("Walk"), 303);
  b.PlayFed("Idle", next);
  EXPECT_FALSE(next->intact()) << "it left the state it was fed";
  EXPECT_EQ(b.PlayCount("Walk"), 303);
  EXPECT_EQ(b.PlayCount("Idle"), 1);
}

// Plays another state from an animation event.
class Switcher : public Component {
 public:
  void ToIdle() { animator->Play("Idle"); }
  Ref<Animator> animator;
};

TEST(Animator, AFeedIsBrokenWhereOneRepeatCannotStandForThePlays) {
  struct Case {
    const char* what;
    bool twice;     // the animator is fed twice by the feed
    bool switches;  // the fed state's clip plays another state at 0
  };
  for (const Case& c : {Case{"fed twice", true, false}, Case{"cannot settle", false, true}}) {
    Engine engine;
    GameObject& hero = engine.CreateObject("Hero");
    Animator& animator = hero.AddComponent<Animator>();
    Switcher& switcher = hero.AddComponent<Switcher>();
    switcher.animator = animator;
    if (c.switches) {
      animator.SetClip("Walk", {1, false, {AnimationEvent::Call(0, switcher, &Switcher::ToIdle)}});
    }
    engine.Frame(0);
    auto feed = std::make_shared<RepeatFeed>();
    animator.PlayFed("Walk", feed);
    if (c.twice) animator.PlayFed("Walk", feed);
    EXPECT_FALSE(feed->intact()) << c.what;
    EXPECT_EQ(animator.PlayCount("Walk"), c.twice ? 2 : 1) << c.what;
  }
}

// Records the calls an animation event makes.
class Counter : public Component {
 public:
  void Hit() { ++hits; }
  int hits = 0;
};

struct ClipFixture {
  Engine engine;
  GameObject& hero = engine.CreateObject("Hero");
  GameObject& hitbox = engine.CreateObject("Hitbox", &hero);
  Animator& animator = hero.AddComponent<Animator>();
  Counter& counter = hero.AddComponent<Counter>();

  ClipFixture() {
    hitbox.SetActive(false);
    AnimationClip attack;
    attack.length = 0.75f;
    attack.events = {AnimationEvent::SetActive(0.5f, hitbox, false),
                     AnimationEvent::Call(0.2f, counter, &Counter::Hit),
                     AnimationEvent::SetActive(0.1f, hitbox, true)};
    animator.SetClip("BasicAttack1", attack);
    AnimationClip walk;
    walk.length = 0.5f;
    walk.loop = true;
    walk.events = {AnimationEvent::Call(0, counter, &Counter::Hit)};
    animator.SetClip("Walk", walk);
    engine.Frame(0);
  }
  // Frames of 0.05 s, playing `state` before each as a per-frame caller does.
  void Run(const std::string& state, int frames) {
    for (int i = 0; i < frames; ++i) {
      animator.Play(state);
      engine.Frame(0.05f);
    }
  }
};

TEST(Animator, ClipEventsSwitchObjectsAndCallMethodsAtTheirTimes) {
  ClipFixture f;
  f.Run("BasicAttack1", 1);  // played at 0: nothing due yet
  EXPECT_FALSE(f.hitbox.activeSelf());
  f.Run("BasicAttack1", 2);  // 0.1 s: the hit volume comes on
  EXPECT_TRUE(f.hitbox.activeSelf());
  EXPECT_EQ(f.counter.hits, 0);
  f.Run("BasicAttack1", 2);  // 0.2 s: the call
  EXPECT_EQ(f.counter.hits, 1);
  f.Run("BasicAttack1", 6);  // 0.5 s: off again
  EXPECT_FALSE(f.hitbox.activeSelf());
  f.Run("BasicAttack1", 20);  // playing on past the end repeats nothing
  EXPECT_EQ(f.counter.hits, 1);
  EXPECT_TRUE(f.animator.stateEnded());
  EXPECT_FLOAT_EQ(f.animator.stateTime(), 0.75f);

  // Another state in between starts the attack over.
  f.Run("", 1);
  f.Run("BasicAttack1", 5);
  EXPECT_EQ(f.counter.hits, 2);
  EXPECT_TRUE(f.hitbox.activeSelf());
}

TEST(Animator, InterruptedOrInactiveClipsFireNoMore) {
  ClipFixture f;
  f.Run("BasicAttack1", 3);
  ASSERT_TRUE(f.hitbox.activeSelf());
  f.Run("Idle", 20);  // a state without a clip only records
  EXPECT_EQ(f.counter.hits, 0);
  EXPECT_TRUE(f.hitbox.activeSelf());

  f.hitbox.SetActive(false);
  f.hero.SetActive(false);  // a hidden hero model's animator plays nothing out
  f.Run("BasicAttack1", 20);
  EXPECT_FALSE(f.hitbox.activeSelf());
  EXPECT_EQ(f.counter.hits, 0);
  EXPECT_EQ(f.animator.currentState(), "BasicAttack1");
}

TEST(Animator, AReplacedClipRunsInItsOwnEventOrder) {
  ClipFixture f;
  f.Run("BasicAttack1", 3);  // 0.15 s: the hit volume came on at 0.1 s
  ASSERT_TRUE(f.hitbox.activeSelf());
  // Replaced while it plays: what has passed counts as fired, what lies ahead is the new clip's.
  AnimationClip swapped;
  swapped.length = 0.75f;
  swapped.events = {AnimationEvent::SetActive(0.25f, f.hitbox, false),
                    AnimationEvent::SetActive(0.05f, f.hitbox, false),
                    AnimationEvent::SetActive(0.58f, f.hitbox, true)};
  f.animator.SetClip("BasicAttack1", swapped);
  f.Run("BasicAttack1", 1);  // 0.2 s
  EXPECT_TRUE(f.hitbox.activeSelf()) << "the event at 0.05 s had passed";
  f.Run("BasicAttack1", 2);  // 0.3 s
  EXPECT_FALSE(f.hitbox.activeSelf());
  EXPECT_EQ(f.counter.hits, 0) << "the old clip's call at 0.2 s is gone";
  f.Run("BasicAttack1", 6);  // 0.6 s
  EXPECT_TRUE(f.hitbox.activeSelf());

  // Replaced while another state plays: the next start runs the new clip from 0.
  f.Run("", 1);
  AnimationClip calls;
  calls.length = 0.5f;
  calls.events = {AnimationEvent::SetActive(0.3f, f.hitbox, false),
                  AnimationEvent::Call(0.12f, f.counter, &Counter::Hit),
                  AnimationEvent::Call(0, f.counter, &Counter::Hit)};
  f.animator.SetClip("BasicAttack1", calls);
  f.Run("BasicAttack1", 1);
  EXPECT_EQ(f.counter.hits, 1) << "the call at 0 fires on the play";
  f.Run("BasicAttack1", 2);  // 0.15 s
  EXPECT_EQ(f.counter.hits, 2);
  EXPECT_TRUE(f.hitbox.activeSelf());
  f.Run("BasicAttack1", 4);  // 0.35 s
  EXPECT_FALSE(f.hitbox.activeSelf());
}

TEST(Animator, AStateGivenANewClipWhilePlayingRunsOnUnderIt) {
  struct Case {
    const char* what;
    std::optional<AnimationClip> before;  // none: the state has no clip
    AnimationClip after;
    float time;  // stateTime 0.65 s into the state, 0.5 s of it under the new clip
    int hits;    // calls of the new clip's event at 0.2 s
  };
  for (const Case& c : {
           Case{"no clip, then a one-shot", std::nullopt, {0.3f, false, {}}, 0.3f, 1},
           Case{"one-shot, then a looping one",
                AnimationClip{2, false, {}},
                {0.3f, true, {}},
                0.05f,
                2},
           Case{"looping, then a shorter one-shot",
                AnimationClip{2, true, {}},
                {0.3f, false, {}},
                0.3f,
                1},
       }) {
    ClipFixture f;
    if (c.before) f.animator.SetClip("Dance", *c.before);
    f.Run("Dance", 3);  // 0.15 s in
    AnimationClip after = c.after;
    after.events = {AnimationEvent::Call(0.2f, f.counter, &Counter::Hit)};
    f.animator.SetClip("Dance", after);
    f.Run("Dance", 10);
    EXPECT_NEAR(f.animator.stateTime(), c.time, 1e-4) << c.what;
    EXPECT_EQ(f.counter.hits, c.hits) << c.what;
  }
}

TEST(Animator, LoopingClipFiresOnEveryCycleAndRestartsOnRequest) {
  ClipFixture f;
  f.Run("Walk", 1);  // the event at 0 fires on the play
  EXPECT_EQ(f.counter.hits, 1);
  f.Run("Walk", 20);  // 1 s more: two more cycles begin
  EXPECT_EQ(f.counter.hits, 3);
  f.animator.PlayFromStart("Walk");
  EXPECT_EQ(f.counter.hits, 4);
  EXPECT_FLOAT_EQ(f.animator.stateTime(), 0.0f);
  // One long hitch fires the cycles it covers, not an unbounded number.
  f.engine.Frame(100);
  EXPECT_LE(f.counter.hits, 4 + 8 + 1);
  EXPECT_GT(f.counter.hits, 4);
}

}  // namespace
}  // namespace arena
