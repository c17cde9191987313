// `arena play` as a player runs it: the real program on a virtual display of its own, driven by a
// script of clicks, with screenshots and dumps of what it drew where. Checks positions and
// pixels of the game's own scenes; the screenshots stay under the build folder
// (artefacts/play/).

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/PrefStore.h"

namespace arena {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {0, 0, 0};
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Pixels of the rectangle whose colour passes `want`.
  template <class F>
  int Count(float x, float y, float rw, float rh, F want) const {
    int n = 0;
    for (int py = static_cast<int>(y); py < static_cast<int>(y + rh); ++py) {
      for (int px = static_cast<int>(x); px < static_cast<int>(x + rw); ++px) n += want(At(px, py));
    }
    return n;
  }
};

bool Bluish(std::array<int, 3> p) {
  return p[2] > 110 && p[2] > p[0] + 50 && p[2] > p[1] + 20;
}

class ArenaPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ARENA_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which names the build folder";
    arena_ = fs::path(bin) / "apps" / "arena";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(bin) / "artefacts" / "play" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // A returning player's profile: tutorial done, a name.
  std::string Profile(const std::string& name, const std::string& file = "profile.db") {
    std::string path = (dir_ / file).string();
    auto prefs = PrefStore::OpenFile(path);
    prefs->SetString("DefaultName", name);
    prefs->SetInt("daifj", 1);
    prefs->Save();
    return path;
  }

  // The command line of a run with `args` and a script, its output into `tag`.txt.
  std::string Command(const std::string& args, const std::string& script, const std::string& tag,
                      bool fixedStep = true) {
    std::ofstream(dir_ / (tag + "-script.txt")) << script;
    // Under the sanitizers Mesa's driver, unloaded at exit, leaves blocks the leak check cannot
    // name; the client's own code is leak-checked in process by ClientTest.
    return "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 exec " + arena_.string() +
           " play --headless --mute" + (fixedStep ? " --fixed-step" : "") + " --controls " +
           (dir_ / "controls.json").string() + " --script " +
           (dir_ / (tag + "-script.txt")).string() + " " + args + " > " +
           (dir_ / (tag + ".txt")).string() + " 2>&1";
  }
  std::string Output(const std::string& tag) const {
    std::ifstream in(dir_ / (tag + ".txt"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the program with `args` and a script; returns its exit status and keeps its output.
  int Play(const std::string& args, const std::string& script) {
    int status = std::system(Command(args, script, "play").c_str());
    output_ = Output("play");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Starts the program without waiting for it.
  pid_t Start(const std::string& command) {
    pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string In(const char* file) const { return (dir_ / file).string(); }

  json Layout(const char* file) const {
    std::ifstream in(dir_ / file);
    return json::parse(in, nullptr, false);
  }

  Picture Shot(const char* file) const {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(In(file).c_str(), &p.w, &p.h, &channels, 3);
    if (data != nullptr) {
      p.rgb.assign(data, data + static_cast<std::size_t>(p.w) * p.h * 3);
      stbi_image_free(data);
    }
    return p;
  }

  static const json* Find(const json& layout, const std::string& kind, const std::string& name) {
    for (const json& item : layout) {
      if (item["kind"] == kind && item["name"] == name) return &item;
    }
    return nullptr;
  }

  fs::path arena_, dir_;
  std::string output_;
};

TEST_F(ArenaPlayTest, AReturningPlayerStartsAtTheMainMenuWithItsButtons) {
  std::string profile = Profile("Ann");
  ASSERT_EQ(Play("--profile " + profile,
                 "1 shot " + In("menu.png") + "\n1 layout " + In("menu.json") + "\n1.1 quit\n"),
            0)
      << output_;
  json layout = Layout("menu.json");
  Picture shot = Shot("menu.png");
  ASSERT_EQ(shot.w, 1280);
  const json* name = Find(layout, "label", "PlayerName");
  ASSERT_NE(name, nullptr) << layout.dump();
  EXPECT_EQ((*name)["text"], "Ann") << "the menu shows the profile's name";
  for (const char* button : {"Play", "Shop", "Reward", "Train"}) {
    SCOPED_TRACE(button);
    const json* b = Find(layout, "button", button);
    ASSERT_NE(b, nullptr);
    float x = (*b)["x"], y = (*b)["y"], w = (*b)["w"], h = (*b)["h"];
    EXPECT_GT(x, 0);
    EXPECT_LT(x + w, 1280);
    EXPECT_GT(shot.Count(x, y, w, h, Bluish), w * h / 2) << "drawn as a button";
  }
}

TEST_F(ArenaPlayTest, TheRoomBoardShowsItsRowsFromTheServicesAndARowJoinsItsRoom) {
  std::string profile = Profile("Ann");
  ASSERT_EQ(Play("--profile " + profile + " --scene RoomBoard",
                 "2 shot " + In("board.png") + "\n2 layout " + In("board.json") +
                     "\n2.1 click-on EntryDisplay\n4 layout " + In("joined.json") + "\n4.1 quit\n"),
            0)
      << output_;
  EXPECT_NE(output_.find("online services in process on http://127.0.0.1:"), std::string::npos);
  json board = Layout("board.json");
  int rows = 0;
  std::vector<std::string> texts;
  for (const json& item : board) {
    rows += item["kind"] == "button" && item["name"] == "EntryDisplay";
    texts.push_back(item["text"]);
  }
  EXPECT_EQ(rows, 10) << "one row a room, from content/Services.json";
  for (int k = 1; k <= 10; ++k) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Room " + std::to_string(k)), texts.end()) << k;
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "AVAIBLE"), 10) << "every room is free";
  // A click on a row joins its room in the match scene.
  bool inRoom = false;
  for (const json& item : Layout("joined.json")) {
    inRoom = inRoom ||
             (item["name"] == "RoomText" && item["text"].get<std::string>().rfind("Room ", 0) == 0);
  }
  EXPECT_TRUE(inRoom) << Layout("joined.json").dump();
}

TEST_F(ArenaPlayTest, InTheMatchSceneTheBlueButtonTakesTheAvatarToTheBlueHalf) {
  std::string profile = Profile("Ann");
  ASSERT_EQ(Play("--profile " + profile + " --scene SampleScene",
                 "2 shot " + In("waiting.png") + "\n2 layout " + In("waiting.json") +
                     "\n2.1 click-on Blue\n4 shot " + In("blue.png") + "\n4 layout " +
                     In("blue.json") + "\n4.1 quit\n"),
            0)
      << output_;
  EXPECT_NE(output_.find("room server in process on udp:127.0.0.1:"), std::string::npos);
  for (const char* file : {"waiting.json", "blue.json"}) {
    json layout = Layout(file);
    const json* tag = nullptr;
    for (const json& item : layout) {
      if (item["kind"] == "world-label" && item["text"] == "Ann") tag = &item;
    }
    ASSERT_NE(tag, nullptr) << file << ": the avatar's name tag is drawn";
    // The team look: the name turns cyan once the avatar stands in the Blue zone.
    std::vector<float> color = (*tag)["color"];
    EXPECT_EQ(color, (std::string(file) == "blue.json" ? std::vector<float>{0, 1, 1, 1}
                                                       : std::vector<float>{1, 1, 1, 1}))
        << file;
    EXPECT_NEAR(static_cast<float>((*tag)["x"]) + static_cast<float>((*tag)["w"]) / 2, 640, 80)
        << "the camera follows the avatar";
  }
  // Left and right of the avatar, from just below the horizon to well in front of its feet: the
  // grey waiting floor below the arena, then the Blue half's floor or one of the objective's pads
  // standing on it. The avatar's spot in its half is drawn at random: near the north wall the
  // window shows the wall and the grey floor behind it above the Blue floor, at the middle line
  // the centre's grey floor in front of it; either way a good part of the window is Blue.
  Picture waiting = Shot("waiting.png"), blue = Shot("blue.png");
  auto arenaFloor = [](std::array<int, 3> p) {
    return Bluish(p) || (p[1] > 150 && p[0] < 120 && p[2] < 120);
  };
  auto beside = [&](const Picture& p) {
    return p.Count(420, 260, 180, 200, arenaFloor) + p.Count(680, 260, 180, 200, arenaFloor);
  };
  const int area = 2 * 180 * 200;
  EXPECT_LT(beside(waiting), area / 20);
  EXPECT_GT(beside(blue), area / 4);
  json tag;
  for (const json& item : Layout("blue.json")) {
    if (item["kind"] == "world-label" && item["text"] == "Ann") tag = item;
  }
  auto cyan = [](std::array<int, 3> p) { return p[0] < 90 && p[1] > 180 && p[2] > 180; };
  EXPECT_GT(blue.Count(tag["x"], tag["y"], tag["w"], tag["h"], cyan), 20) << "drawn in cyan";
}

TEST_F(ArenaPlayTest, TwoPlayersOnOneMachineMeetInTheMatchScene) {
  // Ann's program starts the room server; Bo's joins it with --server. Both run on the wall
  // clock, as players do.
  std::string ann = Profile("Ann", "ann.db"), bo = Profile("Bo", "bo.db");
  pid_t annPid = Start(Command(
      "--profile " + ann + " --scene SampleScene",
      "0.5 click-on Red\n7 layout " + In("ann.json") + "\n7 shot " + In("ann.png") + "\n7.1 quit\n",
      "ann", false));
  ASSERT_GT(annPid, 0);
  std::string address;
  for (int i = 0; i < 200 && address.empty(); ++i) {
    std::string out = Output("ann");
    std::size_t at = out.find("udp:127.0.0.1:");
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      address = out.substr(at, out.find('\n', at) - at);
    } else {
      usleep(50 * 1000);  // waiting for another process to start; nothing to inject
    }
  }
  ASSERT_FALSE(address.empty()) << Output("ann");
  int boStatus = std::system(Command("--profile " + bo + " --scene SampleScene --server " + address,
                                     "0.5 click-on Blue\n8 quit\n", "bo", false)
                                 .c_str());
  EXPECT_EQ(Wait(annPid), 0) << Output("ann");
  EXPECT_TRUE(WIFEXITED(boStatus) && WEXITSTATUS(boStatus) == 0) << Output("bo");

  json layout = Layout("ann.json");
  std::vector<std::string> tags;
  for (const json& item : layout) {
    if (item["kind"] == "world-label") tags.push_back(item["text"]);
  }
  EXPECT_NE(std::find(tags.begin(), tags.end(), "Ann"), tags.end());
  EXPECT_NE(std::find(tags.begin(), tags.end(), "Bo"), tags.end())
      << "Ann sees Bo's avatar across the arena";
}

TEST_F(ArenaPlayTest, BotsFillThePlayersRoomWhenTheMatchSceneOpens) {
  std::string profile = Profile("Ann");
  int status = std::system(
      Command("--profile " + profile + " --scene SampleScene --bots 2",
              "7 layout " + In("bots.json") + "\n7 shot " + In("bots.png") + "\n7.1 quit\n", "bots",
              false)
          .c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output("bots");
  std::vector<std::string> texts;
  for (const json& item : Layout("bots.json")) texts.push_back(item["text"]);
  for (const char* bot : {"Bot1", "Bot2"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), bot), texts.end())
        << bot << " joined and is on screen: " << Layout("bots.json").dump();
  }
}

TEST_F(ArenaPlayTest, DamagedFilesStopTheProgramWithAMessageAndAreKept) {
  std::string profile = In("profile.db");
  { std::ofstream(profile) << "this is not a profile"; }
  EXPECT_EQ(Play("--profile " + profile, "1 quit\n"), 2);
  EXPECT_NE(output_.find("play: profile " + profile + ":"), std::string::npos) << output_;
  std::ifstream in(profile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "this is not a profile");

  { std::ofstream(dir_ / "controls.json") << R"({"buttons": {"Jump": "Spacebar"}})"; }
  EXPECT_EQ(Play("", "1 quit\n"), 2);
  EXPECT_NE(output_.find("unknown key \"Spacebar\""), std::string::npos) << output_;

  std::ofstream(dir_ / "controls.json") << "{}";
  EXPECT_EQ(Play("--profile " + In("fresh.db"), "1 click-on Nothing\n"), 1);
  EXPECT_NE(output_.find("script line 1: nothing named \"Nothing\" is on screen"),
            std::string::npos)
      << output_;
}

}  // namespace
}  // namespace arena
