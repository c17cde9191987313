// `arena play`: the desktop client. Opens the player's profile and control settings (a damaged
// file is an error, never a silent reset), starts the room server in process unless --server
// names one, and shows the game from its first scene in a window.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "apps/arena/Commands.h"
#include "client/Client.h"
#include "client/ClientScript.h"
#include "client/ControlSettings.h"
#include "client/VirtualDisplay.h"
#include "content/AvatarTemplate.h"
#include "content/Content.h"
#include "content/FrontendContent.h"
#include "content/SampleScene.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PrefStore.h"
#include "match/Autopilot.h"
#include "net/link/EnetTransport.h"
#include "net/server/RoomServer.h"
#include "services/host/ServiceHost.h"
#include "services/host/ServiceStore.h"

namespace arena {
namespace {

// Runs the game in a window, with whatever it needs started in this process unless an address is
// given. RunPlay checks the options, opens control settings, script and profile, then starts the
// room server and online services, registers the content against them and opens the client. From
// then on the frame callback drives everything on one loop: it steps the local room server, adds
// or removes bots as the player enters or leaves the match scene, advances them and runs the
// script. Content must be registered before the start scene is looked up, and both servers need
// their addresses before that.
constexpr int kMaxBots = 5;  // a room holds six players

// Empty strings and a zero seed mean "choose a default"; RunPlay resolves them. The ranges of
// bots, width and height are checked there too, not by the option parser.
struct PlaySettings {
  std::string profile;
  std::string controls;
  std::string server;
  std::string services;
  int bots = 0;
  std::string scene;
  int width = 1280, height = 720;
  bool headless = false;
  std::string script;
  bool fixedStep = false;
  bool mute = false;
  std::uint64_t seed = 0;
  std::string logLevel = "error";
};

// Per-user files live where the desktop keeps them.
std::string UserFile(const char* xdgVariable, const char* fallback, const char* name) {
  const char* xdg = std::getenv(xdgVariable);
  const char* home = std::getenv("HOME");
  // An XDG variable that is set but empty counts as unset. With XDG_CONFIG_HOME unset and
  // HOME=/home/u, the controls file is /home/u/.config/arena/controls.json; with neither set, it
  // is under the current folder.
  std::filesystem::path base = xdg != nullptr && *xdg != '\0' ? std::filesystem::path(xdg)
                               : home != nullptr ? std::filesystem::path(home) / fallback
                                                 : std::filesystem::path(".");
  return (base / "arena" / name).string();
}

// The room server on this machine, stepped between the client's frames.
struct LocalRoomServer {
  // The order of the fields matters: members are destroyed in reverse, so the server goes before
  // the transport and log it was given, and the transport before the log. The transport also holds
  // this log's address, so the struct must stay where it is once started.
  Log log;
  std::unique_ptr<net::EnetServerTransport> transport;
  std::unique_ptr<net::RoomServer> server;
  std::string address;

