#pragma once
// Counts hits on the practice dummy once counting has started (21 s in) and unlocks the scene's
// objective at ten; every hit, counted or not, shows its damage in a floating number.

#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TextLabel.h"
#include "match/ObjectiveProgress.h"

namespace arena {

class TrainingTargetCounter : public Component {
 public:
  static constexpr int kHitsToUnlock = 10;
  static constexpr float kStartDelay = 21;

  void OnCreate() override;
  void OnFrame() override;
  void OnTriggerEnter(Collider& other) override;
  void StartCounting();

  int hits = 0;
  bool counting = false;
  bool delayedStart = false;  // without it the counter never counts
  Ref<TextLabel> hitsLabel;
  Ref<GameObject> countingObject;
  Ref<GameObject> doneObjectA;
  Ref<GameObject> doneObjectB;
  Ref<GameObject> doneObjectC;
  Ref<ObjectiveProgress> objective;
};

}  // namespace arena
