// Three players' engines with the real scene and avatar template join one room of a real
// `arena room-server` child process over UDP, each driven by a scripted player: they pick their
// teams and walk, and every engine shows the others' avatars where they are, with their hero
// model, name and animation. A server that never answers gives the retry sequence and "Train".
//
// These cross a real socket, so they step the engines with the wall clock and wait, with small
// sleeps and generous limits, for what they look for; they never assert on how long it took.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/SampleScene.h"
#include "engine/Engine.h"
#include "engine/InputScript.h"
#include "engine/PrefStore.h"
#include "engine/testing/ChildProcess.h"
#include "net/client/RealtimeView.h"
#include "net/link/EnetTransport.h"
#include "room/AnimSync.h"
#include "room/AvatarController.h"
#include "room/HeroModelSelector.h"
#include "room/RoomConnectionManager.h"

namespace arena {
namespace {

using ::arena::testing::ArenaBin;
using ::arena::testing::Child;
using Clock = std::chrono::steady_clock;

const char* kAppKey = "arena-key";

struct Scripted {
  std::unique_ptr<Engine> engine;
  std::string name;
  int hero = 0;
  bool red = true;
  InputScript script;
  double joinedAt = -1;  // game time the avatar appeared

  RoomConnectionManager& manager() {
    return *engine->Find("Realtime")->GetComponent<RoomConnectionManager>();
  }
  AvatarController* avatar() { return manager().localAvatar.get(); }
};

class AvatarRoomScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ArenaBin().empty()) GTEST_SKIP() << "ARENA_BIN is not set";
  }

  void StartServer() {
    ASSERT_TRUE(server_.Start(
        {ArenaBin(), "room-server", "--port", "0", "--app-key", kAppKey, "--peer-timeout", "2"}));
    std::string line = server_.ReadLine();
    std::size_t at = line.find("udp:127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << "first line: " << line << "\n" << server_.err();
    address_ = line.substr(at, line.find(' ', at) - at);
  }

  Scripted& AddPlayer(const std::string& name, int hero, bool red, const std::string& address,
                      int room = 5) {
    auto p = std::make_unique<Scripted>();
    p->name = name;
    p->hero = hero;
    p->red = red;
    EngineOptions options;
    options.name = name;
    options.seed = players_.size() + 7;
    p->engine = std::make_unique<Engine>(options);
    Engine& e = *p->engine;
    RoomContentOptions content;
    content.settings.servers = {{"local", kAppKey, address}};
    content.connector = connector_;
    RegisterRoomContent(e, content);
    e.prefs().SetInt("Room", room);
    e.prefs().SetInt("Server", 0);
    e.prefs().SetInt("hro", hero);
    e.prefs().SetString("DefaultName", name);
    // The player picks a team, then walks along its own half, towards a side wall.
    p->script.Tap(0.2, red ? "Red" : "Blue").Axis(0.5, "Horizontal", red ? 1.0f : -1.0f);
    e.LoadScene(kSampleScene);
    e.Frame(0);
    players_.push_back(std::move(p));
    return *players_.back();
  }

  // One frame for every engine with the real time since the last, each fed its script first.
  void Frame() {
    auto now = Clock::now();
    float dt = std::clamp(std::chrono::duration<float>(now - lastFrame_).count(), 0.001f, 0.05f);
    lastFrame_ = now;
    for (auto& p : players_) {
      if (p->joinedAt < 0 && p->avatar() != nullptr) p->joinedAt = p->engine->time();
      if (p->joinedAt >= 0)
        p->script.Feed(p->engine->input(), p->engine->time() + dt - p->joinedAt);
      p->engine->Frame(dt);
    }
  }

  bool PumpUntil(const std::function<bool()>& done, double seconds) {
    auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  // Why `viewer` does not show `owner`'s avatar as the owner has it; empty when it does.
  static std::string Mismatch(Scripted& viewer, Scripted& owner) {
    net::RealtimeView* ownView = owner.avatar()->gameObject().GetComponent<net::RealtimeView>();
    GameObject* copy = nullptr;
    for (GameObject* o : viewer.engine->FindAllWithTag("Player")) {
      auto* v = o->GetComponent<net::RealtimeView>();
      if (v != nullptr && v->objectID() == ownView->objectID()) copy = o;
    }
    if (copy == nullptr) return "no copy";
    if (copy->name() != owner.name) return "named \"" + copy->name() + "\"";
    Vector3 p = copy->transform().position();
    if (owner.red ? p.z > -25 : p.z < 25) return "at z " + std::to_string(p.z);
    if (p.y < -5) return "still below the arena";
    auto* selector = copy->GetComponent<HeroModelSelector>();
    if (selector->heroIndex != owner.hero) return "hero " + std::to_string(selector->heroIndex);
    for (int i = 0; i < 8; ++i) {
      bool shown = selector->heroModels[static_cast<std::size_t>(i)]->activeSelf();
      if (shown != (i == owner.hero))
        return "model " + std::to_string(i) + " shown " + (shown ? "1" : "0");
    }
    const std::string& anim = copy->GetComponent<AnimSync>()->anim;
    if (anim != "Walk") return "playing \"" + anim + "\"";
    return {};
  }

  Child server_;
  std::string address_;
  std::shared_ptr<net::TransportConnector> connector_ =
      std::make_shared<net::EnetConnector>(net::EnetClientOptions{.timeoutSeconds = 2});
  std::vector<std::unique_ptr<Scripted>> players_;
  Clock::time_point lastFrame_ = Clock::now();
};

TEST_F(AvatarRoomScenario, ThreePlayersSeeEachOthersAvatarsOnTheirTeamSides) {
  StartServer();
  AddPlayer("Ana", 1, true, address_);
  AddPlayer("Bo", 3, false, address_);
  AddPlayer("Cy", 6, true, address_);
  ASSERT_TRUE(PumpUntil(
      [&] {
        return std::all_of(players_.begin(), players_.end(), [](auto& p) { return p->avatar(); });
      },
      15))
      << server_.err();
  for (auto& p : players_) {
    EXPECT_EQ(p->engine->Find("Realtime")->GetComponent<net::RoomClient>()->room()->name(), "50");
  }

  std::string why;
  bool agreed = PumpUntil(
      [&] {
        for (auto& viewer : players_) {
          for (auto& owner : players_) {
            if (viewer == owner) continue;
            why = Mismatch(*viewer, *owner);
            if (!why.empty()) {
              why = viewer->name + " sees " + owner->name + ": " + why;
              return false;
            }
          }
        }
        return true;
      },
      20);
  EXPECT_TRUE(agreed) << why << "\n" << server_.err();

  // Each engine holds exactly the three avatars, its own among them, and stays in the room.
  for (auto& p : players_) {
    EXPECT_EQ(p->engine->FindAllWithTag("Player").size(), 3u) << p->name;
    EXPECT_EQ(p->engine->activeSceneName(), kSampleScene);
  }
}

TEST_F(AvatarRoomScenario, AServerThatNeverAnswersEndsInTrainAfterThreeRoomNames) {
  // Nothing listens on port 1; the watchdog runs on game time, so frames of 0.1 s take the
  // engine through its three 12 s attempts quickly.
  Scripted& p = AddPlayer("Ana", 0, true, "udp:127.0.0.1:1", 6);
  Engine& e = *p.engine;
  std::vector<std::string> attempts;
  for (int i = 0; i < 400 && e.activeSceneName() != "Train"; ++i) {
    e.Frame(0.1f);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (const LogEntry& entry : e.log().entries()) {
    const std::string prefix = "connecting to room ";
    if (entry.message.rfind(prefix, 0) == 0) {
      attempts.push_back(entry.message.substr(prefix.size(), 2));
    }
  }
  EXPECT_EQ(attempts, (std::vector<std::string>{"60", "61", "62"}));
  EXPECT_EQ(e.activeSceneName(), "Train");
  EXPECT_EQ(e.prefs().GetInt("kntl"), 1);
  EXPECT_EQ(e.prefs().GetInt("SGM"), 0);
}

// The settings file a player's program reads at start is checked with a clear message.
TEST(AppSettingsCommand, ChecksTheSettingsFileWithAClearMessage) {
  if (ArenaBin().empty()) GTEST_SKIP() << "ARENA_BIN is not set";
  std::string bad = ::testing::TempDir() + "arena_bad_settings.json";
  std::ofstream(bad) << R"({"servers": [{"name": "eu", "serverAddress": "udp:10.0.0.1"}]})";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
  };
  const Case cases[] = {
      {{}, 0, "udp:127.0.0.1:7450", ""},
      {{"--app-settings", bad}, 1, "", "server entry 0 (\"eu\"): server address \"udp:10.0.0.1\""},
      {{"--app-settings", "/nonexistent.json"}, 1, "", "/nonexistent.json: cannot be opened"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {ArenaBin(), "app-settings"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child child;
    ASSERT_TRUE(child.Start(args));
    std::string out = child.ReadLine();
    EXPECT_EQ(child.Wait(), c.status) << child.err();
    EXPECT_NE((out + "\n" + child.ReadLine()).find(c.out), std::string::npos) << out;
    EXPECT_NE(child.err().find(c.err), std::string::npos) << child.err();
  }
  std::remove(bad.c_str());
}

}  // namespace
}  // namespace arena
