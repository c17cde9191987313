// Cloud save and account id against a real service host: the encoded record, restore by a typed
// id, failed restores that change nothing, and the once-a-day backup.

#include "frontend/CloudSave.h"

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/Platform.h"
#include "frontend/AccountIdGenerator.h"
#include "tests/ServicesWorld.h"

namespace arena::testing {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using std::chrono::system_clock;

// 2026-03-05 10:00:00 UTC: the 5th.
const system_clock::time_point kFifth{seconds(1772704800)};

// Runs CloudSave and AccountIdGenerator through whole backups, restores and id creation, and
// judges them by the preferences, toasts, scene and host records they leave. MakeCloudSave builds
// the component under test, while Record and PutRecord reach the host over HTTP directly, so a
// stored record is checked independently of the code that wrote it. Preferences a test wants in
// the snapshot must be set before MakeCloudSave, because the snapshot and the daily check happen
// as the component is created. After starting a transfer a test has to wait with Settle or Until
// before it reads results.
class CloudSaveScreen : public ServicesWorld {
 protected:
  // Builds a CloudSave of our own, for the keys a test lists.
  CloudSave& MakeCloudSave(std::vector<std::string> keys) {
    GameObject& obj = engine->CreateObject("TestCloudSave");
    // Holds back the creation hook until this function returns, so the hook sees the url, keys and
    // objects assigned below. Without the scope it would run inside AddComponent, with no keys to
    // capture.
    Engine::BuildScope scope(*engine);
    CloudSave& c = obj.AddComponent<CloudSave>();
    c.databaseBaseUrl = settings.services.databaseBaseUrl;
    c.backupKeys = std::move(keys);
    c.restoreIdInput = engine->CreateObject("Input").AddComponent<InputField>();
    c.loadingIndicator = engine->CreateObject("Loading");
    c.linkedBadge = engine->CreateObject("Badge");
    c.loadingIndicator->SetActive(false);
    c.linkedBadge->SetActive(false);
    return c;
  }
  // Gives nullopt both when the request itself fails and for any status but 200. An expected body
  // therefore never matches a missing record.
  std::optional<std::string> Record(const std::string& id) {
    auto r = Http().Get(("/records/" + Web::Escape(id) + ".json").c_str());
    if (!r || r->status != 200) return std::nullopt;
    return r->body;
  }
  // The assertion ends only this helper when it fails; the calling test is marked failed but
  // carries on.
  void PutRecord(const std::string& id, const std::string& body) {
    auto r =
        Http().Put(("/records/" + Web::Escape(id) + ".json").c_str(), body, "application/json");
    ASSERT_TRUE(r && r->status == 200);
  }
};

TEST_F(CloudSaveScreen, BackupSendsTheSnapshotAsAsaThenFdf) {
  engine->SetUtcNow(kFifth);
  prefs().SetInt("dd", 5);  // today's backup already ran
  prefs().SetInt("A", 5);
  prefs().SetInt("B", -2);
  prefs().SetString("DefaultName", "Kim");
  prefs().SetString("sdksg", "ABCDEFGHIJKLMNO");
  CloudSave& save = MakeCloudSave({"A", "B"});
  prefs().SetInt("A", 99);  // after the snapshot: not in the backup
  save.BackupNow();
  EXPECT_EQ(prefs().GetInt("skfghq"), 1) << "linked at once, before any answer";
  ASSERT_TRUE(Settle());
  // The name goes under asa, and fdf joins key:value pairs with semicolons in the order of the key
  // list, with none at the end. A is 5 as captured, not the later 99.
  EXPECT_EQ(Record("ABCDEFGHIJKLMNO"), R"({"asa":"Kim","fdf":"A:5;B:-2"})");
  Frames(1);
  EXPECT_TRUE(save.linkedBadge->activeSelf());
}

TEST_F(CloudSaveScreen, RestoreWritesTheRecordAndStoresTheIdWithoutSpaces) {
  // The record sits under the id with its leading space, so this restore succeeds only if the
  // typed text is looked up unchanged. The space is dropped only when the id is stored, as "rid".
  PutRecord(" rid", R"({"asa":"Zed","fdf":"A:7;B:0"})");
  prefs().SetInt("A", 1);
  // Starts at 1 so that the restored 0 can't be mistaken for an unset preference.
  prefs().SetInt("B", 1);
  CloudSave& save = MakeCloudSave({"A", "B"});
  save.restoreIdInput->SetText(" rid");
  save.Restore();
  EXPECT_TRUE(save.loadingIndicator->activeSelf());
  ASSERT_TRUE(Until([&] { return engine->activeSceneName() == "MainMenu"; }));
  EXPECT_EQ(prefs().GetInt("A"), 7);
  EXPECT_EQ(prefs().GetInt("B"), 0);
  EXPECT_EQ(prefs().GetString("DefaultName"), "Zed");
  EXPECT_EQ(prefs().GetInt("skfghq"), 1);
  EXPECT_EQ(prefs().GetString("sdksg"), "rid");
}

TEST_F(CloudSaveScreen, AFailedRestoreShowsNotFoundAndChangesNothingBeyondItsFailingPart) {
  PutRecord("empty", R"({"asa":"Zed","fdf":""})");
  // Parts are applied as they are read: A becomes 3, B:x fails, and C:4 is never reached. The name
  // is written only after the parts, so it stays Kim even here.
  PutRecord("half", R"({"asa":"Zed","fdf":"A:3;B:x;C:4"})");
  // A name that isn't a string rejects the record before any part is applied, so A stays 1
  // although "A:3" is well formed.
  PutRecord("odd", R"({"asa":5,"fdf":"A:3"})");
  struct Case {
    const char* id;
    int aAfter;
  };
  for (const Case& c :
       {Case{"empty", 1}, Case{"nobody", 1}, Case{"a.b", 1}, Case{"odd", 1}, Case{"half", 3}}) {
    SCOPED_TRACE(c.id);
    prefs().SetInt("A", 1);
    prefs().SetString("DefaultName", "Kim");
    prefs().SetInt("skfghq", 0);
    prefs().SetString("sdksg", "mine");
    // Toasts pile up on the one engine across all cases, so each pass checks for exactly one more.
    std::size_t toastsBefore = engine->platform().toasts().size();
    CloudSave& save = MakeCloudSave({"A"});
    save.restoreIdInput->SetText(c.id);
    save.Restore();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(save.loadingIndicator->activeSelf());
    ASSERT_EQ(engine->platform().toasts().size(), toastsBefore + 1);
    EXPECT_EQ(engine->platform().toasts().back().message, "not found");
    EXPECT_EQ(prefs().GetInt("A"), c.aAfter);
    EXPECT_EQ(prefs().GetInt("C"), 0) << "nothing after the failing part";
    EXPECT_EQ(prefs().GetString("DefaultName"), "Kim");
    EXPECT_EQ(prefs().GetInt("skfghq"), 0);
    EXPECT_EQ(prefs().GetString("sdksg"), "mine");
    EXPECT_EQ(engine->activeSceneName(), "");
    // Each pass builds its own CloudSave, so this one is removed before the next case starts.
    engine->Destroy(save.gameObject());
    Frames(1);
  }
}

TEST_F(CloudSaveScreen, TheDailyBackupRunsOncePerUtcDayAndOnlyWhenLinked) {
  engine->SetUtcNow(kFifth);
  prefs().SetInt("A", 1);
  prefs().SetInt("skfghq", 1);
  prefs().SetString("sdksg", "daily1");
  MakeCloudSave({"A"});
  // The day of the month is stored on creation, before the delayed upload has run.
  EXPECT_EQ(prefs().GetInt("dd"), 5);
  Frames(60);  // past the 1 s delay
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Record("daily1"), R"({"asa":"","fdf":"A:1"})");

