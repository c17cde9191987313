#pragma once
// One player's engine with the services' scenes, against a real `arena services` child process
// on a free port (SQLite in a temporary folder). Frames are stepped with a fixed dt; waits for
// the host's answers are bounded loops that block on the web facility, never on a clock.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "content/ServicesContent.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Web.h"
#include "services/host/ServiceHost.h"
#include "services/host/StoreTesting.h"
#include "services/host/testing/HostProcess.h"

namespace arena::testing {

inline const std::string kTestBoardKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class ServicesWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    if (services::HostProcess::ArenaPath().empty()) GTEST_FAIL() << "ARENA_BIN is not set";
    scratch =
        std::make_unique<services::testing::ScratchStore>(services::testing::StoreKind::Sqlite);
    std::vector<std::string> args = scratch->HostArgs();
    // The configuration record is served from a file a test writes (WriteConfig).
    args.insert(args.end(), {"--config-file", ConfigPath()});
    std::string error;
    ASSERT_TRUE(host.Start(args, error)) << error;
    settings.services = services::SettingsForHost(host.origin(), kTestBoardKey);
    settings.linkUrl = host.origin() + "/";
    settings.buildVersion = 5;
    settings.roomBoardLength = 6;
    engine = std::make_unique<Engine>();
    RegisterServicesContent(*engine, settings);
    // The scenes these screens open; empty here.
    for (const char* scene : {"SampleScene", "MainMenu"})
      engine->RegisterScene(scene, [](Engine&) {});
  }
  void TearDown() override { engine.reset(); }

  void Open(const std::string& scene) {
    engine->LoadScene(scene);
    engine->Frame(0);
  }
  void Frames(int n, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) engine->Frame(dt);
  }
  // Steps frames until `done`, waiting on the web facility between them; false when it never
  // holds within a generous bound.
  bool Until(const std::function<bool()>& done, float dt = 0.02f) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      engine->web().WaitForActivity(0.005);
      engine->Frame(dt);
    }
    return done();
  }
  // Steps until every request has been answered and delivered.
  bool Settle() {
    return Until([this] { return engine->web().inFlight() == 0; });
  }
  PrefStore& prefs() { return engine->prefs(); }
  std::string ConfigPath() const { return scratch->folder() + "/config.json"; }
  void WriteConfig(const std::string& text) const { std::ofstream(ConfigPath()) << text; }
  httplib::Client Http() const { return httplib::Client("127.0.0.1", host.port()); }
  template <class T>
  T& Find(const std::string& object) {
    GameObject* o = engine->Find(object);
    EXPECT_NE(o, nullptr) << object;
    T* t = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(t, nullptr) << object;
    return *t;
  }

  std::unique_ptr<services::testing::ScratchStore> scratch;
  services::HostProcess host;
  ServicesContentSettings settings;
  std::unique_ptr<Engine> engine;
};

}  // namespace arena::testing
