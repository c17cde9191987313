#pragma once
// A boost action of the objective, bound by the scene.

#include "engine/Component.h"

namespace arena {

class ObjectiveProgress;

class ProgressBooster : public Component {
 public:
  Ref<ObjectiveProgress> objective;

  void Boost();
};

}  // namespace arena
