#pragma once
// A reward popup: hides an object, adds a random reward to the balance and shows the amount.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TextLabel.h"

namespace arena {

class RewardPopup : public Component {
 public:
  void OnCreate() override;

  int minReward = 0;  // inclusive
  int maxReward = 0;  // exclusive
  Ref<GameObject> hideOnStart;
  Ref<TextLabel> label;
};

}  // namespace arena
