#pragma once
// The economy's scenes ("Shop", "Reward", "Bonus") and the on-screen controls of a fight: the
// per-hero control sets, the joystick skin, the skill buttons with their cooldowns and the
// balance guard.

#include <memory>

#include "content/EconomyData.h"

namespace arena {

class Engine;
class GameObject;

void RegisterEconomyContent(Engine& engine, std::shared_ptr<const EconomyData> data);

// The controls of the match and of the training ground, under one root object "Controls".
GameObject& BuildControlsHud(Engine& engine, const EconomyData& data);

// The preference that holds the joystick skin index.
inline constexpr const char* kJoystickSkinKey = "JoystickSkin";

}  // namespace arena
