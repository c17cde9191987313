#pragma once
// In the training scene: tells a player who was sent there from a match (the preference "kntl")
// why, once.

#include <vector>

#include "engine/Component.h"

namespace arena {

class GameObject;

class TrainingReturnBanner : public Component {
 public:
  std::vector<Ref<GameObject>> noticeObjects;
  std::vector<Ref<GameObject>> hiddenObjects;

  void OnFrame() override;
};

}  // namespace arena
