#pragma once
// Registers the game's scenes and object templates into an engine.

#include "content/SampleScene.h"
#include "content/ServicesContent.h"

namespace arena {
class Engine;

// Every scene and template of the game. Throws AppSettingsError when the room settings file is
// wrong, services::SettingsError when content/Services.json is, MatchHeroTableError when
// content/MatchHeroes.json is, ContentDataError when another data file under content/ is.
void RegisterContent(Engine& engine);
// The same with the room service's settings and connector, and the online services' addresses,
// given by the program.
void RegisterContent(Engine& engine, RoomContentOptions room,
                     const ServicesContentSettings& services);
}  // namespace arena
