// The room board scene against a real service host: rows paired with entries, the running mark,
// "sig", the page fields, the personal entry panel and the client's refusals.

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "room/LeaderboardShowcase.h"
#include "services/LeaderboardClient.h"
#include "tests/ServicesWorld.h"

namespace arena::testing {
namespace {

// Drives the room board scene against a service host and checks the rows, the preferences and what
// the host has stored. Upload and HostBoard talk to the host directly, past the scene's own
// client, so tests can prepare entries and see the stored result. The running mark is a ">" at the
// end of the stored username: the board strips it and shows PLAYING, unless the "sig" preference
// is 1. Answers arrive in later frames, so tests wait with Settle or Until before they read a row.
const std::string kBoardPath = "/leaderboards/" + kTestBoardKey + "/entries";

class RoomBoard : public ServicesWorld {
 protected:
  // The room number serves as the user id, which is what ties an entry to its room. Score 0 and a
  // single space as extra match what the board itself uploads.
  void Upload(const std::string& name, int room) {
    auto r = Http().Post(kBoardPath.c_str(),
                         Web::EncodeForm({{"username", name},
                                          {"score", "0"},
                                          {"extra", " "},
                                          {"userGuid", std::to_string(room)}}),
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(r && r->status == 200);
  }
  // A failed request gives a null JSON value, whose size is 0, so a wait for a certain size or
  // name simply goes on.
  nlohmann::json HostBoard() {
    auto r = Http().Get(kBoardPath.c_str());
    return r ? nlohmann::json::parse(r->body)["entries"] : nlohmann::json();
  }
  LeaderboardShowcase& Board() { return Find<LeaderboardShowcase>("RoomBoard"); }
  // Counts rows from 1, so Row(6) is index 5, and at() throws past the end. This is the position
  // on the board, not the room shown there: with one entry stored for room 3, Row(1) shows "Room
  // 3".
  EntryDisplay& Row(int room) {
    return *Board().roomRows.at(static_cast<std::size_t>(room - 1))->GetComponent<EntryDisplay>();
  }
  // Opens the board and waits for its first load (0.2 s after creation) to be shown.
  void OpenLoaded() {
    Open(kRoomBoardScene);
    Frames(15);
    ASSERT_TRUE(Settle());
  }
};

TEST_F(RoomBoard, FourEntriesOnSixRowsPairByPositionAndRowsJoinTheirOwnRoom) {
  Upload("Room 1", 1);
  Upload("Room 2", 2);
  Upload("Room 3>", 3);
  Upload("Room 4", 4);
  prefs().SetInt("Room", 2);  // this device's user id
  Open(kRoomBoardScene);
  EXPECT_EQ(engine->targetFrameRate(), 90);
  ASSERT_EQ(Board().roomRows.size(), 6u);
  EXPECT_EQ(Row(6)._usernameText->text, "Room 6") << "rows are named before any answer";
  // Up to the first load, 0.2 s after creation; its answer comes in a later frame.
  for (int i = 0; i < 20 && engine->web().inFlight() == 0; ++i) engine->Frame(0.02f);
  CanvasGroup& panel = *Board()._leaderboardLoadingPanel;
  // Has to be read before Settle, which lets the answer in and so hides the panel.
  EXPECT_EQ(panel.alpha, 1) << "the loading panel shows while the query runs";
  EXPECT_EQ(panel.gameObject().GetComponentInChildren<TextLabel>()->text, "Loading.");
  engine->Frame(0.25f);
  EXPECT_EQ(panel.gameObject().GetComponentInChildren<TextLabel>()->text, "Loading..");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(panel.alpha, 0);
  EXPECT_FALSE(panel.blocksRaycasts);

  struct Want {
    int room;
    const char* rank;
    const char* name;
    const char* status;
  };
  // Entries fill the rows in order, so four entries leave rows 5 and 6 without a rank but with
  // their own names. The stored "Room 3>" loses its mark and turns into the PLAYING status.
  for (const Want& w : {Want{1, "1st", "Room 1", "AVAIBLE"}, Want{2, "2nd", "Room 2", "AVAIBLE"},
                        Want{3, "3rd", "Room 3", "<color=yellow>PLAYING</color>"},
                        Want{4, "4th", "Room 4", "AVAIBLE"}, Want{5, "", "Room 5", "AVAIBLE"},
                        Want{6, "", "Room 6", "AVAIBLE"}}) {
    SCOPED_TRACE(w.room);
    EXPECT_EQ(Row(w.room)._rankText->text, w.rank);
    EXPECT_EQ(Row(w.room)._usernameText->text, w.name);
    EXPECT_EQ(Row(w.room)._scoreText->text, w.status);
    EXPECT_EQ(Row(w.room).roomNumber, w.room);
  }
  EXPECT_NE(Row(1)._timeText->text.find("(UTC)"), std::string::npos);
  EXPECT_EQ(Row(6)._timeText->text, "") << "a row without an entry keeps the template's texts";
  // Row 2 is highlighted because the "Room" preference, this device's user id, is 2.
  EXPECT_EQ(Row(2).background->color, (Color{1, 0.92156863f, 0.015686275f, 1}));
  EXPECT_EQ(Row(3).background->color, Color::White());

  // Row 5 has no entry and can still be joined. No frame runs after the click, so the scene change
  // is still pending when it is checked.
  ASSERT_TRUE(Row(5).gameObject().GetComponent<Button>()->Click());
  EXPECT_EQ(prefs().GetInt("Room"), 5);
  EXPECT_EQ(prefs().GetInt("Server"), 5);
  EXPECT_EQ(engine->pendingSceneName(), "SampleScene");
}

TEST_F(RoomBoard, RunningMarkComesAndGoesAndSigShowsEveryRoomFree) {
  prefs().SetInt("Room", 3);
  OpenLoaded();
  Board().MarkRoomRunning();
  // Room 3 holds the only entry, so it lands on the first row.
  ASSERT_TRUE(Until([&] { return Row(1)._scoreText->text == "<color=yellow>PLAYING</color>"; }))
      << "the uploading device reloads after a stored upload";
  EXPECT_EQ(Row(1)._usernameText->text, "Room 3");
  EXPECT_EQ(HostBoard()[0]["Username"], "Room 3>");
  EXPECT_EQ(HostBoard()[0]["Score"], 0);
  EXPECT_EQ(HostBoard()[0]["Extra"], " ");

  // No one has freed the room yet, so the AVAIBLE below comes from "sig" alone.
  prefs().SetInt("sig", 1);
  Board().Load();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Row(1)._usernameText->text, "Room 3");
  EXPECT_EQ(Row(1)._scoreText->text, "AVAIBLE");