  // The same day again: no upload.
  prefs().SetString("sdksg", "daily2");
  MakeCloudSave({"A"});
  Frames(60);
  ASSERT_TRUE(Settle());
  // The id was switched to daily2 because daily1 already has a record, which could not show
  // whether a second upload took place.
  EXPECT_FALSE(Record("daily2"));

  // The next day, unlinked: the day is used up without an upload.
  engine->SetUtcNow(kFifth + hours(24));
  prefs().SetInt("skfghq", 0);
  MakeCloudSave({"A"});
  EXPECT_EQ(prefs().GetInt("dd"), 6);
  Frames(60);
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(Record("daily2"));

  // No keys to back up: the component stops before the day is even looked at.
  engine->SetUtcNow(kFifth + hours(48));
  MakeCloudSave({});
  // The clock now stands on the 7th, so a 6 here proves that the day was not recorded.
  EXPECT_EQ(prefs().GetInt("dd"), 6);
}

TEST_F(CloudSaveScreen, TheNewestScreenTakesTheSnapshotABackupSends) {
  prefs().SetInt("LengthUI", 250);
  prefs().SetString("DefaultName", "Ana");
  prefs().SetString("sdksg", "screen1");
  prefs().SetInt("skfghq", 1);  // linked: the screen's generator keeps the id
  Open(kCloudSaveScene);
  prefs().SetInt("LengthUI", 0);
  // Leaving for another scene makes the next Open build a fresh CloudSave. LengthUI was 250 for
  // the first one and is 0 for the second, which tells the two snapshots apart.
  Open(kRemoteConfigScene);
  Open(kCloudSaveScene);  // a new CloudSave captures again
  Find<CloudSave>("CloudSave").BackupNow();
  ASSERT_TRUE(Settle());
  auto body = Record("screen1");
  ASSERT_TRUE(body);
  auto j = nlohmann::json::parse(*body);
  EXPECT_EQ(j["asa"], "Ana");
  // rfind with position 0 is a starts-with test: only the first two keys are fixed here, and the
  // rest of the list may grow.
  EXPECT_EQ(j["fdf"].get<std::string>().rfind("LengthUI:0;hro:0", 0), 0u) << *body;
}

