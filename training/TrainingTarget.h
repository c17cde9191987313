#pragma once
// A practice target with a random amount of health around its base, hurt by Blue attack
// objects ("Finish") by their damage, destroyed with a death effect at 0.

#include <string>

#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/TextLabel.h"

namespace arena {

class TrainingTarget : public Component {
 public:
  void OnCreate() override;
  void OnFrame() override;
  void OnTriggerEnter(Collider& other) override;

  int health = 100;  // scene data gives the base; creation draws base - 50 .. base + 49
  int maxHealth = 0;
  Ref<Image> healthBar;
  Ref<TextLabel> healthLabel;
  std::string deathTemplate;
};

}  // namespace arena
