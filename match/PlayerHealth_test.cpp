/*
 * Exercises health on avatars spawned in a simulated room. Tests call the hit and trigger methods
 * directly, then pump time past the delays and read the outcome. In the fixture, Avatar must run
 * before Health, which dereferences the avatar spawned last. The room test adds a second peer to
 * check stuns, syncing and the removal of an edited copy, and the DamageSource test needs only a
 * bare engine.
 */
#include <gtest/gtest.h>

#include "engine/Image.h"
#include "engine/Rigidbody.h"
#include "match/HitRelay.h"
#include "match/MatchTesting.h"
#include "match/MinorHitZone.h"

namespace arena {
namespace {

using match_testing::MatchWorld;
using net::testing::Player;

// One player in the room with its avatar, and hitting volumes built in its scene.
class PlayerHealthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = &m.Join();
    // Gives the owner's integrity failure a scene to land in.
    player->engine->RegisterScene("Lag", [](Engine&) {});
  }
  GameObject& Avatar(const std::string& team) {
    avatar = &m.SpawnAvatar(*player, team);
    // Just past the one-second delay, so tests start with the hero's health in place.
    m.world.Pump(1.1);  // InitHealth
    return *avatar;
  }
  PlayerHealth& Health() { return *avatar->GetComponent<PlayerHealth>(); }
  Engine& engine() { return *player->engine; }
  // A volume of the given tag and damage, with the collider a hit trigger hands over.
  Collider& Volume(const std::string& tag, int damage, bool removeOnHit = false) {
    // The tag decides whom the volume hurts: "Finish" harms a red avatar and "GameController" a
    // blue one.
    GameObject& o = match_testing::Tagged(engine(), "volume", tag);
    auto& d = o.AddComponent<DamageSource>();
    d.damage.Set(damage);
    d.removeOnHit = removeOnHit;
    return o.AddComponent<BoxCollider>();
  }
  int Tokens(const char* token) {
    // The tags are crossed on purpose: a RedToken marks a red death and so carries the blue point
    // tag.
    return static_cast<int>(engine()
                                .FindAllWithTag(std::string(token) == "RedToken"
                                                    ? MatchClock::kBluePointTag
                                                    : MatchClock::kRedPointTag)
                                .size());
  }
  int Count(const std::string& name) {
    int n = 0;
    for (GameObject* o : engine().AllObjects()) n += o->name() == name ? 1 : 0;
    return n;
  }

  MatchWorld m;
  Player* player = nullptr;
  GameObject* avatar = nullptr;
};

// Hits at 0 s and 0.1 s fall due at 0.4 s and 0.5 s. The check at 0.3 s sees neither and the one
// at 0.6 s sees both: 100 - 25 - 25 = 50, with the first volume's 10 never used.
TEST_F(PlayerHealthTest, HostileHitsLandAfterTheDelayWithTheLastHitter) {
  Avatar("xkdrkr");
  ASSERT_EQ(Health().health.Get(), 100);
  Collider& first = Volume("Finish", 10);
  Collider& second = Volume("Finish", 25);
  Health().OnHit(first);
  m.world.Pump(0.1);
  Health().OnHit(second);
  m.world.Pump(0.2);
  EXPECT_EQ(Health().health.Get(), 100) << "nothing before 0.4 s";
  m.world.Pump(0.3);
  // Both applications use the hitting object recorded last.
  EXPECT_EQ(Health().health.Get(), 50);
  m.world.Pump(0.1);
  EXPECT_EQ(Count("25"), 2) << "a floating number per hit, named after its text";
  // The owner plays it once per hit by an object with a DamageSource, at the moment of the hit and
  // not when the damage lands.
  EXPECT_EQ(Health().hitAnimator->PlayCount("GameUtility"), 2);
}

TEST_F(PlayerHealthTest, TeammateAndTeamlessRulesAndRemoveOnHit) {
  Avatar("xkdrkb");
  Health().OnHit(Volume("Finish", 30));  // a Blue teammate's volume
  m.world.Pump(0.5);
  EXPECT_EQ(Health().health.Get(), 100);
  // The animation does not look at teams, so a teammate's volume plays it without costing health.
  EXPECT_EQ(Health().hitAnimator->PlayCount("GameUtility"), 1);

  Collider& once = Volume("GameController", 15, true);
  Health().OnHit(once);
  m.world.Pump(0.5);
  // The first hit took 15 and removed the DamageSource, so this one finds nothing to apply and
  // health stays at 85.
  Health().OnHit(once);
  m.world.Pump(0.5);
  EXPECT_EQ(Health().health.Get(), 85) << "removed from this copy after its first hit";

  Health().member->teamCode = "";
  Health().OnHit(Volume("GameController", 15));
  m.world.Pump(0.5);
  EXPECT_EQ(Health().health.Get(), 85) << "no team, no hit damage";
  Health().TakeMinorHit();
  const int afterMinor = Health().health.Get();
  // A minor hit takes 3 to 5 even without a team, so 85 becomes 80 to 82.
  EXPECT_GE(afterMinor, 80);
  EXPECT_LE(afterMinor, 82);
}

