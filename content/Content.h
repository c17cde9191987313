#pragma once
// Registers the game's scenes and object templates into an engine.

namespace arena {
class Engine;
}
