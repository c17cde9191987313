#pragma once
// Subcommands of the `arena` program. Each Add...Command registers one subcommand (with its
// options and its callback) on the top-level app; main() calls them all.

namespace CLI {
class App;
}

namespace arena {

// `arena wire encode|decode`: the bytes a property model sends, and a reader for such bytes.
void AddWireCommand(CLI::App& app);
// `arena room-server`: a room server process on UDP.
void AddRoomServerCommand(CLI::App& app);
// `arena room-load`: simulated rooms of players against a running room server, with figures.
void AddRoomLoadCommand(CLI::App& app);
// `arena play`: the desktop client in a window.
void AddPlayCommand(CLI::App& app);
// `arena flow`: one player through the whole game with an autopilot, from a fresh profile.
void AddFlowCommand(CLI::App& app);
// `arena app-settings`: checks the room service's application settings and lists the entries.
void AddAppSettingsCommand(CLI::App& app);
// `arena services` (the online services' host, its store tools) and `arena services-load`.
void AddServicesCommand(CLI::App& app);
// `arena match`: whole matches of autopilot players in one process; the main job.
void AddMatchCommand(CLI::App& app);

}  // namespace arena
