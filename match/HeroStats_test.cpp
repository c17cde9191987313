/*
 * Plays small simulated matches: a test changes a manager, an objective or an avatar directly,
 * runs time forward and reads the effect. The stats tests follow one chain, from the owner's
 * GameManager through statsText to the copies on the other engines, and their expected numbers
 * start from 25, 40, 100 and 0. Pumping the world lets a change reach the other peers, while a
 * frame on one engine is enough for rules that are local to it.
 */
#include <gtest/gtest.h>

#include "engine/PrefStore.h"
#include "match/BaseZoneWatcher.h"
#include "match/MatchTesting.h"
#include "match/PhaseGate.h"
#include "match/ProgressBooster.h"

namespace arena {
namespace {

using match_testing::MatchWorld;
using net::testing::CopyOf;
using net::testing::IdOf;

TEST(HeroStatsSyncTest, StatsTextParsing) {
  struct Case {
    const char* text;
    std::optional<std::vector<std::int32_t>> stats;
  };
  // The refused texts cover one reason each: too few or too many fields, an empty field, letters,
  // a space before a digit, and a number above the 32-bit maximum of 2147483647.
  const Case cases[] = {
      {"25,40,100,0", std::vector<std::int32_t>{25, 40, 100, 0}},
      {"-5,40,-1,3", std::vector<std::int32_t>{-5, 40, -1, 3}},
      {"1,2,3", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"1,2,,4", std::nullopt},
      {"a,b,c,d", std::nullopt},
      {"1, 2,3,4", std::nullopt},
      {"99999999999,1,1,1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HeroStatsSync::ParseStatsText(c.text), c.stats);
  }
}

TEST(HeroStatsSyncTest, OwnersStatsReachEveryPeersCopy) {
  MatchWorld m;
  auto& owner = m.Join();
  auto& other = m.Join();
  auto& late = m.Join();
  GameObject& avatar = m.SpawnAvatar(owner, "xkdrkr");
  m.world.Pump(0.5);
  for (auto* p : {&owner, &other, &late}) {
    SCOPED_TRACE(p->engine->name());
    // Each engine holds its own object for the avatar, so the copy is looked up by the network id
    // and not through the owner's reference.
    GameObject* copy = CopyOf(*p, IdOf(avatar));
    auto& stats = *copy->GetComponent<HeroStatsSync>();
    EXPECT_EQ(stats.statsText, "25,40,100,0");
    EXPECT_EQ(stats.basicVolumes[0]->damage.Get(), 25);
    EXPECT_EQ(stats.skillVolumes[0]->damage.Get(), 40);
    EXPECT_EQ(stats.playerHealth->maxHealth, 100);
    // Only the owner keeps its movement component; the other copies drop it.
    if (p == &owner) {
      EXPECT_EQ(stats.avatar->speedBonus, 0.0f);
    }
  }
  // A phase gate raise reaches every copy, and the warning watch sees the change.
  GameObject& warning = other.engine->CreateObject("Warning");
  // Hidden first, so that finding it active later proves the watch showed it.
  warning.SetActive(false);
  CopyOf(other, IdOf(avatar))->GetComponent<HeroStatsSync>()->statsWarnings = {&warning};
  // Set keeps the guard valid, so the owner publishes "25,-7,100,0". The other peer took
  // 25,40,100,0 as its first stats, and the difference in the second number raises the warning.
  MatchWorld::Manager(owner).skillDamage.Set(-7);
  m.world.Pump(0.3);
  EXPECT_EQ(
      CopyOf(other, IdOf(avatar))->GetComponent<HeroStatsSync>()->skillVolumes[0]->damage.Get(),
      -7);
  EXPECT_TRUE(warning.activeSelf());

  // What a copy applies comes from the text, frame after frame: edits of the list or of the
  // targets in between are put right on the next frame, text unchanged or not.
  auto& copyStats = *CopyOf(other, IdOf(avatar))->GetComponent<HeroStatsSync>();
  const std::vector<std::int32_t> stats = copyStats.currentStats;
  EXPECT_EQ(stats, (std::vector<std::int32_t>{25, -7, 100, 0}));
  // The wrong numbers test a list of the right length, the empty list one of another length. The
  // text stays the same, so the repair has to come from the numbers already parsed.
  for (const std::vector<std::int32_t>& edited :
       {std::vector<std::int32_t>{1, 2, 3, 4}, std::vector<std::int32_t>{}}) {
    copyStats.currentStats = edited;
    copyStats.basicVolumes[0]->damage.Set(3);
    copyStats.playerHealth->maxHealth = 5;
    other.engine->Frame(0.02f);
    EXPECT_EQ(copyStats.currentStats, stats);
    EXPECT_EQ(copyStats.basicVolumes[0]->damage.Get(), 25);
    EXPECT_EQ(copyStats.playerHealth->maxHealth, 100);
  }
}

// One player's own avatar, its stats watched by a hidden warning object.
struct OwnedStats {
  static GameObject& HiddenWarning(HeroStatsSync& stats) {
    GameObject& w = stats.engine().CreateObject("Warning");
    w.SetActive(false);
    stats.statsWarnings = {&w};
    return w;
  }
  // Members are initialised in the order they are declared and each builds on those above it, from
  // the world to the player, avatar, stats and warning. Reordering them would use a member before
  // it exists.
  MatchWorld m;
  net::testing::Player& owner = m.Join();
  GameObject& avatar = m.SpawnAvatar(owner, "xkdrkr");
  HeroStatsSync& stats = *avatar.GetComponent<HeroStatsSync>();
  GameObject& warning = HiddenWarning(stats);
};

TEST(HeroStatsSyncTest, EditedStatsOfTheOwnerAreNotPublished) {
  OwnedStats o;
  // Writes past the guard, unlike Set, so the stat no longer counts as intact.
  MatchWorld::Manager(o.owner).basicDamage.rawForTesting() = 900;
  o.m.world.Pump(0.1);
  // This is the text built before the edit: the frame warns and returns before "900,40,100,0"
  // could be built.
  EXPECT_EQ(o.stats.statsText, "25,40,100,0");
  EXPECT_TRUE(o.warning.activeSelf());
}

// The owner's manager is held between frames; the one whose stats go out is the live, active
// "GameController", and a second parse of changed stats is compared with the first again.
TEST(HeroStatsSyncTest, TheOwnerPublishesTheManagerNowNamedGameController) {
  OwnedStats o;
  MatchWorld& m = o.m;
  net::testing::Player& owner = o.owner;
  HeroStatsSync& stats = o.stats;
  GameObject& warning = o.warning;
  m.world.Pump(0.1);
  EXPECT_EQ(stats.statsText, "25,40,100,0");

  GameObject& first = *owner.engine->Find("GameController");
  GameObject& second = owner.engine->CreateObject("Spare");
  auto& spare = second.AddComponent<GameManager>();
  // The speed bonus is left unset, which gives the final 0 in the "7,8,100,0" expected below.
  spare.basicDamage.Set(7);
  spare.skillDamage.Set(8);
  spare.maxHealth.Set(100);
  m.world.Pump(0.1);
  EXPECT_EQ(stats.statsText, "25,40,100,0") << "only the object named so counts";
  EXPECT_FALSE(warning.activeSelf());

  // Both steps are needed. Deactivating the first object makes the held manager unusable and
  // forces a new look-up by name, and the rename lets that look-up find the second.
  first.SetActive(false);
  second.SetName("GameController");
  m.world.Pump(0.1);
  EXPECT_EQ(stats.statsText, "7,8,100,0");
  EXPECT_EQ(stats.basicVolumes[0]->damage.Get(), 7);
  EXPECT_TRUE(warning.activeSelf());

  // Back to the first stats: no new warning (the shown one stays shown by design).
  warning.SetActive(false);
  // The second object keeps the name, so it is deactivated to send the look-up back to the first.
  // The returning text is parsed anew and equals the first stats, so the warning hidden above
  // stays hidden.
  second.SetActive(false);
  first.SetActive(true);
  m.world.Pump(0.1);
  EXPECT_EQ(stats.statsText, "25,40,100,0");
  EXPECT_FALSE(warning.activeSelf());
}

// With two entries in each table, heroes 0 and 1 are known and 2 is out of range. For 2,
// basicDamage keeps the 1 set below and maxHealth its default 0. The speed bonus has no table, so
// it stays 2 for every hero.
TEST(GameManagerTest, HeroIndexPicksTheTablesAndOutOfRangeKeepsSceneValues) {
  for (int hero : {-1, 0, 1, 2}) {
    SCOPED_TRACE(hero);
    Engine engine;
    // For -1 the preference is never written, which covers a player without a stored choice.
    if (hero >= 0) engine.prefs().SetInt("hro", hero);
    GameObject& gc = engine.CreateObject("GameController");
    GameManager* gm = nullptr;
    {
      // The hero's values must be picked when this scope ends, not when the component is added:
      // the tables are filled only afterwards, and the value 1 set here has to give way to the
      // table's.
      Engine::BuildScope scope(engine);
      gm = &gc.AddComponent<GameManager>();
      gm->basicDamagePerHero = {25, 30};
      gm->skillDamagePerHero = {40, 45};
      gm->maxHealthPerHero = {100, 120};
      gm->basicDamage.Set(1);
      gm->speedBonus.Set(2);
    }
    const bool known = hero <= 1;
    const int index = hero < 0 ? 0 : hero;  // absent reads 0
    EXPECT_EQ(gm->basicDamage.Get(), known ? gm->basicDamagePerHero[index] : 1);
    EXPECT_EQ(gm->maxHealth.Get(), known ? gm->maxHealthPerHero[index] : 0);
    EXPECT_EQ(gm->speedBonus.Get(), 2);
  }
}

// Follows the objective from almost full through its first gate, then jumps ahead to the step into
// phase 3.
TEST(ObjectiveTest, BoostsGateAdvanceAndTheFinalPhase) {
  MatchWorld m;
  auto& p = m.Join();
  GameObject& avatar = m.SpawnAvatar(p, "xkdrkb");
  m.world.Pump(1.1);
  Engine& e = *p.engine;
  GameManager& gm = MatchWorld::Manager(p);
  ObjectiveProgress& objective = *gm.objective;
  objective.progressLabel = &e.CreateObject("ProgressLabel").AddComponent<TextLabel>();
  objective.progressingObject = &e.CreateObject("Filling");
  GameObject& ready0 = e.CreateObject("Gate0");
  GameObject& extra0 = e.CreateObject("Extra0");
  GameObject& finalHidden = e.CreateObject("Final");
  for (GameObject* o : {&ready0, &extra0}) o->SetActive(false);
  ready0.AddComponent<Animator>();
  objective.readyObjects = {&ready0};
  objective.readyExtras = {&extra0};
  objective.hiddenAtFinalPhase = &finalHidden;
  auto& booster = e.CreateObject("Booster").AddComponent<ProgressBooster>();
  booster.objective = &objective;
  auto& gate = e.CreateObject("PhaseGate").AddComponent<PhaseGate>();
  gate.objective = &objective;
  gate.gameManager = &gm;
  gate.gateObject = &ready0;
  gate.basicDamageGain = 5;
  gate.skillDamageGain = 10;
  gate.maxHealthGain = 50;
  gate.speedBonusGain = 2;

  objective.locked = false;
  // One boost adds 5, so 95 reaches exactly 100, the point at which the ready objects appear and
  // the filling object hides.
  objective.progress = 95;
  booster.Boost();
  m.world.Pump(0.05);
  EXPECT_EQ(objective.progressLabel->text, "100/100");
  EXPECT_TRUE(ready0.activeSelf());
  EXPECT_TRUE(extra0.activeSelf());
  EXPECT_FALSE(objective.progressingObject->activeSelf());
  // Progress is not capped at 100: another 5 shows as 105.
  objective.AddProgress();
  m.world.Pump(0.05);
  EXPECT_EQ(objective.progressLabel->text, "105/100");

  PlayerHealth& health = *avatar.GetComponent<PlayerHealth>();
  // Well below the maximum, so the healing shows: the maximum rises from 100 by the gate's 50, and
  // health goes from 30 to 150.
  health.health.Set(30);
  gate.Advance();
  EXPECT_EQ(ready0.GetComponent<Animator>()->currentState(), "animo");
  EXPECT_EQ(objective.progress, 0);
  EXPECT_EQ(objective.phase, 1);
  EXPECT_EQ(health.health.Get(), 150) << "healed to the new maximum";
  EXPECT_EQ(gm.basicDamage.Get(), 30);
  m.world.Pump(0.6);
  EXPECT_FALSE(ready0.activeSelf());
  // The starting 25,40,100,0 plus the gains 5, 10, 50 and 2, carried through the manager into the
  // avatar's text.
  EXPECT_EQ(avatar.GetComponent<HeroStatsSync>()->statsText, "30,50,150,2");
  EXPECT_EQ(health.maxHealth, 150);

  // Sets phase and progress by hand instead of filling the bar again; Advance then moves phase 2
  // to 3.
  objective.phase = 2;
  objective.progress = 100;
  gate.Advance();
  EXPECT_FALSE(objective.locked);
  m.world.Pump(0.05);
  EXPECT_EQ(objective.phase, 3);
  EXPECT_TRUE(objective.locked) << "phase 3 closes the objective at its next update";
  EXPECT_FALSE(finalHidden.activeSelf());
}

TEST(BaseZoneWatcherTest, ZoneBounds) {
  struct Case {
    Vector3 p;
    bool inside;
  };
  // Points on a bound are outside, as with x = 13, y = 4 and z = -70, 64 or 90. Height has no
  // lower bound, so y = -50 is inside.
  const Case cases[] = {
      {{0, 3.9f, -80}, true}, {{13, 0, -80}, false},  {{-13, 0, -80}, false},
      {{0, 0, -70}, false},   {{0, 0, -89.9f}, true}, {{0, 4, -80}, false},
      {{0, 0, 64}, false},    {{0, 0, 70}, true},     {{12.9f, -50, 89.9f}, true},
      {{0, 0, 90}, false},    {{0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y) + "," + std::to_string(c.p.z));
    EXPECT_EQ(BaseZoneWatcher::InBaseZone(c.p), c.inside);
  }
}

TEST(BaseZoneWatcherTest, ShowsTheObjectsOnlyWhileOpenAndRemovesItselfFromOtherCopies) {
  MatchWorld m;
  auto& owner = m.Join();
  auto& other = m.Join();
  GameObject& avatar = m.SpawnAvatar(owner, "xkdrkr");
  auto& watcher = avatar.AddComponent<BaseZoneWatcher>();
  watcher.view = avatar.GetComponent<net::RealtimeView>();
  GameManager& gm = MatchWorld::Manager(owner);
  // Inside Red's end: z = -80 lies between -90 and -70, and y = 2 is under 4.
  avatar.transform().SetPosition({0, 2, -80});
  gm.objective->locked = true;
  owner.engine->Frame(0.01f);
  EXPECT_FALSE(gm.baseZoneObjectA->activeSelf()) << "locked: entering shows nothing";
  // The avatar has not moved, so opening the objective is enough to show the objects to someone
  // already standing in the zone.
  gm.objective->locked = false;
  owner.engine->Frame(0.01f);
  EXPECT_TRUE(gm.baseZoneObjectA->activeSelf());
  EXPECT_TRUE(gm.baseZoneObjectB->activeSelf());
  gm.objective->locked = true;
  avatar.transform().SetPosition({0, 2, 0});
  owner.engine->Frame(0.01f);
  EXPECT_FALSE(gm.baseZoneObjectA->activeSelf()) << "leaving hides them in any case";

  GameObject* copy = CopyOf(other, IdOf(avatar));
  auto& copyWatcher = copy->AddComponent<BaseZoneWatcher>();
  copyWatcher.view = copy->GetComponent<net::RealtimeView>();
  m.world.Pump(0.1);
  // Asks the object again, because copyWatcher refers to the component that should have removed
  // itself by now.
  EXPECT_EQ(copy->GetComponent<BaseZoneWatcher>(), nullptr);
}

TEST(BaseZoneWatcherTest, ReviveWatchShowsWhileTheCounterGrows) {
  MatchWorld m;
  auto& owner = m.Join();
  GameObject& avatar = m.SpawnAvatar(owner, "xkdrkr");
  avatar.transform().SetPosition({50, 2, 0});  // outside the base zones
  auto& watcher = avatar.AddComponent<BaseZoneWatcher>();
  watcher.view = avatar.GetComponent<net::RealtimeView>();
  GameManager& gm = MatchWorld::Manager(owner);
  GameObject& revive = match_testing::Tagged(*owner.engine, "ReviveVolume", "pler");
  Collider& volume = revive.AddComponent<BoxCollider>();
  // The per-frame rule hides the objects outside the zones; the watch shows them at its ticks.
  bool shownAtSomeTick = false;
  // Sixty frames of 1/60 s make one second, long enough for the half-second watch to tick. The
  // flag gathers over the frames because the objects may be hidden again by the last one.
  for (int i = 0; i < 60; ++i) {
    // Called directly, so the counter grows without the avatar having to touch the volume.
    watcher.OnTriggerStay(volume);
    owner.engine->Frame(1.0f / 60);
    shownAtSomeTick = shownAtSomeTick || gm.baseZoneObjectA->activeSelf();
  }
  EXPECT_TRUE(shownAtSomeTick);
  EXPECT_GT(watcher.lastReviveCounter, 0);
  // The last counter was just found to be above 0, so -1 is sure to be smaller at the next check.
  watcher.reviveCounter = -1;  // smaller: the watch stops
  // Longer than the half-second interval, so a check falls due within this one frame.
  owner.engine->Frame(0.6f);
  EXPECT_FALSE(watcher.IsInvoking(&BaseZoneWatcher::CheckPosition));
}

}  // namespace
}  // namespace arena
