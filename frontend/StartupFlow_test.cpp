// Start-up routing and the profile: first-run gate and setup, name entry and gate, hero choice,
// reset, the scene changer, the tutorial's delayed reveal and the small flag components.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/GameTesting.h"
#include "frontend/FirstRunGate.h"
#include "frontend/FirstRunSetup.h"
#include "frontend/FlagReset.h"
#include "frontend/MainMnutesting.h"
#include "frontend/NameGate.h"
#include "frontend/PlayerNameLabel.h"
#include "frontend/PrefsFlagSetter.h"
#include "frontend/sc.h"
#include "frontend/tutor.h"

namespace arena {
namespace {

using testing::GameWorld;

// An empty expected scene means that no load was requested. A missing flag and an explicit 0 must
// act alike, since GetInt reads a missing key as 0.
TEST(FirstRunGate, SendsOnlyAPlayerWhoHasNotFinishedTheTutorial) {
  struct Case {
    const char* what;
    std::function<void(PrefStore&)> profile;
    std::string loads;
  };
  const std::vector<Case> cases = {
      {"fresh profile", [](PrefStore&) {}, "Tutorial"},
      {"daifj 0", [](PrefStore& p) { p.SetInt("daifj", 0); }, "Tutorial"},
      {"daifj 1", [](PrefStore& p) { p.SetInt("daifj", 1); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameWorld w;
    // The profile has to be prepared before the gate is added, because the gate reads it in
    // OnCreate.
    c.profile(w.prefs());
    w.Add<FirstRunGate>();
    EXPECT_EQ(w.FrameLoads(), c.loads);
  }
}

// Spells out the preference keys instead of using the profile constants, so a changed key, which
// would cut existing profiles off from their values, fails here.
TEST(FirstRunSetup, GivesTheStartingBalanceOnceAndAlwaysOpensTheMenu) {
  GameWorld w;
  w.Add<FirstRunSetup>();
  EXPECT_EQ(w.FrameLoads(), "MainMenu");
  EXPECT_EQ(w.prefs().GetInt("LengthUI"), 99990);
  EXPECT_EQ(w.prefs().GetInt("UILENGTHSETTED"), 1);

  // A balance other than the starting one, so a repeated grant would be visible.
  w.prefs().SetInt("LengthUI", 120);
  w.Add<FirstRunSetup>();
  // Read without running a frame: OnCreate has already run inside Add, so the request is pending.
  EXPECT_EQ(w.engine.pendingSceneName(), "MainMenu");
  EXPECT_EQ(w.prefs().GetInt("LengthUI"), 120) << "a second run leaves the balance alone";
}

// Member order matters: w owns the objects behind the other members, and field and status must be
// initialized before menu, whose setup lambda assigns them through this.
struct NameScreen {
  GameWorld w;
  InputField& field = w.Object("NameInput").AddComponent<InputField>();
  TextLabel& status = w.Object("Status").AddComponent<TextLabel>();
  MainMnutesting& menu = w.Add<MainMnutesting>([this](MainMnutesting& m) {
    m.nameInput = field;
    m.status = status;
  });
};

TEST(MainMnutesting, StoresNamesOfFourToSixteenCharactersWithoutAngleBracket) {
  struct Case {
    std::string typed;
    bool accepted;
  };
  // Both limits are tested from each side: 3 and 4 units, 16 and 17. "Ab<cd" and "<bold>" have
  // valid lengths, so only the bracket can get them refused.
  const std::vector<Case> cases = {
      {"", false},
      {"Ana", false},
      {"Anna", true},
      {"  a ", true},  // spaces count and are kept
      {"Sixteen chars ok", true},
      {"Seventeen chars!!", false},
      {"Ab<cd", false},
      {"<bold>", false},
      {"\xC3\x89mile", true},                      // five characters, six bytes
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", true},  // two emoji: four UTF-16 units
      {"\xF0\x9F\x98\x80x", false},                // one emoji and a letter: three units
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    // A new screen for each case, so a name stored by one case cannot upset the HasKey check of
    // the next.
    NameScreen s;
    s.field.SetText(c.typed);
    s.menu.setName();
    if (c.accepted) {
      EXPECT_EQ(s.w.prefs().GetString("DefaultName"), c.typed);
      EXPECT_EQ(s.w.engine.pendingSceneName(), "MainMenu");
      EXPECT_EQ(s.status.text, "");
    } else {
      // HasKey also catches a refused name being stored as an empty string, which GetString alone
      // would not reveal.
      EXPECT_FALSE(s.w.prefs().HasKey("DefaultName"));
      EXPECT_EQ(s.w.engine.pendingSceneName(), "");
      EXPECT_EQ(s.status.text, "Name Atleast 4 characters, max 16 char");
      EXPECT_EQ(s.field.text(), c.typed) << "the typed text stays for correcting";
    }
  }
}

// The gate asks for 2 characters while setName asks for 4, so a stored "Al" passes here although
// the menu would refuse it.
TEST(NameGate, LetsThroughAnyStoredNameOfTwoOrMoreCharacters) {
  for (const auto& [name, passes] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"A", false}, {"Al", true}, {"Bob", true}}) {
    SCOPED_TRACE(name);
    GameWorld w;
    // The empty case leaves the key absent, as in a fresh profile.
    if (!name.empty()) w.prefs().SetString("DefaultName", name);
    w.Add<NameGate>();
    EXPECT_EQ(w.FrameLoads(), passes ? "MainMenu" : "");
  }
}

TEST(NameGate, WaitsUntilANameIsStoredWhileTheSceneRuns) {
  GameWorld w;
  w.Add<NameGate>();
  // Several frames without a name show that the gate goes on checking and does not decide once at
  // creation.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.FrameLoads(), "");
  w.prefs().SetString("DefaultName", "Zed");  // a cloud restore writes the name
  EXPECT_EQ(w.FrameLoads(), "MainMenu");
}

// One sequence on one profile: the steps after the reset depend on the flags being gone.
TEST(MainMnutesting, HeroChoicePlayAndResetWorkOnTheProfile) {
  NameScreen s;
  s.menu.Slecthero(5);
  EXPECT_EQ(s.w.prefs().GetInt("hro"), 5);
  s.menu.Slecthero(42);  // no range check: the buttons pass valid indices
  EXPECT_EQ(s.w.prefs().GetInt("hro"), 42);

  // These flags would keep FirstRunGate and FirstRunSetup from acting, so their work further down
  // confirms the reset.
  s.w.prefs().SetString("DefaultName", "Ana");
  s.w.prefs().SetInt("LengthUI", 99990);
  s.w.prefs().SetInt("UILENGTHSETTED", 1);
  s.w.prefs().SetInt("WidthUI3", 1);
  s.w.prefs().SetInt("daifj", 1);
  s.menu.res();
  EXPECT_EQ(s.w.engine.pendingSceneName(), "") << "reset loads no scene";
  for (const char* key : {"hro", "LengthUI", "UILENGTHSETTED", "WidthUI3", "daifj"}) {
    // The key must be absent, not merely 0; a reset that wrote zeros would pass the GetInt check
    // alone.
    EXPECT_FALSE(s.w.prefs().HasKey(key)) << key;
    EXPECT_EQ(s.w.prefs().GetInt(key), 0) << key;
  }
  EXPECT_EQ(s.w.prefs().GetString("DefaultName"), "");

  // The profile is fresh again: the next run gives the balance and shows the tutorial.
  s.w.Add<FirstRunGate>();
  EXPECT_EQ(s.w.engine.pendingSceneName(), "Tutorial");
  s.w.Add<FirstRunSetup>();
  EXPECT_EQ(s.w.prefs().GetInt("LengthUI"), 99990);

  s.menu.goscene();
  // A later LoadScene replaces the pending one, so this overrides the scenes requested by the gate
  // and the setup.
  EXPECT_EQ(s.w.engine.pendingSceneName(), "SampleScene");
}

TEST(PlayerNameLabel, FollowsTheStoredName) {
  GameWorld w;
  TextLabel& label = w.Object("Label").AddComponent<TextLabel>();
  w.Add<PlayerNameLabel>([&](PlayerNameLabel& p) { p.label = label; });
  w.engine.Frame(0.02f);
  EXPECT_EQ(label.text, "");
  // Stored after the label has already run a frame, so reading the name only at creation would
  // fail the test.
  w.prefs().SetString("DefaultName", "Ana");
  w.engine.Frame(0.02f);
  EXPECT_EQ(label.text, "Ana");
}

// Each block has its own world, so a scene loaded in one cannot influence the next.
TEST(SceneChanger, LoadsTheArgumentAtOnceOrTheConfiguredSceneAfterTheTimer) {
  {
    GameWorld w;
    // The configured scene differs from the argument, so the result shows which of the two was
    // used.
    sc& changer = w.Add<sc>([](sc& s) { s.sceneName = "Train"; });
    changer.ChangeScene("MainMenu");
    EXPECT_EQ(w.FrameLoads(), "MainMenu") << "timer 0 loads the argument";
  }
  {
    GameWorld w;
    sc& changer = w.Add<sc>([](sc& s) {
      s.timer = 2;
      s.sceneName = "Train";
    });
    changer.ChangeScene("MainMenu");
    // 1.9 s falls short of the 2 s timer; the next 0.2 s brings the total to 2.1 s, just past it.
    w.Run(1.9);
    EXPECT_EQ(w.engine.activeSceneName(), "");
    w.Run(0.2);
    EXPECT_EQ(w.engine.activeSceneName(), "Train") << "the argument is not used with a timer";
  }
  {
    GameWorld w;
    // ChangeScene is not called here, so the load can come only from loadOnStart.
    w.Add<sc>([](sc& s) {
      s.loadOnStart = true;
      s.sceneName = "Shop";
    });
    EXPECT_EQ(w.FrameLoads(), "Shop");
  }
}

// Adding the component already hides both objects and starts the first 35 s timer. The explicit
// call at 20 s starts another, due at 55 s, and must not cancel or delay the first.
TEST(Tutor, HidesBothObjectsAndShowsThem35SecondsLaterForEachCall) {
  GameWorld w;
  GameObject& first = w.Object("Hint1");
  GameObject& second = w.Object("Hint2");
  tutor& t = w.Add<tutor>([&](tutor& c) {
    c.firstDelayedObject = first;
    c.secondDelayedObject = second;
  });
  EXPECT_FALSE(first.activeSelf());
  EXPECT_FALSE(second.activeSelf());
  w.Run(20);
  t.HideAndScheduleShow();  // a second reveal; the first still fires at 35 s
  // 20 + 15.1 = 35.1 s, just past the first reveal.
  w.Run(15.1);
  EXPECT_TRUE(first.activeSelf());
  EXPECT_TRUE(second.activeSelf());
  // Hidden by hand, so only the second timer can show it again.
  first.SetActive(false);
  // 35.1 + 19.8 = 54.9 s, just before the second reveal at 55 s; the following 0.2 s passes it.
  w.Run(19.8);
  EXPECT_FALSE(first.activeSelf());
  w.Run(0.2);
  EXPECT_TRUE(first.activeSelf()) << "the second reveal, 35 s after its call";
}

TEST(ProfileFlags, FlagResetClearsTheConnectionCountersAndTheSetterWritesOne) {
  GameWorld w;
  // Non-zero values come first because missing keys would read as 0 even if FlagReset did nothing.
  w.prefs().SetInt("SGM", 2);
  w.prefs().SetInt("skibidinew", 17);
  w.Add<FlagReset>();
  EXPECT_EQ(w.prefs().GetInt("SGM"), 0);
  EXPECT_EQ(w.prefs().GetInt("skibidinew"), 0);

  PrefsFlagSetter& setter = w.Add<PrefsFlagSetter>();
  setter.SetFlag("daifj");
  // A second key shows that the setter follows its argument and is not tied to one flag.
  setter.SetFlag("pusimak3");
  EXPECT_EQ(w.prefs().GetInt("daifj"), 1);
  EXPECT_EQ(w.prefs().GetInt("pusimak3"), 1);
}

}  // namespace
}  // namespace arena