  // Returns false with the reason in error, leaving server null. Port 0 lets the system pick a
  // free port, so address can be built only after Listen, from the port the transport reports. The
  // loopback host keeps the server reachable from this machine alone.
  bool Start(std::string& error) {
    net::EnetServerOptions options;
    options.host = "127.0.0.1";
    options.port = 0;
    options.joinPackets = true;
    options.log = &log;
    transport = net::EnetServerTransport::Listen(options, error);
    if (!transport) return false;
    server = std::make_unique<net::RoomServer>(*transport, log, net::RoomServerOptions{});
    address = net::FormatUdpAddress({options.host, transport->port()});
    return true;
  }
  // Needs a successful Start. The flush follows the step, so that what the server sends in this
  // step need not wait for the next frame.
  void Step(double now) {
    server->Step(now);
    transport->Flush();
  }
};

int RunPlay(const PlaySettings& s) {
  // These checks come before any file is opened or server started, so a mistyped option leaves
  // nothing behind.
  if (!s.server.empty()) {
    net::UdpAddress address;
    std::string error;
    if (!net::ParseUdpAddress(s.server, address, error)) {
      std::fprintf(stderr, "play: --server %s: %s (expected udp:HOST:PORT)\n", s.server.c_str(),
                   error.c_str());
      return 2;
    }
  }
  if (!s.services.empty() && s.services.rfind("http://", 0) != 0 &&
      s.services.rfind("https://", 0) != 0) {
    std::fprintf(stderr, "play: --services %s: expected an http:// or https:// address\n",
                 s.services.c_str());
    return 2;
  }
  if (s.bots < 0 || s.bots > kMaxBots) {
    std::fprintf(stderr, "play: --bots must be 0..%d (a room holds six players)\n", kMaxBots);
    return 2;
  }
  if (s.width < 320 || s.height < 240 || s.width > 7680 || s.height > 4320) {
    std::fprintf(stderr, "play: the window must be 320 x 240 to 7680 x 4320\n");
    return 2;
  }
  std::string error;
  std::string controlsPath =
      s.controls.empty() ? UserFile("XDG_CONFIG_HOME", ".config", "controls.json") : s.controls;
  auto controls = ControlSettings::Load(controlsPath, error);
  if (!controls) {
    std::fprintf(stderr, "play: control settings %s\n", error.c_str());
    return 2;
  }
  std::optional<ClientScript> script;
  // Parsed ahead of the profile and the window, so a script with a mistake fails at once instead
  // of partway through a run.
  if (!s.script.empty()) {
    std::ifstream in(s.script);
    if (!in) {
      std::fprintf(stderr, "play: --script %s cannot be read\n", s.script.c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    script = ClientScript::Parse(text.str(), error);
    if (!script) {
      std::fprintf(stderr, "play: --script %s: %s\n", s.script.c_str(), error.c_str());
      return 2;
    }
  }

  std::string profile =
      s.profile.empty() ? UserFile("XDG_DATA_HOME", ".local/share", "profile.db") : s.profile;
  std::filesystem::path profileDir = std::filesystem::path(profile).parent_path();
  std::error_code ec;
  // A bare file name such as "profile.db" has no parent folder, and there is nothing to create.
  // The error code form is used so that a failure here does not throw.
  if (!profileDir.empty()) std::filesystem::create_directories(profileDir, ec);
  EngineOptions engineOptions;
  engineOptions.name = "player";
  engineOptions.prefsPath = profile;
  // The chosen value is kept in engineOptions, because the bots' seeds are derived from it later;
  // s.seed would still be 0 for a fresh one.
  engineOptions.seed = s.seed != 0 ? s.seed : static_cast<std::uint64_t>(std::random_device{}());
  std::unique_ptr<Engine> engine;
  try {
    engine = std::make_unique<Engine>(engineOptions);
  } catch (const PrefStoreError& e) {
    std::fprintf(stderr, "play: profile %s: %s\n", profile.c_str(), e.what());
    return 2;
  }
  // Any word other than debug or info, a misspelt one included, selects the error level.
  LogLevel level = s.logLevel == "debug"  ? LogLevel::Debug
                   : s.logLevel == "info" ? LogLevel::Info
                                          : LogLevel::Error;
  engine->log().EchoToStderr(level, "play ");

  // Started before the client opens its window, and declared before it, so the display is still
  // there when the client is destroyed.
  std::unique_ptr<VirtualDisplay> display;
  if (s.headless) {
    display = VirtualDisplay::Start(s.width, s.height, error);
    if (!display) {
      std::fprintf(stderr, "play: --headless: %s\n", error.c_str());
      return 1;
    }
  }

  LocalRoomServer local;
  // With --server given, local.server stays null, which is how the frame callback knows that there
  // is nothing to step.
  if (s.server.empty()) {
    if (!local.Start(error)) {
      std::fprintf(stderr, "play: cannot start the room server here: %s\n", error.c_str());
      return 1;
    }
    // Another player on this machine joins with --server and this address.
    std::printf("play: room server in process on %s\n", local.address.c_str());
    // Output to a pipe is held in a buffer; without the flush, a script waiting for this address
    // might not see it until the game ends.
    std::fflush(stdout);
  }

  // The online services: the host named by --services, else one of our own over a store beside
  // the profile, so the room board and cloud saves keep between runs.
  std::unique_ptr<services::ServiceStore> store;
  // Declared after the store and the engine, so it is destroyed before both: it was given a
  // reference to the store, and its log callback refers to the engine.
  std::unique_ptr<services::ServiceHost> host;
  RoomContentOptions room;
  ServicesContentSettings servicesContent;
  try {
    std::string origin = s.services;
    if (origin.empty()) {
      std::filesystem::path data = profileDir.empty() ? "services.db" : profileDir / "services.db";
      store = services::OpenSqliteStore(data.string());
      services::ServiceHostOptions hostOptions;
      hostOptions.port = 0;
      // Every player of this host comes from 127.0.0.1, so no per-address limit.
      hostOptions.rateLimitPerSecond = 0;
      // Logged as errors, so that the lines pass even the default log level.
      hostOptions.log = [&engine](const std::string& line) { engine->log().Error(line); };
      host = std::make_unique<services::ServiceHost>(*store, hostOptions);
      if (!host->Start(error)) {
        std::fprintf(stderr, "play: cannot start the online services here: %s\n", error.c_str());
        return 1;
      }
      origin = host->origin();
      std::printf("play: online services in process on %s\n", origin.c_str());
      std::fflush(stdout);
    }
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    // The loaded settings supply the room board's public key; the addresses are then rebuilt
    // around the origin chosen above.
    servicesContent = ServicesContentSettings::Load();
    servicesContent.services =
        services::SettingsForHost(origin, servicesContent.services.roomBoardPublicKey);
    servicesContent.services.Validate("--services " + origin);
    // Every entry of the game's server list points at the chosen room server, so whichever room
    // the board picks is on it.
    room = DefaultRoomContent();
    // Local or remote, the address ends up in the same place, so nothing after this line needs to
    // know which kind of server is in use.
    std::string address = s.server.empty() ? local.address : s.server;
    for (net::AppSettings& entry : room.settings.servers) entry.serverAddress = address;
    RegisterContent(*engine, room, servicesContent);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "play: %s\n", e.what());
    return 2;
  }

  std::string scene = s.scene.empty() ? kFirstScene : s.scene;
  // Asked only now, since the scenes are registered with the content; an unknown --scene is turned
  // down before a window opens.
  if (!engine->HasScene(scene)) {
    std::fprintf(stderr, "play: this build has no scene \"%s\"\n", scene.c_str());
    return 1;
  }

  ClientOptions options;
  options.width = s.width;
  options.height = s.height;
  options.controls = *controls;
  options.sound = !s.mute;
  options.screenshotDir = std::filesystem::current_path().string();
  auto client = Client::Open(*engine, options, error);
  if (!client) {
    std::fprintf(stderr, "play: %s\n", error.c_str());
    return 1;
  }
  engine->LoadScene(scene);

  int rc = 0;
  // The local server's time is real seconds since this point, also with --fixed-step. A steady
  // clock never runs backwards when the system time is changed.
  auto start = std::chrono::steady_clock::now();
  // Bots: autopilot players with profiles of their own, who join the player's room whenever the
  // player enters the match scene and leave when the player does.
  std::vector<std::unique_ptr<Engine>> bots;
  // Declared after the engines they drive, so that they are destroyed first.
  std::vector<std::unique_ptr<Autopilot>> pilots;
  client->Run(s.fixedStep, [&](float dt) {
    if (local.server) {
      local.Step(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bool inMatch = engine->activeSceneName() == kSampleScene;
    // The emptiness test makes this happen once per visit to the match scene; later frames find
    // the bots already there.
    if (inMatch && bots.empty() && s.bots > 0) {
      for (int i = 0; i < s.bots; ++i) {
        EngineOptions o;
        o.name = "bot" + std::to_string(i + 1);
        // Gives each bot a seed of its own that can be repeated: with seed 7 they are 7001, 7002
        // and so on, so a run with a fixed --seed gives the bots the same ones again.
        o.seed = engineOptions.seed * 1000 + static_cast<std::uint64_t>(i) + 1;
        auto bot = std::make_unique<Engine>(o);
        RegisterContent(*bot, room, servicesContent);
        PrefStore& p = bot->prefs();
        p.SetInt("daifj", 1);
        p.SetString("DefaultName", "Bot" + std::to_string(i + 1));
        // Bot 1 takes hero 1, bot 2 hero 2, and the remainder wraps to 0 at kHeroCount, so the
        // index stays within the table.
        p.SetInt("hro", (i + 1) % kHeroCount);
        // Room and server are copied from the player's profile at this moment; with other values
        // the bots would end up in a different room.
        p.SetInt("Room", engine->prefs().GetInt("Room"));
        p.SetInt("Server", engine->prefs().GetInt("Server"));
        bot->LoadScene(kSampleScene);
        pilots.push_back(std::make_unique<Autopilot>(*bot, o.seed));
        bots.push_back(std::move(bot));
      }
    } else if (!inMatch && !bots.empty()) {
      // Pilots first: each was built on a reference to its bot's engine.
      pilots.clear();
      bots.clear();
    }
    for (std::size_t i = 0; i < bots.size(); ++i) {
      // The pilot acts before its engine advances, so its decision counts in this frame. The bots
      // get the same dt as the player's frame.
      pilots[i]->Drive();
      bots[i]->Frame(dt);
    }
    if (script) {
      std::string why;
      // A failing script sets the exit status and returns false to end the run; otherwise the
      // callback returns true. The script's times are measured in the engine's game time, not in
      // wall time.
      if (!script->Run(*client, engine->time(), why)) {
        std::fprintf(stderr, "play: %s\n", why.c_str());
        rc = 1;
        return false;
      }
    }
    return true;
  });
  return rc;
}

}  // namespace

void AddPlayCommand(CLI::App& app) {
  // The option parser writes into these fields and the callback reads them after this function has
  // returned, so the callback shares ownership.
  auto s = std::make_shared<PlaySettings>();
  CLI::App* cmd = app.add_subcommand("play", "Play the game in a window");
  cmd->add_option(
      "--profile", s->profile,
      "The player's profile file (default: arena/profile.db in the user's data folder)");
  cmd->add_option("--controls", s->controls,
                  "Key bindings and on-screen buttons, JSON (default: arena/controls.json in the "
                  "user's settings folder, written with the defaults when missing)");
  cmd->add_option("--server", s->server,
                  "The room server to play on, udp:HOST:PORT (default: one started here)");
  cmd->add_option("--services", s->services,
                  "The online services' base address (default: a service host started here)");
  cmd->add_option("--bots", s->bots, "Autopilot players that fill the room (0..5)")
      ->capture_default_str();
  cmd->add_option("--scene", s->scene, "Start at this scene instead of the game's first");
  cmd->add_option("--width", s->width, "Window width in pixels")->capture_default_str();
  cmd->add_option("--height", s->height, "Window height in pixels")->capture_default_str();
  cmd->add_flag("--headless", s->headless,
                "Draw on a virtual display of our own (Xvfb), for scripted runs without a screen");
  cmd->add_option(
      "--script", s->script,
      "Scripted input: timed clicks, keys, text, screenshots (see client/ClientScript.h)");
  cmd->add_flag("--fixed-step", s->fixedStep,
                "Advance every frame by one target frame, never ahead of the wall clock");
  cmd->add_flag("--mute", s->mute, "No sound");
  cmd->add_option("--seed", s->seed, "Seed of the game's random source (0: a fresh one)");
  cmd->add_option("--log-level", s->logLevel, "debug, info or error")->capture_default_str();
  cmd->callback([s] {
    int rc = RunPlay(*s);
    // Passes RunPlay's status on as the exit status: 2 for bad options or files, 1 mainly for
    // something that could not be started or a failed script.
    if (rc != 0) throw CLI::RuntimeError(rc);
  });
}

}  // namespace arena