  prefs().SetInt("sig", 0);
  Board().MarkRoomFree();
  // Waits for the host's copy first and then for the board's reload; the row could still show the
  // old status once the host has the new name.
  ASSERT_TRUE(Until([&] { return HostBoard()[0]["Username"] == "Room 3"; }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Row(1)._scoreText->text, "AVAIBLE");
  EXPECT_EQ(HostBoard().size(), 1u) << "one entry per room";
}

TEST_F(RoomBoard, PageAndTakeFieldsFallBackClampAndPickThePage) {
  for (int room = 1; room <= 6; ++room) Upload("Room " + std::to_string(room), room);
  OpenLoaded();
  InputField& page = *Board()._pageInput;
  InputField& take = *Board()._entriesToTakeInput;
  EXPECT_EQ(page.placeholder, "1");
  EXPECT_EQ(take.placeholder, "100");
  struct Case {
    const char* page;
    const char* take;
    const char* pageAfter;
    const char* takeAfter;
  };
  // A page that is no number or is below 1 becomes 1. A take value that is no number becomes 100,
  // while numbers are held to 1..100: 500 gives 100 and 0 gives 1. Spaces around a number are
  // dropped.
  for (const Case& c : {Case{"abc", "500", "1", "100"}, Case{"0", "0", "1", "1"},
                        Case{"-3", "x", "1", "100"}, Case{" 2 ", "2", "2", "2"}}) {
    SCOPED_TRACE(std::string(c.page) + " / " + c.take);
    page.SetText(c.page);
    take.SetText(c.take);
    // An edited field stays yellow until Load has taken its value, and Load corrects both texts at
    // once, before any answer.
    EXPECT_EQ(page.backgroundColor, (Color{1, 0.92156863f, 0.015686275f, 1}));
    Board().Load();
    EXPECT_EQ(page.text(), c.pageAfter);
    EXPECT_EQ(take.text(), c.takeAfter);
    EXPECT_EQ(page.backgroundColor, Color::White());
    EXPECT_EQ(take.backgroundColor, Color::White());
    ASSERT_TRUE(Settle());
  }
  // Page 2 of 2 per page: entries 3 and 4 land on the first two rows.
  EXPECT_EQ(Row(1)._usernameText->text, "Room 3");
  EXPECT_EQ(Row(2)._usernameText->text, "Room 4");
  // The rank counts over the whole board, not within the page.
  EXPECT_EQ(Row(2)._rankText->text, "4th");

  page.SetText("1");
  // Page 1 is the lowest, so going back from it changes nothing, while 2 forward gives 3.
  Board().ChangePageBy(-1);
  EXPECT_EQ(page.text(), "1");
  Board().ChangePageBy(2);
  EXPECT_EQ(page.text(), "3");
  EXPECT_EQ(engine->web().inFlight(), 0u) << "changing the page does not load";
}

TEST_F(RoomBoard, PersonalEntrySlidesInAndDeleteRemovesTheRoomsEntry) {
  Upload("Room 1", 1);
  Upload("Room 2>", 2);
  prefs().SetInt("Room", 2);
  OpenLoaded();
  RectTransform& panel = *Board()._personalEntryPanel;
  const float startX = panel.anchoredPosition.x;
  ASSERT_GT(startX, 0);
  Board().GetPersonalEntry();
  // Small frames catch the slide just after it starts, before it has covered much of the way.
  ASSERT_TRUE(Until([&] { return Board().isSliding(); }, 0.01f));
  EXPECT_EQ(Board()._personalEntryText->text, "2nd. Room 2> : 0");
  engine->Frame(0.1f);  // 4 x 0.1 of the way
  // A 0.1 s frame covers 0.4 of the way, leaving 0.6 of startX. The small frames before it may
  // already have moved the panel by about 0.04 each, hence the tolerance of a tenth of startX.
  EXPECT_NEAR(panel.anchoredPosition.x, startX * (1 - 0.4f) + 0 * 0.4f, startX * 0.1f);
  // Another 0.3 s would bring the total past the full way, so the panel must stop at exactly 0 and
  // not run beyond it.
  Frames(3, 0.1f);
  EXPECT_EQ(panel.anchoredPosition.x, 0);
  EXPECT_FALSE(Board().isSliding());

  Board().DeleteEntry();
  ASSERT_TRUE(Until([&] { return HostBoard().size() == 1; }));
  // The entry deleted is the one for this device's "Room" preference, 2, so room 1's is the one
  // that stays.
  EXPECT_EQ(HostBoard()[0]["UserGuid"], "1");

  Board().AddPlayerScore();
  Board().AddPlayerScore();
  EXPECT_EQ(Board()._playerScoreText->text, "Your score: 2");
}

TEST_F(RoomBoard, TheClientRefusesBadNamesAndSendsNothing) {
  GameObject& owner = engine->CreateObject("owner");
  services::LeaderboardClient client(*engine, owner, settings.services.leaderboardBaseUrl);
  std::vector<std::string> errors;
  auto upload = [&](const std::string& name) {
    client.UploadNewEntry(
        kTestBoardKey, name, 0, " ", [](bool) {},
        [&](const std::string& e) { errors.push_back(e); });
  };
  upload("Room 1");  // no user id yet
  client.Initialize();
  upload("");
  upload(std::string(128, 'n'));
  // One refusal each for the missing user id, the empty name and the name of 128 characters. They
  // are reported within the call, as no frame has run yet.
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(engine->web().inFlight(), 0u);
  // 127 characters is the longest name accepted.
  upload(std::string(127, 'n'));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(HostBoard().size(), 1u);

  prefs().SetInt("Room", 9);
  client.ResetPlayer();
  // The id follows the "Room" preference as it stands when ResetPlayer runs.
  EXPECT_EQ(client.userGuid(), "9");
}

}  // namespace
}  // namespace arena::testing

namespace arena::testing {
namespace {

TEST(ServicesContentSettings, TheShippedFilePointsAtALocalHostAndIsChecked) {
  ServicesContentSettings s = ServicesContentSettings::Load();
  // rfind with position 0 can match only at the start, so this checks the prefix.
  EXPECT_EQ(s.services.leaderboardBaseUrl.rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_GT(s.roomBoardLength, 0);
  EXPECT_THROW(ServicesContentSettings::Parse(R"({"linkUrl":"x"})", "Services.json"),
               services::SettingsError);
}

}  // namespace
}  // namespace arena::testing
