#pragma once
// Subcommands of the `arena` program; main.cpp adds each one to the command line.

#include <CLI/CLI.hpp>

namespace arena {

// `arena room-server`: a room server process on UDP.
void AddRoomServerCommand(CLI::App& app);
// `arena room-load`: simulated rooms of players against a running room server, with figures.
void AddRoomLoadCommand(CLI::App& app);

}  // namespace arena