TEST_F(PlayerHealthTest, MinorHitZoneReachesTheHealthOfTheEnteringPartsParent) {
  Avatar("xkdrkr");
  GameObject& zone = engine().CreateObject("thorns");
  auto& minor = zone.AddComponent<MinorHitZone>();
  GameObject& loose = engine().CreateObject("loose");
  minor.OnTriggerEnter(loose.AddComponent<BoxCollider>());  // no parent: nothing
  EXPECT_EQ(Health().health.Get(), 100);
  // Made a child of the avatar, because the zone looks for health on the parent of the object that
  // enters.
  GameObject& foot = engine().CreateObject("foot", avatar);
  minor.OnTriggerEnter(foot.AddComponent<BoxCollider>());
  // The amount is random, so only the drop is checked.
  EXPECT_LT(Health().health.Get(), 100);
}

// Runs one full death per side: alive at 1, dead at 0, parked with health refilled, respawned six
// seconds later, overlay hidden one second after that. The z limits are inclusive, one less than
// the upper bounds passed to Range.
TEST_F(PlayerHealthTest, DeathAtExactlyZeroParksScoresAndRespawnsOnItsSide) {
  struct Case {
    const char* team;
    const char* token;
    int zLo, zHi;
  };
  for (const Case& c :
       {Case{"xkdrkr", "RedToken", -86, -31}, Case{"xkdrkb", "BlueToken", 30, 85}}) {
    SCOPED_TRACE(c.team);
    Avatar(c.team);
    PlayerHealth& h = Health();
    h.health.Set(1);
    m.world.Pump(0.1);
    EXPECT_EQ(Tokens(c.token), 0) << "1 is alive";
    h.health.Set(0);
    m.world.Pump(0.05);
    EXPECT_EQ(Tokens(c.token), 1);
    // The body keeps falling after it is parked, hence the tolerance of 2.
    EXPECT_NEAR(avatar->transform().position().y, -900, 2) << "parked far below, falling";
    EXPECT_EQ(h.health.Get(), h.maxHealth);
    EXPECT_TRUE(MatchWorld::Manager(*player).respawnOverlay->activeSelf());
    // Together with the 0.05 s above this passes the six-second delay only slightly, so the avatar
    // has had little time to fall from 15.
    m.world.Pump(6.0);
    Vector3 p = avatar->transform().position();
    EXPECT_GT(p.y, 10) << "back at 15, falling";
    // Six seconds of falling below the arena stay behind.
    EXPECT_GT(avatar->GetComponent<Rigidbody>()->velocity().y, -5);
    EXPECT_GE(p.x, -12);
    EXPECT_LE(p.x, 11);
    EXPECT_GE(p.z, c.zLo);
    EXPECT_LE(p.z, c.zHi);
    EXPECT_EQ(Count("urip"), 1);
    m.world.Pump(1.1);
    EXPECT_FALSE(MatchWorld::Manager(*player).respawnOverlay->activeSelf());
    // Clears the avatar and its respawn effects, so the second side again expects exactly one
    // "urip".
    engine().Destroy(*avatar);
    for (GameObject* o : engine().AllObjects()) {
      if (o->name() == "urip") engine().Destroy(*o);
    }
    m.world.Pump(0.1);
  }
}

TEST_F(PlayerHealthTest, RespawnSpotsStayInTheirRanges) {
  Avatar("xkdrkb");
  for (int i = 0; i < 200; ++i) {
    // Called directly with no frames in between, so nothing falls and y can be compared with
    // exactly 15. The 200 draws test the ends of the ranges.
    Health().Respawn();
    Vector3 p = avatar->transform().position();
    ASSERT_EQ(p.y, 15);
    ASSERT_TRUE(p.x >= -12 && p.x <= 11 && p.z >= 30 && p.z <= 85) << p.x << " " << p.z;
  }
}

TEST_F(PlayerHealthTest, DisplayFollowsHealthAndAZeroMaximumDoesNotFault) {
  Avatar("xkdrkr");
  PlayerHealth& h = Health();
  h.healthBar = &avatar->AddComponent<Image>();
  h.healthLabel = avatar->GetComponentInChildren<TextLabel>();
  h.health.Set(40);
  m.world.Pump(0.05);
  EXPECT_FLOAT_EQ(h.healthBar->fillAmount(), 0.4f);
  EXPECT_EQ(h.healthLabel->text, "40");
  // A second change shows that the cached label text is rebuilt and not just written again.
  h.health.Set(25);
  m.world.Pump(0.05);
  EXPECT_EQ(h.healthLabel->text, "25");
  h.maxHealth = 0;
  avatar->GetComponent<HeroStatsSync>()->SetEnabled(false);  // it would write the maximum back
  m.world.Pump(0.05);
  EXPECT_EQ(h.healthBar->fillAmount(), 0.0f);
}