TEST(AccountIdGenerator, GeneratesForUnlinkedProfilesOnlyAndDisplayOnlyNeverGenerates) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";  // 30: the last 5 are never used
  struct Case {
    const char* name;
    bool displayOnly;
    int linked;
    std::string alphabet;
    bool generates;
  };
  for (const Case& c :
       {Case{"unlinked", false, 0, alphabet, true}, Case{"linked", false, 1, alphabet, false},
        Case{"display only", true, 0, alphabet, false},
        Case{"alphabet of 24", false, 0, alphabet.substr(0, 24), false}}) {
    SCOPED_TRACE(c.name);
    Engine engine;
    engine.prefs().SetString("sdksg", "stored");
    engine.prefs().SetInt("skfghq", c.linked);
    GameObject& obj = engine.CreateObject("gen");
    AccountIdGenerator* made = nullptr;
    {
      Engine::BuildScope scope(engine);  // fields are set before the creation hook
      made = &obj.AddComponent<AccountIdGenerator>();
      made->alphabet = c.alphabet;
      made->displayOnly = c.displayOnly;
      made->idField = obj.AddComponent<InputField>();
    }
    AccountIdGenerator& g = *made;
    // Read only after the scope has closed, since the creation hook that may replace the stored id
    // runs at that point.
    std::string id = engine.prefs().GetString("sdksg");
    if (c.generates) {
      ASSERT_EQ(id.size(), 15u);
      // The first 25 characters are A to Y, so a Z or a digit in the id fails the check.
      EXPECT_EQ(id.find_first_not_of(alphabet.substr(0, 25)), std::string::npos) << id;
    } else {
      EXPECT_EQ(id, "stored");
    }
    // Only a display-only generator fills the field; one that has just made a new id leaves it
    // empty.
    EXPECT_EQ(g.idField->text(), c.displayOnly ? "stored" : "");
  }
}

}  // namespace
}  // namespace arena::testing
