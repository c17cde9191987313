#pragma once
// Advances the objective once it is ready: raises the local hero's stats, heals the local avatar
// to the new maximum, resets the progress and opens the next phase. The scene invokes Advance
// (the ready gate's trigger, when the local avatar walks into it).

#include <cstdint>

#include "engine/Component.h"

namespace arena {

class GameManager;
class GameObject;
class ObjectiveProgress;

class PhaseGate : public Component {
 public:
  std::int32_t basicDamageGain = 0;
  std::int32_t skillDamageGain = 0;
  std::int32_t maxHealthGain = 0;
  std::int32_t speedBonusGain = 0;
  Ref<ObjectiveProgress> objective;
  Ref<GameObject> gateObject;
  Ref<GameManager> gameManager;

  void Advance();
  void HideGate();
};

}  // namespace arena
