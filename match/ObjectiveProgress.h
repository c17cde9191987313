#pragma once
// The team objective of this peer: progress out of 100, the phase, and what the scene shows for
// them. Nothing of it is shared over the network.

#include <cstdint>
#include <vector>

#include "engine/Component.h"

namespace arena {

class GameObject;
class TextLabel;

class ObjectiveProgress : public Component {
 public:
  static constexpr std::int32_t kFinalPhase = 3;

  std::int32_t progress = 0;
  Ref<TextLabel> progressLabel;
  Ref<GameObject> progressingObject;
  std::int32_t phase = 0;
  Ref<GameObject> hiddenAtFinalPhase;
  bool locked = true;
  std::vector<Ref<GameObject>> readyObjects;  // by phase
  std::vector<Ref<GameObject>> readyExtras;   // by phase
  Ref<GameObject> openObjectA;
  Ref<GameObject> openObjectB;

  // Bound by the scene; adds 5, without an upper bound.
  void AddProgress();

  void OnFrame() override;
};

}  // namespace arena
