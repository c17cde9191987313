#pragma once
// A reward screen: adds a random reward to the balance as it opens and shows the amount.

#include "engine/Component.h"
#include "engine/TextLabel.h"

namespace arena {

class RewardGrant : public Component {
 public:
  void OnCreate() override;

  int minReward = 0;  // inclusive
  int maxReward = 0;  // exclusive; equal to minReward grants minReward
  Ref<TextLabel> label;
};

}  // namespace arena
