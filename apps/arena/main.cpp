/*
 * Registers each subcommand on one CLI11 app and parses the arguments; a parse error or --help
 * returns from main inside the macro, and a bare call prints the help.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "apps/arena/Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Arena: a 3 v 3 online team arena game"};
  app.require_subcommand(0, 1);
  arena::AddWireCommand(app);
  arena::AddRoomServerCommand(app);
  arena::AddRoomLoadCommand(app);
  arena::AddPlayCommand(app);
  arena::AddFlowCommand(app);
  arena::AddAppSettingsCommand(app);
  arena::AddServicesCommand(app);
  arena::AddMatchCommand(app);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) {
    std::cout << app.help();
  }
  return 0;
}
