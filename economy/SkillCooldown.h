#pragma once
// The visible cooldown of one skill button, with a length per hero. A press of any listed
// on-screen button starts it; presses while it runs are ignored. The length is a guarded value:
// edited in memory, it sends the player to "Lag".

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Guarded.h"
#include "engine/TextLabel.h"

namespace arena {

class SkillCooldown : public Component {
 public:
  static constexpr float kDefaultCooldown = 5;

  void OnCreate() override;
  void OnFrame() override;
  // Starts a cooldown unless one runs.
  void TriggerCooldown();
  void EndCooldown();

  float cooldownLength() const { return cooldownSeconds.Get(); }

  std::vector<float> perHeroCooldown;  // seconds, by hero index
  std::vector<std::string> buttonNames;
  Ref<TextLabel> countdownLabel;
  Ref<GameObject> cooldownOverlay;

  Guarded<float> cooldownSeconds{kDefaultCooldown};
  float remainingSeconds = 0;
  bool coolingDown = false;
};

}  // namespace arena
