// The training ground's bots and flow: the hopping bot, the shooting bot, the wave countdown, the
// loadout pick and the end of training.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/GameTesting.h"
#include "engine/Animator.h"
#include "engine/MeshRenderer.h"
#include "engine/Rigidbody.h"
#include "training/BotShooter.h"
#include "training/BotsClearedWatcher.h"
#include "training/HoppingBot.h"
#include "training/RDMAI.h"
#include "training/RandomMap.h"
#include "training/TrainingWave.h"

namespace arena {
namespace {

using testing::GameWorld;

// Counts the objects built from a template of this name.
struct Counted {
  int built = 0;
  // The factory keeps a pointer to this counter, so the counter must not move or go away while the
  // engine can still build from the template.
  void Register(Engine& e, const std::string& name) {
    e.RegisterTemplate(name, [this, name](Engine& en) -> GameObject& {
      ++built;
      return en.CreateObject(name);
    });
  }
};

TEST(HoppingBot, JumpsEveryTwoSecondsWithTheIntervalFixedAtTwo) {
  GameWorld w;
  Rigidbody* body = nullptr;
  w.Add<HoppingBot>(
      [&](HoppingBot& b) {
        body = &b.gameObject().AddComponent<Rigidbody>();
        body->useGravity = false;
        // Equal bounds take the random draw out of both the interval and the force.
        b.minJumpInterval = b.maxJumpInterval = 2;
        b.minJumpForce = b.maxJumpForce = 5;
      },
      "Bot");
  // Without gravity each jump adds 5 m/s upward to a 1 kg body: the velocity counts the jumps.
  std::vector<int> jumps;
  for (int second = 1; second <= 9; ++second) {
    w.Run(1.0, 0.05f);
    // Rounding absorbs small float errors in the summed velocity: about 10 m/s reads as 2 jumps.
    jumps.push_back(static_cast<int>(std::lround(body->velocity().y / 5)));
  }
  // Jumps come at 2, 4, 6 and 8 s, so the count goes up at each even second and holds at the odd
  // ones.
  EXPECT_EQ(jumps, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST(HoppingBot, WandersInsideTheArenaAndFacesThePlayerAroundTheVerticalOnly) {
  // A fixed seed makes the drawn wander points the same on each run.
  GameWorld w(7);
  GameObject& player = w.Object("Avatar");
  player.SetTag("Player");
  // Placed 50 units up, so that a turn which kept the height difference would tilt the bot and
  // fail the forward.y check.
  player.transform().SetPosition(Vector3(10, 50, 0));
  HoppingBot& bot = w.Add<HoppingBot>({}, "Bot");
  const float y = bot.transform().position().y;
  Vector3 first = bot.randomPosition;
  EXPECT_LE(std::abs(first.x), 55);
  EXPECT_LE(std::abs(first.z), 66);
  EXPECT_FLOAT_EQ(first.y, y);

  w.engine.Frame(0.5f);
  Vector3 moved = bot.transform().position();
  EXPECT_NEAR(Vector3::Distance(moved, Vector3(0, y, 0)), 1.5f, 1e-4f) << "3 units/s for 0.5 s";
  Vector3 forward = bot.transform().forward();
  EXPECT_NEAR(forward.y, 0, 1e-5f) << "height difference removed";
  Vector3 toPlayer = Vector3(10, 0, 0) - Vector3(moved.x, 0, moved.z);
  // Both vectors are flat and of unit length, so a dot product above 0.9999 means they differ by
  // less than about 0.8 degrees.
  EXPECT_GT(Vector3::Dot(forward, toPlayer.Normalized()), 0.9999f);
  EXPECT_EQ(bot.player.get(), &player);

  // Standing on its wander point, the bot picks a new one in the same frame.
  bot.transform().SetPosition(bot.randomPosition + Vector3(0.05f, 0, 0));
  Vector3 reached = bot.randomPosition;
  w.engine.Frame(0.01f);
  EXPECT_NE(bot.randomPosition, reached);

  // Deactivating the player is enough for the bot to drop its reference; the object still exists.
  player.SetActive(false);
  w.engine.Frame(0.1f);
  EXPECT_FALSE(bot.player) << "no player: wanders without turning";
}

struct ShooterRange {
  // The world must stay the first member: the initialisers of muzzle and anim below create their
  // objects in it.
  GameWorld w;
  Counted fast, normal;
  GameObject& muzzle = w.Object("Muzzle");
  Animator& anim = w.Object("Model").AddComponent<Animator>();
  ShooterRange() {
    fast.Register(w.engine, "FastShot");
    normal.Register(w.engine, "Shot");
  }
  BotShooter& Shooter(bool fastFire, bool enabled = true) {
    return w.Add<BotShooter>([&](BotShooter& s) {
      s.fastFire = fastFire;
      s.fastProjectile = "FastShot";
      s.normalProjectile = "Shot";
      s.muzzle = muzzle;
      s.anim = anim;
      // Disabling the shooter during setup keeps OnFirstFrame, and with it both timers, from
      // running until a test enables it.
      s.SetEnabled(enabled);
    });
  }
};

TEST(BotShooter, FiresAtItsIntervalAndPausesToReload) {
  for (bool fastFire : {true, false}) {
    SCOPED_TRACE(fastFire ? "fast" : "normal");
    ShooterRange r;
    BotShooter& s = r.Shooter(fastFire);
    // This frame runs OnFirstFrame, which draws fireInterval and starts the timers that the times
    // below are measured from.
    r.w.engine.Frame(0.01f);
    if (fastFire) {
      EXPECT_GE(s.fireInterval, 0.51f);
      EXPECT_LE(s.fireInterval, 1.0f);
    } else {
      EXPECT_GE(s.fireInterval, 1.0f);
      EXPECT_LE(s.fireInterval, 2.0f);
    }
    r.w.Run(3.5, 0.01f);  // no reload before 4 s
    int shots = (fastFire ? r.fast : r.normal).built;
    // The first shot comes one interval after the start. With 0.8 s, shots fall at 0.8, 1.6, 2.4
    // and 3.2 s, and 3.5 / 0.8 = 4.375 is cut to 4.
    EXPECT_EQ(shots, static_cast<int>(3.5 / s.fireInterval)) << s.fireInterval;
    EXPECT_EQ((fastFire ? r.normal : r.fast).built, 0) << "the other projectile is never used";
    EXPECT_EQ(r.anim.PlayCount("s"), shots);
    EXPECT_EQ(r.anim.PlayCount("r"), 0);

    r.w.Run(4.0, 0.01f);  // the first reload comes at 4 to 7 s
    // About 7.5 s have passed. The first reload is due by 7 s and the second cannot start before 4
    // + 8 = 12 s, so the count is exactly one.
    EXPECT_EQ(r.anim.PlayCount("r"), 1);
    EXPECT_FALSE(s.reloading) << "a reload lasts 1 s";
    r.w.Run(30, 0.01f);
    // Even the longest draws put reloads at 7, 18 and 29 s, so the 37.5 s run so far holds at
    // least three.
    EXPECT_GE(r.anim.PlayCount("r"), 3) << "reloads keep coming every 8 to 11 s";
    EXPECT_GT((fastFire ? r.fast : r.normal).built, shots);
  }
}

TEST(BotShooter, HeldBackUntilEnabledAndAShotDueDuringAReloadIsDropped) {
  ShooterRange r;
  BotShooter& s = r.Shooter(true, false);
  r.w.Run(10, 0.01f);
  EXPECT_EQ(r.fast.built, 0) << "disabled: no timers yet";
  s.SetEnabled(true);
  r.w.Run(0.02, 0.01f);
  // Set by hand and not through Reload, so no FinishReload is pending that would clear the flag
  // during the wait.
  s.reloading = true;
  // Longer than the largest fast interval of 1 s, so the pending shot surely comes due, yet well
  // before the earliest real reload at 4 s.
  r.w.Run(1.5, 0.01f);
  EXPECT_EQ(r.fast.built, 0) << "the chain ended on the reloading flag";
  EXPECT_FALSE(s.IsInvoking(&BotShooter::Fire));
  s.FinishReload();
  // An interval of 0.51 to 1 s fits into 1.01 s once but never twice, so exactly one shot is
  // expected.
  r.w.Run(1.01, 0.01f);
  EXPECT_EQ(r.fast.built, 1) << "a finished reload starts firing again";
}

TEST(TrainingWave, CountsDownFromThreeAndReleasesTheShooters) {
  ShooterRange r;
  Counted ticks, starts;
  ticks.Register(r.w.engine, "Tick");
  starts.Register(r.w.engine, "Go");
  GameObject& panel = r.w.Object("Countdown", false);
  // The wave destroys the panel when it finishes. The Ref then reads as empty, while the plain
  // reference must no longer be used.
  Ref<GameObject> panelRef(panel);
  GameObject& go = r.w.Object("GoBanner", false);
  TextLabel& label = r.w.Object("Seconds").AddComponent<TextLabel>();
  BotShooter& shooter = r.Shooter(false, false);
  TrainingWave& wave = r.w.Add<TrainingWave>([&](TrainingWave& t) {
    t.secondsLeft = 3;
    t.secondsLabel = label;
    t.countdownPanel = panel;
    t.startObject = go;
    t.tickTemplate = "Tick";
    t.startTemplate = "Go";
    t.botShooters = {shooter};
  });
  r.w.Run(2.9);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_FALSE(wave.started);
  // Takes the total from 2.9 to 3.1 s, across the moment the panel appears.
  r.w.Run(0.2);
  EXPECT_TRUE(panel.activeSelf()) << "shown 3 s after creation";
  // The tick that comes due with the panel may run just before or just after it; either way
  // the count falls once a second from here.
  double shownAt = r.w.engine.time();
  // The 10 s limit makes a stuck count fail at the next check instead of looping forever.
  while (label.text != "0" && r.w.engine.time() < 10) {
    EXPECT_FALSE(shooter.enabled());
    r.w.engine.Frame(0.02f);
  }
  EXPECT_EQ(label.text, "0");
  // Accepts 1.89 to 3.11 s, which covers both tick orders and leaves room for the frame step.
  EXPECT_NEAR(r.w.engine.time() - shownAt, 2.5, 0.61) << "two or three seconds later";
  EXPECT_EQ(ticks.built, 3);
  EXPECT_EQ(starts.built, 1);
  EXPECT_TRUE(wave.finished);
  EXPECT_FALSE(panelRef);
  EXPECT_TRUE(go.activeSelf());
  EXPECT_TRUE(shooter.enabled());
  r.w.Run(3.5);
  // Three more ticks fit into 3.5 s after zero, taking the label to -1, -2 and -3.
  EXPECT_EQ(label.text, "-3") << "the ticks never stop";
  EXPECT_EQ(ticks.built, 3) << "no tick effects once finished";
  EXPECT_EQ(starts.built, 1);
}

TEST(RDMAI, EachLoadoutShowsItsTwoBotsAndIcons) {
  struct Row {
    std::string active;
    std::string icons;
  };
  // Indexed by loadout. In the first column, character i is 1 when bot i is active, so "1010"
  // shows bots 0 and 2; the second joins the two slot icons.
  const Row table[3] = {{"1100", "AB"}, {"1010", "AA"}, {"0101", "BB"}};
  std::vector<bool> seen(3, false);
  // Each seed gets a new world, and because the seeds are fixed, the check that every loadout
  // comes up gives the same result on each run.
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    GameWorld w(seed);
    std::vector<GameObject*> bots;
    std::vector<Image*> icons;
    RDMAI& pick = w.Add<RDMAI>([&](RDMAI& r) {
      for (int i = 0; i < 4; ++i) {
        bots.push_back(&w.Object("Bot" + std::to_string(i), false));
        r.bots.emplace_back(*bots.back());
      }
      for (int i = 0; i < 2; ++i) {
        icons.push_back(&w.Object("Icon" + std::to_string(i)).AddComponent<Image>());
        r.slotIcons.emplace_back(*icons.back());
      }
      r.iconA = "A";
      r.iconB = "B";
    });
    // The loadout is already drawn when Add returns. The range is asserted before the value is
    // used as an index.
    ASSERT_GE(pick.loadout, 0);
    ASSERT_LT(pick.loadout, 3);
    seen[pick.loadout] = true;
    w.engine.Frame(0.02f);
    std::string active, shown;
    for (GameObject* b : bots) active += b->activeSelf() ? '1' : '0';
    for (Image* i : icons) shown += i->sprite;
    EXPECT_EQ(active, table[pick.loadout].active) << pick.loadout;
    EXPECT_EQ(shown, table[pick.loadout].icons) << pick.loadout;
  }
  EXPECT_EQ(seen, std::vector<bool>(3, true)) << "every loadout comes up";
}

TEST(RandomMap, TintsTheGroundAndShowsTheMapOfOneVariant) {
  const std::vector<Color> colours = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
  std::vector<bool> seen(3, false);
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    GameWorld w(seed);
    MeshRenderer& ground = w.Object("Ground").AddComponent<MeshRenderer>();
    std::vector<GameObject*> maps;
    RandomMap& map = w.Add<RandomMap>([&](RandomMap& m) {
      m.mat = colours;
      m.tintedObject = ground.gameObject();
      for (int i = 0; i < 3; ++i) {
        maps.push_back(&w.Object("Map" + std::to_string(i), false));
        m.maps.emplace_back(*maps.back());
      }
    });
    ASSERT_GE(map.variant, 0);
    ASSERT_LT(map.variant, 3);
    seen[map.variant] = true;
    // No frame has run yet: the tint and the choice of map are both applied while the component is
    // being added.
    EXPECT_EQ(ground.color, colours[map.variant]);
    // Checks the hidden maps as well, so a second map left active would fail.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(maps[i]->activeSelf(), i == map.variant);
  }
  EXPECT_EQ(seen, std::vector<bool>(3, true));
}

TEST(BotsClearedWatcher, LoadsWlOnceTheLastBotIsGone) {
  GameWorld w;
  GameObject& a = w.Object("BotA");
  a.SetTag("Bot");
  GameObject& b = w.Object("BotB");
  b.SetTag("Bot");
  w.Add<BotsClearedWatcher>();
  EXPECT_EQ(w.FrameLoads(), "");
  w.engine.Destroy(a);
  // BotB still carries the tag, so losing one of the two bots must not end the training.
  EXPECT_EQ(w.FrameLoads(), "");
  w.engine.Destroy(b);
  w.engine.Frame(0.02f);
  EXPECT_EQ(w.FrameLoads(), "wl");
}

}  // namespace
}  // namespace arena
