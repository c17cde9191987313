#pragma once
// Registers the game's scenes and object templates into an engine.

namespace arena {
class Engine;

// Every scene and template of the game. Throws AppSettingsError or ContentDataError when a data
// file is wrong.
void RegisterContent(Engine& engine);
}  // namespace arena
