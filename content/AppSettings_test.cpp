/*
 * Checks the settings loader against the shipped file, small inline documents and a table of
 * faulty ones. The first test ties two content files together, the server list and the room board,
 * so a change to either can break it. The rest pin down copies, field reading, error wording and
 * the order in which the file path is chosen. The path test changes the process environment and
 * clears it again, because the shipped-file test depends on the same lookup.
 */
#include "content/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "content/ServicesContent.h"

namespace arena {
namespace {

TEST(AppSettings, TheShippedFileNamesTheLocalRoomServerForEveryRoomOfTheBoard) {
  RoomSettings s = LoadAppSettings(AppSettingsPath());
  ASSERT_FALSE(s.servers.empty());
  for (const net::AppSettings& entry : s.servers) {
    EXPECT_EQ(entry.serverAddress, "udp:127.0.0.1:7450");
  }
  EXPECT_EQ(s.sendRate, 20);
  // The board stores its room number (1..Length) as the settings row, and the table has
  // ceil(n / 16) rows: every room of the shipped board must find its row.
  ServicesContentSettings board = ServicesContentSettings::Load();
  // Strictly greater, because rows count from 0 while rooms count from 1. With 10 rooms, 160
  // entries make rows 0..9 and leave room 10 without one; 161 entries already make the eleventh
  // row.
  EXPECT_GT(s.servers.size(), 16u * static_cast<std::size_t>(board.roomBoardLength));
}

TEST(AppSettings, CopiesStandAnEntryThatManyTimes) {
  RoomSettings s = ParseAppSettings(R"({"servers": [
      {"name": "a", "serverAddress": "udp:10.0.0.5:7450", "copies": 3},
      {"name": "b", "serverAddress": "udp:10.0.0.6:7450"}]})",
                                    "test.json");
  // Entry "a" takes indexes 0 to 2, so index 2 is its last copy and index 3 shows that "b", with
  // no "copies", stands once.
  ASSERT_EQ(s.servers.size(), 4u);
  EXPECT_EQ(s.servers[2].name, "a");
  EXPECT_EQ(s.servers[3].name, "b");
}

TEST(AppSettings, ReadsEveryEntryAndTheSendRate) {
  RoomSettings s = ParseAppSettings(R"({"servers": [
      {"name": "eu", "appKey": "k1", "serverAddress": "udp:10.0.0.5:7450"},
      {"name": "local", "serverAddress": "loopback:arena"}], "sendRate": 30})",
                                    "test.json");
  ASSERT_EQ(s.servers.size(), 2u);
  EXPECT_EQ(s.servers[0].name, "eu");
  EXPECT_EQ(s.servers[0].appKey, "k1");
  // The second entry leaves out "appKey", which must be accepted, unlike a missing name or
  // address.
  EXPECT_EQ(s.servers[1].appKey, "");
  EXPECT_EQ(s.servers[1].serverAddress, "loopback:arena");
  EXPECT_EQ(s.sendRate, 30);
}

TEST(AppSettings, WrongFilesAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each expected text is only a part of the message, so wording around it may change freely.
  // Every document holds one fault, since the parser stops at the first it meets. The "b" case
  // puts its fault in the second entry to prove that the message gives the index, counted from 0,
  // and the name.
  const Case cases[] = {
      {"{", "test.json: not valid JSON"},
      {"[]", "expected an object"},
      {R"({"servers": []})", "must list at least one server entry"},
      {R"({"server": []})", "unknown setting \"server\""},
      {R"({"servers": [3]})", "server entry 0 is not an object"},
      {R"({"servers": [{"serverAddress": "udp:1.2.3.4:5"}]})", "entry 0: \"name\" is missing"},
      {R"({"servers": [{"name": "", "serverAddress": "udp:1.2.3.4:5"}]})", "\"name\" is empty"},
      {R"({"servers": [{"name": "a", "serverAddress": 7450}]})",
       "\"serverAddress\" is not a string"},
      {R"({"servers": [{"name": "a", "serverAddress": "udp:1.2.3.4:5"},
                       {"name": "b", "serverAddress": "udp:127.0.0.1:99999"}]})",
       "server entry 1 (\"b\"): server address \"udp:127.0.0.1:99999\""},
      {R"({"servers": [{"name": "a", "serverAddress": "tcp://x"}]})", "server address \"tcp://x\""},
      {R"({"servers": [{"name": "a", "serverAddress": "loopback:"}]})", "names no in-process"},
      {R"({"servers": [{"name": "a", "addr": "udp:1.2.3.4:5"}]})", "unknown field \"addr\""},
      {R"({"servers": [{"name": "a", "serverAddress": "udp:1.2.3.4:5", "copies": 0}]})",
       "\"copies\" must be a whole number from 1 to 4096"},
      {R"({"servers": [{"name": "a", "serverAddress": "udp:1.2.3.4:5", "copies": 1.5}]})",
       "\"copies\" must be"},
      {R"({"servers": [{"name": "a", "serverAddress": "udp:1.2.3.4:5", "copies": 5000}]})",
       "\"copies\" must be"},
      {R"({"servers": [{"name": "a", "serverAddress": "udp:1.2.3.4:5"}], "sendRate": 0})",
       "\"sendRate\" must be"},
      {R"({"servers": [{"name": "a", "serverAddress": "udp:1.2.3.4:5"}], "sendRate": "20"})",
       "\"sendRate\" must be"},
  };
  for (const Case& c : cases) {
    try {
      ParseAppSettings(c.json, "test.json");
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const AppSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // A file that cannot be opened must give the same exception type as a faulty one, so callers
  // need a single handler.
  EXPECT_THROW(LoadAppSettings("/nonexistent/app_settings.json"), AppSettingsError);
}

TEST(AppSettings, TheCommandLineBeatsTheEnvironmentWhichBeatsTheShippedFile) {
  std::filesystem::path shipped = AppSettingsPath();
  EXPECT_EQ(shipped.filename(), "app_settings.json");
  setenv(kAppSettingsEnv, "/etc/arena/rooms.json", 1);
  EXPECT_EQ(AppSettingsPath(), "/etc/arena/rooms.json");
  // The variable is still set here, which is what proves that the command line wins over it.
  EXPECT_EQ(AppSettingsPath("mine.json"), "mine.json");
  // Clearing the variable restores the fallback for the check below and for later tests in the
  // same process.
  unsetenv(kAppSettingsEnv);
  EXPECT_EQ(AppSettingsPath(), shipped);
}

}  // namespace
}  // namespace arena
