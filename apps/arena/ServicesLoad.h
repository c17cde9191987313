#pragma once
// `arena services-load`, registered by AddServicesCommand beside `arena services`.

namespace CLI {
class App;
}

namespace arena {

void AddServicesLoadCommand(CLI::App& app);

}  // namespace arena
