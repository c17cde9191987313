#pragma once
// Registers the game's scenes and object templates into an engine.

namespace arena {
class Engine;

// Every scene and template of the game.
void RegisterContent(Engine& engine);
}  // namespace arena
