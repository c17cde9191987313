#pragma once
// The training ground "Train": bots, the wave countdown, practice targets, the hit counter and
// the random loadout and map.

namespace arena {

class Engine;

void RegisterTrainingContent(Engine& engine);

}  // namespace arena
