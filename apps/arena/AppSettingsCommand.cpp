// `arena app-settings`: reads and checks the room service's application settings, the file a
// player's program reads at start (--app-settings FILE, else ARENA_APP_SETTINGS, else the one in
// content/), and lists its server entries. Exit status 1, with what is wrong, for a bad file.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/arena/Commands.h"
#include "content/AppSettings.h"

namespace arena {

void AddAppSettingsCommand(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "app-settings", "Check the room service's application settings and list the server entries");
  cmd->add_option(kAppSettingsOption, *path,
                  std::string("Settings file (default: $") + kAppSettingsEnv + ", else content/" +
                      kAppSettingsFile + ")");
  cmd->callback([path] {
    std::filesystem::path file = AppSettingsPath(*path);
    try {
      RoomSettings s = LoadAppSettings(file);
      std::printf("%s: %zu server entries, send rate %g a second\n", file.string().c_str(),
                  s.servers.size(), static_cast<double>(s.sendRate));
      for (std::size_t i = 0; i < s.servers.size(); ++i) {
        // The key is a credential of the server; say only whether there is one.
        std::printf("  %zu %s %s%s\n", i, s.servers[i].name.c_str(),
                    s.servers[i].serverAddress.c_str(),
                    s.servers[i].appKey.empty() ? " (no application key)" : "");
      }
    } catch (const AppSettingsError& e) {
      std::fprintf(stderr, "arena app-settings: %s\n", e.what());
      throw CLI::RuntimeError(1);
    }
  });
}

}  // namespace arena
