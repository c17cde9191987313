/*
 * Pins the team code rules and the components that rest on them: counting, side and membership
 * tests, the look given on zone contact, enemy markers, the roster and the lobby exit. Some tests
 * use a bare Engine and step frames or call handlers by hand. Those that depend on ownership join
 * peers to a MatchWorld and pump it, so that spawned avatars and their state reach the peers under
 * test.
 */
#include "match/Teams.h"

#include <gtest/gtest.h>

#include "engine/Image.h"
#include "match/EnemyMarkerToggle.h"
#include "match/MatchTesting.h"
#include "match/PlayerCount.h"
#include "match/TeamRoster.h"

namespace arena {
namespace {

using match_testing::MatchWorld;

// The rules can answer differently for one code: "xkdrkbb" is on the blue side and has a team, yet
// lands in neither list, since counting needs the whole code to match.
TEST(TeamCodeTest, CountingAndSideTests) {
  struct Case {
    const char* code;
    bool countsRed, countsBlue, blueSide, hasTeam;
  };
  // "bxkdrk" is blue through its leading b, "xkdrkB" is red because the side test is
  // case-sensitive, and "xkdr" has no team as it is one character short of the mark.
  const Case cases[] = {
      {"xkdrkr", true, false, false, true},   {"xkdrkb", false, true, true, true},
      {"xkdrk", false, false, false, true},   {"", false, false, false, false},
      {"xkdrkbb", false, false, true, true},  {"b", false, false, true, false},
      {"zzxkdrk", false, false, false, true}, {"xkdr", false, false, false, false},
      {"Xkdrkr", false, false, false, false}, {"xkdrkB", false, false, false, true},
      {"xkdrkrx", false, false, false, true}, {"bxkdrk", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Engine engine;
    GameObject& o = engine.CreateObject("avatar");
    o.SetTag("Player");
    o.AddComponent<TeamMember>().teamCode = c.code;
    // A tagged object without a TeamMember must be skipped, neither counted nor dereferenced.
    engine.CreateObject("no member").SetTag("Player");
    TeamLists lists = GatherMembers(engine);
    EXPECT_EQ(lists.red.size(), c.countsRed ? 1u : 0u);
    EXPECT_EQ(lists.blue.size(), c.countsBlue ? 1u : 0u);
    EXPECT_EQ(IsBlueSide(c.code), c.blueSide);
    EXPECT_EQ(HasTeam(c.code), c.hasTeam);
    EXPECT_STREQ(TeamTag(c.code), c.blueSide ? "Finish" : "GameController");
  }
}

TEST(TeamMemberTest, ZoneContactGivesTheCodeAndTheTeamLook) {
  Engine engine;
  GameObject& avatar = engine.CreateObject("avatar");
  auto& member = avatar.AddComponent<TeamMember>();
  auto& outline = avatar.AddComponent<OutlineEffect>();
  member.outlines = {&outline};
  member.nameLabel = &avatar.AddComponent<TextLabel>();
  GameObject& part = engine.CreateObject("sword", &avatar);
  member.teamTaggedParts = {&part};
  // Differs from the default outline blue, so the later check proves that the configured color is
  // used; the label's cyan is fixed in ApplyTeamLook.
  member.blueOutlineColor = Color(0, 0, 1, 1);
  GameObject& redZone = engine.CreateObject("xkdrkr");
  GameObject& blueZone = engine.CreateObject("xkdrkb");
  GameObject& wall = engine.CreateObject("wall");
  auto& redCollider = redZone.AddComponent<BoxCollider>();
  auto& blueCollider = blueZone.AddComponent<BoxCollider>();
  auto& wallCollider = wall.AddComponent<BoxCollider>();

  // A name without the mark leaves the code empty, and an empty code skips the look. Applying it
  // anyway would tag the part as Red, because IsBlueSide is false for an empty code.
  member.OnTriggerEnter(wallCollider);
  EXPECT_EQ(member.teamCode, "");
  EXPECT_EQ(part.tag(), "Untagged");

  member.OnTriggerEnter(redCollider);
  EXPECT_EQ(member.teamCode, "xkdrkr");
  EXPECT_EQ(outline.outlineColor, Color(1, 0, 0, 1));
  EXPECT_EQ(member.nameLabel->color, Color(1, 0, 0, 1));
  EXPECT_EQ(part.tag(), "GameController");

  member.OnTriggerEnter(wallCollider);  // the look again, the code kept
  EXPECT_EQ(member.teamCode, "xkdrkr");

  member.OnTriggerEnter(blueCollider);
  EXPECT_EQ(member.teamCode, "xkdrkb");
  EXPECT_EQ(outline.outlineColor, Color(0, 0, 1, 1));
  EXPECT_EQ(member.nameLabel->color, Color(0, 1, 1, 1));
  EXPECT_EQ(part.tag(), "Finish");
}

// A Red player and three other avatars in the room: Blue, no team, and a Red teammate.
TEST(EnemyMarkerToggleTest, ARedPlayerSeesMarkersOnBlueAndTeamlessAvatarsOnly) {
  MatchWorld m;
  auto& me = m.Join();
  auto& blue = m.Join();
  auto& teamless = m.Join();
  auto& mate = m.Join();
  me.engine->CreateObject("Markers").AddComponent<EnemyMarkerToggle>();
  m.SpawnAvatar(me, "xkdrkr");
  net::ObjectId blueId = net::testing::IdOf(m.SpawnAvatar(blue, "xkdrkb"));
  net::ObjectId teamlessId = net::testing::IdOf(m.SpawnAvatar(teamless));
  net::ObjectId mateId = net::testing::IdOf(m.SpawnAvatar(mate, "xkdrkr"));
  m.world.Pump(0.5);

  // The id taken from the spawning peer's avatar finds the matching copy in the first player's
  // engine, where the marker is judged.
  auto marker = [&](net::ObjectId id) {
    return net::testing::CopyOf(me, id)->GetComponent<TeamMember>()->enemyMarker->activeSelf();
  };
  EXPECT_TRUE(marker(blueId));
  EXPECT_TRUE(marker(teamlessId));
  EXPECT_FALSE(marker(mateId));
  EXPECT_EQ(me.engine->FindComponent<EnemyMarkerToggle>()->localTeamCode, "xkdrkr");
}

TEST(TeamRosterTest, FourthRedMemberIsNotShownAndLeaversKeepTheirSlot) {
  Engine engine;
  auto& roster = engine.CreateObject("Roster").AddComponent<TeamRoster>();
  roster.heroIcons = {"hero0", "hero1", "hero2"};
  // Three slots for four members: ShowSlots bounds each index by the icon and name lists, so the
  // fourth member has a reference in redMembers but no slot.
  for (int i = 0; i < 3; ++i) {
    GameObject& slot = engine.CreateObject("slot" + std::to_string(i));
    auto& icon = slot.AddComponent<Image>();
    auto& name = slot.AddComponent<TextLabel>();
    icon.SetEnabled(false);
    name.SetEnabled(false);
    roster.redIcons.emplace_back(&icon);
    roster.redNames.emplace_back(&name);
  }
  std::vector<GameObject*> avatars;
  for (int i = 0; i < 4; ++i) {
    GameObject& a = engine.CreateObject("red" + std::to_string(i));
    a.SetTag("Player");
    a.AddComponent<TeamMember>().teamCode = "xkdrkr";
    a.AddComponent<HeroModelSelector>().heroIndex = i % 3;
    avatars.push_back(&a);
  }
  engine.Frame(0.02f);
  ASSERT_EQ(roster.redMembers.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(roster.redIcons[i]->enabled());
    EXPECT_EQ(roster.redIcons[i]->sprite, "hero" + std::to_string(i));
    EXPECT_EQ(roster.redNames[i]->text, "red" + std::to_string(i));
  }
  engine.Destroy(*avatars[2]);
  engine.Destroy(*avatars[3]);
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  // Fill shrinks the references to two and ShowSlots stops there, so slot 2 is no longer visited
  // and keeps its text and its enabled state.
  EXPECT_EQ(roster.redMembers.size(), 2u);
  EXPECT_TRUE(roster.redNames[2]->enabled());
  EXPECT_EQ(roster.redNames[2]->text, "red2");
}

// The roster keeps its references from frame to frame; each change here leaves the set of
// "Player" objects as it was, and the roster must still follow it.
TEST(TeamRosterTest, ReferencesFollowCodeSwitchesAndHeroesThatComeOrGo) {
  Engine engine;
  auto& roster = engine.CreateObject("Roster").AddComponent<TeamRoster>();
  roster.heroIcons = {"hero0", "hero1"};
  GameObject& slot = engine.CreateObject("slot");
  roster.redIcons.emplace_back(&slot.AddComponent<Image>());
  std::vector<TeamMember*> members;
  for (int i = 0; i < 2; ++i) {
    GameObject& a = engine.CreateObject("avatar" + std::to_string(i));
    a.SetTag("Player");
    auto& member = a.AddComponent<TeamMember>();
    member.teamCode = "xkdrkr";
    members.push_back(&member);
  }
  engine.Frame(0.02f);
  ASSERT_EQ(roster.redMembers.size(), 2u);
  EXPECT_EQ(roster.redHeroes[0].get(), nullptr);

  // A code switched: a plain field, no scene change.
  members[0]->teamCode = "xkdrkb";
  // The roster notices this without a new scene stamp: Gather rereads the codes, and the resulting
  // lists differ from filledRed_ and filledBlue_.
  engine.Frame(0.02f);
  ASSERT_EQ(roster.redMembers.size(), 1u);
  EXPECT_EQ(roster.redMembers[0].get(), members[1]);
  ASSERT_EQ(roster.blueMembers.size(), 1u);
  EXPECT_EQ(roster.blueMembers[0].get(), members[0]);

  // A hero given to a listed member, then taken away: the lists stay the same.
  auto& hero = members[1]->gameObject().AddComponent<HeroModelSelector>();
  hero.heroIndex = 1;
  // Here the lists equal the last ones, so only the moved scene stamp makes the roster run Fill
  // again and pick up the hero.
  engine.Frame(0.02f);
  EXPECT_EQ(roster.redHeroes[0].get(), &hero);
  EXPECT_EQ(roster.redIcons[0]->sprite, "hero1");
  engine.Destroy(hero);
  engine.Frame(0.02f);
  engine.Frame(0.02f);
  EXPECT_EQ(roster.redHeroes[0].get(), nullptr);
  // A reference to a destroyed hero also reads as null through get, so WasSet is needed to tell it
  // from a cleared one.
  EXPECT_FALSE(roster.redHeroes[0].WasSet()) << "a hero gone is dropped, not kept as a dead ref";
}

TEST(TeamMemberTest, ALocalPlayerWithoutATeamLeavesWhenTheLobbyCloses) {
  MatchWorld m;
  auto& p = m.Join();
  p.engine->RegisterScene("Full", [](Engine&) {});
  auto& lobby = p.engine->Find("PlayerCount")->AddComponent<PlayerCount>();
  m.SpawnAvatar(p);
  m.world.Pump(0.5);
  EXPECT_EQ(p.engine->activeSceneName(), "SampleScene");
  // The avatar has no code, which is allowed while the choice is open; once it closes, the owner's
  // next OnFrame loads "Full".
  lobby.teamChoiceOpen = false;
  m.world.Pump(0.1);
  EXPECT_EQ(p.engine->activeSceneName(), "Full");
}

// The lobby is held between frames, but the one that counts is the live, active "PlayerCount".
TEST(TeamMemberTest, TheLobbyThatClosesIsTheOneNowNamedPlayerCount) {
  MatchWorld m;
  auto& p = m.Join();
  p.engine->RegisterScene("Full", [](Engine&) {});
  GameObject& first = *p.engine->Find("PlayerCount");
  auto& firstLobby = first.AddComponent<PlayerCount>();
  GameObject& avatar = m.SpawnAvatar(p);
  auto& member = *avatar.GetComponent<TeamMember>();
  m.world.Pump(0.5);
  EXPECT_EQ(member.lobby.get(), &firstLobby);

  GameObject& second = p.engine->CreateObject("Second");
  auto& secondLobby = second.AddComponent<PlayerCount>();
  m.world.Pump(0.1);
  EXPECT_EQ(member.lobby.get(), &firstLobby) << "only the object named so counts";

  first.SetName("Old");
  second.SetName("PlayerCount");
  // One frame is enough to follow the rename, because OnFrame calls FindHeld before it tests
  // teamChoiceOpen.
  p.engine->Frame(0.02f);
  EXPECT_EQ(member.lobby.get(), &secondLobby);
  firstLobby.teamChoiceOpen = false;
  p.engine->Frame(0.02f);
  EXPECT_EQ(p.engine->activeSceneName(), "SampleScene") << "the renamed lobby no longer counts";
  secondLobby.teamChoiceOpen = false;
  p.engine->Frame(0.02f);
  EXPECT_EQ(p.engine->activeSceneName(), "Full");
}

}  // namespace
}  // namespace arena
