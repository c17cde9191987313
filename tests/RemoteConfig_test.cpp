// The remote configuration screen against a real service host serving the record from a file.

#include "frontend/RemoteConfig.h"

#include "engine/TextLabel.h"
#include "frontend/RemoteConfigFetcher.h"
#include "tests/ServicesWorld.h"

namespace arena::testing {
namespace {

// Opens the remote configuration scene against a host that serves the record from a file, and
// checks the notices, labels and stored preferences that result. Each case clears the preferences,
// seeds those it needs and arranges the file before opening the scene, so the fetch finds them in
// place, then waits for Settle before reading anything. The last test parses records directly,
// without scene or host.
class RemoteConfigScreen : public ServicesWorld {
 protected:
  RemoteConfigFetcher& Fetcher() { return Find<RemoteConfigFetcher>("RemoteConfigFetcher"); }
  bool Shown(const char* name) {
    // Reads the object's own active flag, so a hidden notice is still found. A name that matches
    // nothing fails the test rather than passing as hidden.
    for (GameObject* o : engine->AllObjects())
      if (o->name() == name) return o->activeSelf();
    ADD_FAILURE() << name;
    return false;
  }
};

TEST_F(RemoteConfigScreen, TheRecordIsAppliedOnce) {
  struct Case {
    const char* name;
    std::string record;
    int balance;
    // Expected only when GameDelayJoin is above the build's 5: 6 shows the notice, while 5, 4 and
    // a missing member do not.
    bool update;
    int sig;
    bool optional;
    const char* rate;
    // The balance divided by saf: 50 / 4 shows 12.5 and 99990 / 1000 shows 99.99. A missing saf
    // counts as 0, so 7 shows Infinity and 0 shows NaN.
    const char* converted;
  };
  // The build's version is 5.
  const std::vector<Case> cases = {
      {"newer version", R"({"GameDelayJoin":6,"saf":4,"ck":0,"zg":0})", 50, true, 0, false, "4",
       "12.5"},
      {"same version", R"({"GameDelayJoin":5,"saf":1000})", 99990, false, 0, false, "1000",
       "99.99"},
      {"older version", R"({"GameDelayJoin":4,"saf":3})", 0, false, 0, false, "3", "0"},
      {"only the version", R"({"GameDelayJoin":6})", 7, true, 0, false, "0", "Infinity"},
      {"busy display off", R"({"ck":-1,"zg":1,"saf":2})", 1, false, 1, true, "2", "0.5"},
      {"zero balance at rate zero", R"({})", 0, false, 0, false, "0", "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().DeleteAll();
    prefs().SetInt("LengthUI", c.balance);
    prefs().SetInt("sig", 1 - c.sig);  // overwritten by every fetch
    WriteConfig(c.record);
    Open(kRemoteConfigScene);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown("UpdateNotice"), c.update);
    EXPECT_EQ(prefs().GetInt("SpawnChar"), c.update ? 1 : 0);
    EXPECT_EQ(prefs().GetInt("UI SETTED LENGTH"), 1);
    EXPECT_EQ(prefs().GetInt("sig"), c.sig);
    EXPECT_EQ(Shown("OptionalNotice"), c.optional);
    EXPECT_FALSE(Shown("ErrorNotice"));
    EXPECT_EQ(Fetcher().rateLabel->text, c.rate);
    EXPECT_EQ(Fetcher().convertedBalanceLabel->text, c.converted);
    EXPECT_EQ(prefs().GetInt("LengthUI"), c.balance) << "the balance is only read";
  }
}

TEST_F(RemoteConfigScreen, AFailedOrUnreadableFetchChangesNoPreference) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Only a failed request raises the notice; a body that arrives but is no usable record is
    // dropped silently.
    bool errorNotice;
  };
  const std::vector<Case> cases = {
      {"error status", [&] { std::remove(ConfigPath().c_str()); }, true},
      // The host will not serve a file that is not JSON: that is an error status too.
      {"file not JSON", [&] { WriteConfig("not json"); }, true},
      {"not an object", [&] { WriteConfig("[1, 2]"); }, false},
      {"not a record", [&] { WriteConfig(R"({"saf":"four"})"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs().DeleteAll();
    // An applied record without ck and zg would set this to 0, so a 1 afterwards shows that
    // nothing was applied.
    prefs().SetInt("sig", 1);
    c.arrange();
    Open(kRemoteConfigScene);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown("ErrorNotice"), c.errorNotice);
    EXPECT_FALSE(Shown("UpdateNotice"));
    EXPECT_EQ(prefs().GetInt("sig"), 1);
    EXPECT_FALSE(prefs().HasKey("UI SETTED LENGTH"));
    EXPECT_EQ(Fetcher().rateLabel->text, "-") << "the labels keep their scene text";
  }
}

TEST(RemoteConfigRecord, MembersReadAsIntegersOrTheRecordIsRefused) {
  auto c = RemoteConfig::Parse(R"({"GameDelayJoin":3,"other":"x"})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GameDelayJoin, 3);
  EXPECT_EQ(c->saf, 0);
  // 1.5 has a fraction, 2147483648 is one past the largest 32-bit signed integer, and "{" is cut
  // short. One bad member refuses the whole record.
  for (const char* bad : {"[1]", R"({"saf":1.5})", R"({"ck":2147483648})", R"({"zg":null})", "{"})
    EXPECT_FALSE(RemoteConfig::Parse(bad)) << bad;
}

}  // namespace
}  // namespace arena::testing