TEST_F(PlayerHealthTest, RaisedHealthOnTheOwnerSendsThePlayerToLag) {
  Avatar("xkdrkr");
  // Writes past the guard. 9999 is above the last seen 100 on the owner's copy, which is the case
  // that leads to Lag; a lower value would only remove the avatar.
  Health().health.rawForTesting() = 9999;
  m.world.Pump(0.1);
  EXPECT_EQ(engine().activeSceneName(), "Lag");
}

TEST_F(PlayerHealthTest, DamageZoneTicksEveryHalfSecondWhileInside) {
  Avatar("xkdrkr");
  GameObject& zone = match_testing::Tagged(engine(), "lava", "GameCoin");
  Collider& lava = zone.AddComponent<BoxCollider>();
  // A single call stands for one moment of contact. The next tick takes 10, and the ticks in the
  // following second find the flag cleared.
  Health().OnTriggerStay(lava);
  m.world.Pump(0.5);  // one tick takes it and clears the flag
  EXPECT_EQ(Health().health.Get(), 90);
  m.world.Pump(1.0);  // left the zone
  EXPECT_EQ(Health().health.Get(), 90);
  EXPECT_GE(Count("10"), 1);
}

// Follows one attack across two peers, from stun and damage on Red's side to the synced health on
// Blue's, then edits Blue's copy of the avatar.
TEST(PlayerHealthRoomTest, TamperedCopyIsRemovedAndStunsComeFromOtherPlayersAttacks) {
  MatchWorld m;
  Player& red = m.Join();
  Player& blue = m.Join();
  GameObject& redAvatar = m.SpawnAvatar(red, "xkdrkr");
  net::ObjectId redId = net::testing::IdOf(redAvatar);
  m.world.Pump(1.2);

  // Blue's attack object reaches Red's avatar on Red's peer.
  GameObject* bolt = blue.client->Instantiate(match_testing::kBolt, {.ownedByClient = true});
  bolt->GetComponent<TeamDamageTag>()->teamCode = "xkdrkb";
  // Waits for the team code as well as the object: with an empty code the hit would not be
  // hostile, and neither stun nor damage would follow.
  ASSERT_TRUE(m.world.PumpUntil([&] {
    GameObject* copy = net::testing::CopyOf(red, net::testing::IdOf(*bolt));
    return copy != nullptr && copy->GetComponent<TeamDamageTag>()->teamCode == "xkdrkb";
  }));
  GameObject* boltCopy = net::testing::CopyOf(red, net::testing::IdOf(*bolt));
  PlayerHealth& health = *redAvatar.GetComponent<PlayerHealth>();
  health.OnHit(*boltCopy->GetComponent<Collider>());
  // The bolt belongs to Blue, so on Red's peer it is not locally owned and takes mobility away.
  EXPECT_EQ(health.avatar->mobility, 0);
  EXPECT_EQ(health.stunAnimator->PlayCount("RevOKE"), 1);
  m.world.Pump(0.5);
  EXPECT_EQ(health.health.Get(), 100 - 40) << "the attack takes Blue's skill damage";
  // By now 1.6 s have passed since the hit, and EndStun has restored mobility.
  m.world.Pump(1.1);
  EXPECT_EQ(health.avatar->mobility, 1);
  // Red's owner applied the damage; Blue's copy reaches 60 only through syncing.
  EXPECT_TRUE(m.world.PumpUntil([&] {
    return net::testing::CopyOf(blue, redId)->GetComponent<PlayerHealth>()->health.Get() == 60;
  }));

  // Blue's copy of Red's avatar edited in memory: Blue drops it.
  GameObject* copy = net::testing::CopyOf(blue, redId);
  // Blue does not own this avatar, so the edit removes the copy without sending Blue to Lag.
  copy->GetComponent<PlayerHealth>()->health.rawForTesting() = 5;
  m.world.Pump(0.1);
  EXPECT_EQ(net::testing::CopyOf(blue, redId), nullptr);
}

TEST(DamageSourceTest, AnEditedAmountDestroysTheVolumeAndItsLinkedObject) {
  Engine engine;
  GameObject& owner = engine.CreateObject("caster");
  GameObject& volume = engine.CreateObject("blade");
  auto& d = volume.AddComponent<DamageSource>();
  d.linkedObject = &owner;
  // A frame with the amount untouched shows that the volume survives a normal check.
  engine.Frame(0.02f);
  EXPECT_TRUE(volume.IsAlive());
  d.damage.rawForTesting() = 5000;
  engine.Frame(0.02f);
  // Looked up by name, since the references above may no longer be valid after the destruction.
  EXPECT_EQ(engine.Find("blade"), nullptr);
  EXPECT_EQ(engine.Find("caster"), nullptr);
}

}  // namespace
}  // namespace arena
