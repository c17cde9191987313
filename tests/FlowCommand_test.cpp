// `arena flow` as a program: one player through the whole game from a fresh profile, then again
// on the profile it left, which skips the tutorial and the name entry.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the program named by ARENA_BIN as a child process and judges it by its exit code, its
// printed text and the files it leaves. RunArena captures the output, and Scenes reduces it to the
// order of scenes visited. The fixture skips every test when ARENA_BIN is unset, which RunArena
// relies on, and gives each test a temporary directory. Tests that pass a profile keep it there,
// so a second run can pick up what the first one stored.
struct ArenaRun {
  int exitCode = -1;
  std::string out;
};

ArenaRun RunArena(const std::string& args) {
  const char* bin = std::getenv("ARENA_BIN");
  ArenaRun run;
  // A shell parses this line, so callers must quote paths within args themselves. Standard error
  // is merged in, which lets the tests search error messages in the same text.
  std::string command = "'" + std::string(bin) + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // Called only after the output has been read to its end; closing earlier could cut the child off
  // while it is still writing.
  int status = pclose(pipe);
  // A child that did not exit normally gives -1, the same value as a pipe that never opened.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The scenes the run printed, in order.
std::vector<std::string> Scenes(const std::string& out) {
  std::vector<std::string> scenes;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    // A last line without a newline still counts: it ends at the end of the text, and the next
    // position then stops the loop.
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    at = end + 1;
    // Scene lines are read only up to the profile listing, so nothing printed there can pass for a
    // scene.
    if (line.rfind("profile", 0) == 0) break;
    std::size_t s = line.find(" s  ");
    if (s == std::string::npos) continue;
    // Skips the four characters of the marker and keeps the next word: "1.5 s  Shop opens" gives
    // "Shop".
    std::string rest = line.substr(s + 4);
    scenes.push_back(rest.substr(0, rest.find(' ')));
  }
  return scenes;
}

class FlowCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("ARENA_BIN") == nullptr) GTEST_SKIP() << "ARENA_BIN is not set";
    // The process id keeps test programs running at the same time out of each other's directory.
    dir =
        std::filesystem::temp_directory_path() / ("arena-flow-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // TearDown also runs after a skip, when dir is still empty; the error_code overload reports
    // trouble without throwing.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
};

TEST_F(FlowCommand, PlaysFromAFreshProfileToTheEndOfTraining) {
  ArenaRun run = RunArena("flow");
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(Scenes(run.out),
            (std::vector<std::string>{"Start", "Tutorial", "Start", "Name", "MainMenu", "Shop",
                                      "MainMenu", "Reward", "MainMenu", "RoomBoard", "SampleScene",
                                      "Start", "Name", "MainMenu", "Train", "wl"}))
      << run.out;
  EXPECT_NE(run.out.find("first run: the tutorial is not done"), std::string::npos);
  EXPECT_NE(run.out.find("room 1 tapped on the room board"), std::string::npos);
  // Five autopilot players join the room; the match runs to a result.
  EXPECT_NE(run.out.find("the match is over ("), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("[error]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("every bot is down"), std::string::npos);
  for (const char* key : {"daifj", "DefaultName", "\"Pilot\"", "hro", "pusimak1", "WidthUI1",
                          "WidthUIStabilizer", "LengthUI", "HeightUI", "Room"}) {
    // A plain substring search. "Pilot" is matched with its quotes, as a printed value, and is the
    // name used when no --name is given.
    EXPECT_NE(run.out.find(key), std::string::npos) << key << "\n" << run.out;
  }
}

TEST_F(FlowCommand, AKeptProfileSkipsTheTutorialAndTheNameEntryNextTime) {
  std::string profile = (dir / "player.db").string();
  ArenaRun first = RunArena("flow --profile '" + profile + "' --name Zora");
  ASSERT_EQ(first.exitCode, 0) << first.out;
  ASSERT_TRUE(std::filesystem::exists(profile));
  // No --name this time, so the "Zora" expected below can only come from the kept profile.
  ArenaRun second = RunArena("flow --opponents 0 --profile '" + profile + "'");
  ASSERT_EQ(second.exitCode, 0) << second.out;
  std::vector<std::string> scenes = Scenes(second.out);
  // Must stop the test here, because the checks below index the first three scenes.
  ASSERT_GE(scenes.size(), 3u) << second.out;
  EXPECT_EQ(scenes[0], "Start");
  EXPECT_EQ(scenes[1], "Name");
  EXPECT_EQ(scenes[2], "MainMenu") << "the stored name passes the name gate";
  EXPECT_NE(second.out.find("\"Zora\""), std::string::npos) << second.out;
  // Alone in the room, the lobby finds a team empty and sends the player to train.
  EXPECT_NE(second.out.find("no match could start"), std::string::npos) << second.out;
}

TEST_F(FlowCommand, ADamagedProfileIsAClearErrorAndIsLeftAsItWas) {
  std::string profile = (dir / "broken.db").string();
  {
    FILE* f = std::fopen(profile.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a preference file", f);
    std::fclose(f);
  }
  ArenaRun run = RunArena("flow --profile '" + profile + "'");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.out.find("broken.db"), std::string::npos) << run.out;
  // The text written above is 29 bytes, since fputs adds no newline; a rewritten or extended file
  // would show in the size.
  EXPECT_EQ(std::filesystem::file_size(profile), 29u);
}

}  // namespace
