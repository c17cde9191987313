#pragma once
// Registers the game's scenes and object templates into an engine.

namespace arena {
class Engine;

// Every scene and template of the game. Throws AppSettingsError when the room settings file is
// wrong, services::SettingsError when content/Services.json is, MatchHeroTableError when
// content/MatchHeroes.json is, ContentDataError when another data file under content/ is.
void RegisterContent(Engine& engine);
}  // namespace arena
