// `arena flow`: the whole game for one player, headless, with the front end's autopilot: from a
// fresh profile through the tutorial, name entry, the shop, a reward and a hero choice, the room
// board and a match against the match's autopilots (a room server on an in-process network, the
// online services on a free port), then the training ground until "wl". Prints every scene
// entered and why, then the keys the profile holds.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/arena/Commands.h"
#include "content/EconomyData.h"
#include "content/FrontendAutopilot.h"
#include "content/FrontendContent.h"
#include "content/MatchContent.h"
#include "content/SampleScene.h"
#include "content/ServicesContent.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/TextLabel.h"
#include "match/Autopilot.h"
#include "net/link/LoopbackHub.h"
#include "net/server/RoomServer.h"
#include "services/host/ServiceHost.h"
#include "services/host/ServiceStore.h"

namespace arena {
namespace {

struct FlowSettings {
  std::string profile;
  std::uint64_t seed = 1;
  double maxSeconds = 900;  // game seconds before the run counts as stuck
  float frameSeconds = 1.0f / 30;
  std::string name = "Pilot";
  int hero = 1;
  int item = 1;
  int opponents = 5;  // autopilot players who join the flow's room
};

// A scratch folder for the profile of a run without --profile; removed when the run ends.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "arena-flow-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw CLI::RuntimeError("cannot make a temporary folder", 1);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The profile keys the game writes with fixed names, then the numbered ones.
std::vector<std::string> ProfileKeys(const EconomyData& data) {
  std::vector<std::string> keys = {"daifj",
                                   "UILENGTHSETTED",
                                   "LengthUI",
                                   "DefaultName",
                                   "hro",
                                   "SGM",
                                   "skibidinew",
                                   "kntl",
                                   "Room",
                                   "Server",
                                   "sig",
                                   "jalan",
                                   "WidthUIStabilizer",
                                   "WidthUI",
                                   "ScaleUI",
                                   "HeightUI",
                                   "ButtonConfigurationControl",
                                   "sdksg",
                                   "skfghq",
                                   "dd",
                                   "SpawnChar",
                                   "UI SETTED LENGTH",
                                   "JoystickSkin"};
  for (const ShopItemEntry& item : data.items) keys.push_back("WidthUI" + std::to_string(item.id));
  for (const HeroEntry& hero : data.heroes) {
    keys.push_back("WidthUI" + std::to_string(hero.itemId));
    keys.push_back("pusimak" + std::to_string(hero.index));
  }
  return keys;
}

// Taps the first row of the room board once its rows are in.
bool PlayRoomBoard(Engine& engine) {
  GameObject* rows = FindPath(engine, "Canvas/Rows");
  if (rows == nullptr) return false;
  for (GameObject* row : rows->children()) {
    auto* button = row->GetComponent<Button>();
    if (row->activeInHierarchy() && button != nullptr && button->Click()) return true;
  }
  return false;
}

int RunFlow(const FlowSettings& s) {
  std::unique_ptr<ScratchDir> scratch;
  std::string profile = s.profile;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<services::ServiceStore> store;
  std::unique_ptr<services::ServiceHost> host;
  // The rooms: a room server of this run's own on an in-process network.
  auto hub = std::make_shared<net::LoopbackHub>("arena-flow", s.seed);
  std::unique_ptr<net::LoopbackTransport> listener = hub->Listen();
  Log serverLog;
  std::unique_ptr<net::RoomServer> server;
  std::function<void(Engine&)> registerContent;
  EconomyData data;
  try {
    scratch = std::make_unique<ScratchDir>();
    if (profile.empty()) profile = (scratch->path() / "profile.db").string();
    EngineOptions options;
    options.name = "flow";
    options.seed = s.seed;
    options.prefsPath = profile;
    engine = std::make_unique<Engine>(options);
    // The profile opened, the online services start in this process on a free port, over a
    // scratch store.
    store = services::OpenSqliteStore((scratch->path() / "services.db").string());
    services::ServiceHostOptions hostOptions;
    hostOptions.port = 0;
    hostOptions.log = [](const std::string& line) { std::cerr << "services: " << line << "\n"; };
    host = std::make_unique<services::ServiceHost>(*store, hostOptions);
    std::string error;
    if (!host->Start(error)) throw std::runtime_error("services host: " + error);
    ServicesContentSettings servicesSettings = ServicesContentSettings::Load();
    servicesSettings.services =
        services::SettingsForHost(host->origin(), servicesSettings.services.roomBoardPublicKey);

    // The game's content in RegisterContent's order, with the services at the host above and
    // the rooms on the in-process network.
    RoomContentOptions room = DefaultRoomContent();
    room.connector = hub;
    for (net::AppSettings& entry : room.settings.servers) entry.serverAddress = hub->address();
    // Sixteen entries per settings row: enough rows that every room of the board has one.
    std::vector<net::AppSettings> entries = room.settings.servers;
    while (!entries.empty() &&
           room.settings.servers.size() <
               16 * static_cast<std::size_t>(servicesSettings.roomBoardLength + 1)) {
      room.settings.servers.insert(room.settings.servers.end(), entries.begin(), entries.end());
    }
    net::RoomServerOptions serverOptions;
    for (const net::AppSettings& entry : entries) serverOptions.appKeys.push_back(entry.appKey);
    server = std::make_unique<net::RoomServer>(*listener, serverLog, serverOptions);
    MatchContentOptions match = DefaultMatchContent();
    match.services = servicesSettings.services;
    registerContent = [room, servicesSettings, match](Engine& e) {
      RegisterRoomContent(e, room);
      RegisterServicesContent(e, servicesSettings);
      RegisterMatchContent(e, room, match);
      RegisterFrontendContent(e);
    };
    registerContent(*engine);
    data = LoadEconomyData();
  } catch (const std::exception& e) {
    std::cerr << "arena flow: " << e.what() << "\n";
    return 1;
  }
  engine->log().EchoToStderr(LogLevel::Error, "flow");

  FrontendAutopilot pilot(*engine, FlowPlan{s.name, s.hero, s.item});
  pilot.SetRoomBoardScene(kRoomBoardScene);
  pilot.SetScenePilot(kRoomBoardScene, PlayRoomBoard);
  // In the match scene the match's autopilot plays: it picks a team and fights; the scene's own
  // rules (the lobby, the connection manager) decide where the player goes next.
  Autopilot matchPilot(*engine, s.seed);
  double resultSince = -1;  // game time the result panel was first seen
  pilot.SetScenePilot(kSampleScene, [&matchPilot, &pilot, &resultSince](Engine& e) {
    // The result panel offers no way out of the match scene: the player reads the result for a
    // couple of seconds and closes the game.
    if (GameObject* result = e.Find("ResultPanel")) {
      if (resultSince < 0) resultSince = e.time();
      if (e.time() - resultSince < 2) return false;
      GameObject* text = result->FindChild("ResultText");
      std::string said = text != nullptr ? text->GetComponent<TextLabel>()->text : "";
      pilot.Restart("the match is over (" + said + " for " + matchPilot.chosenTeam() +
                    "): the player closes the game and opens it again");
      return true;
    }
    matchPilot.Drive();
    return false;
  });
  // The other players of the room: autopilots with profiles of their own, who join when the
  // flow's player goes to the room board.
  std::vector<std::unique_ptr<Engine>> opponents;
  std::vector<std::unique_ptr<Autopilot>> opponentPilots;
  bool opponentsStarted = false;
  engine->LoadScene(kFirstScene);
  std::size_t printed = 0;
  while (!pilot.finished() && engine->time() < s.maxSeconds) {
    const std::string& scene = engine->activeSceneName();
    if (!opponentsStarted && scene == kRoomBoardScene) {
      opponentsStarted = true;
      for (int i = 0; i < s.opponents; ++i) {
        EngineOptions o;
        o.name = "opponent" + std::to_string(i + 1);
        o.seed = s.seed * 1000 + static_cast<std::uint64_t>(i) + 1;
        auto other = std::make_unique<Engine>(o);
        registerContent(*other);
        // They share the flow's clock, so every end of the loopback network keeps one time.
        other->Frame(static_cast<float>(engine->time()));
        PrefStore& p = other->prefs();
        p.SetInt("daifj", 1);
        p.SetString("DefaultName", "Opponent" + std::to_string(i + 1));
        p.SetInt("hro", (i + 2) % static_cast<int>(data.heroes.size()));
        p.SetInt("Room", 1);
        p.SetInt("Server", 1);
        other->LoadScene(kSampleScene);
        opponentPilots.push_back(std::make_unique<Autopilot>(*other, o.seed));
        opponents.push_back(std::move(other));
      }
    }
    // Once the flow's player has left the match scene, the others leave too.
    if (opponentsStarted && !opponents.empty() && scene != kRoomBoardScene &&
        scene != kSampleScene) {
      opponentPilots.clear();
      opponents.clear();
    }
    for (std::size_t i = 0; i < opponents.size(); ++i) {
      opponentPilots[i]->Drive();
      opponents[i]->Frame(s.frameSeconds);
    }
    engine->Frame(s.frameSeconds);
    server->Step(engine->time());
    pilot.Step();
    // The room board's entries come over HTTP in real time: give each frame a moment there.
    if (engine->activeSceneName() == kRoomBoardScene) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (; printed < pilot.entered().size(); ++printed) {
      const FrontendAutopilot::Entry& e = pilot.entered()[printed];
      std::printf("%8.2f s  %-12s %s\n", engine->time(), e.scene.c_str(), e.why.c_str());
    }
  }
  engine->prefs().Save();

  std::printf("profile %s:\n", s.profile.empty() ? "(temporary)" : profile.c_str());
  PrefStore& prefs = engine->prefs();
  for (const std::string& key : ProfileKeys(data)) {
    if (!prefs.HasKey(key)) continue;
    std::string text = prefs.GetString(key, "\x01");
    if (text == "\x01") {
      std::printf("  %-28s %d\n", key.c_str(), prefs.GetInt(key));
    } else {
      std::printf("  %-28s \"%s\"\n", key.c_str(), text.c_str());
    }
  }
  bool finished = pilot.finished();
  std::string stuckIn = engine->activeSceneName();
  // The player's program closes before the services do, so no kept-alive connection holds
  // the host's stop.
  engine.reset();
  host->Stop();
  if (!finished) {
    std::cerr << "arena flow: stuck in \"" << stuckIn << "\" after " << s.maxSeconds
              << " s of game time\n";
    return 1;
  }
  return 0;
}

}  // namespace

void AddFlowCommand(CLI::App& app) {
  auto settings = std::make_shared<FlowSettings>();
  CLI::App* flow = app.add_subcommand(
      "flow", "Play the whole game for one player with an autopilot, from a fresh profile");
  flow->add_option("--profile", settings->profile,
                   "Preference file to play with (default: a temporary fresh one)");
  flow->add_option("--seed", settings->seed, "Seed of the engine's random source");
  flow->add_option("--max-seconds", settings->maxSeconds, "Game seconds before giving up")
      ->check(CLI::PositiveNumber);
  flow->add_option("--opponents", settings->opponents,
                   "Autopilot players who join the flow's room (0 to 5; 0: the lobby finds a team "
                   "empty)")
      ->check(CLI::Range(0, 5));
  flow->add_option("--name", settings->name, "Name the autopilot types (letters only)")
      ->check([](const std::string& n) {
        if (n.size() < 4 || n.size() > 16) return std::string("4 to 16 letters");
        for (char c : n) {
          if (!std::isalpha(static_cast<unsigned char>(c))) return std::string("letters only");
        }
        return std::string();
      });
  flow->callback([settings] {
    int rc = RunFlow(*settings);
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace arena
