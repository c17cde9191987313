#pragma once
// The wave countdown of the training ground: shows its panel 3 s in, counts down once a second
// with a tick effect, and at 0 releases the shooting bots.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TextLabel.h"
#include "training/BotShooter.h"

namespace arena {

class TrainingWave : public Component {
 public:
  void OnCreate() override;
  void OnFrame() override;
  void StartCountdown();
  // Once a second for good: the count keeps falling below 0.
  void Tick();

  int secondsLeft = 0;
  Ref<TextLabel> secondsLabel;
  Ref<GameObject> countdownPanel;
  Ref<GameObject> startObject;
  std::string tickTemplate;
  std::string startTemplate;
  std::vector<Ref<BotShooter>> botShooters;
  bool started = false;
  bool finished = false;
};

}  // namespace arena
