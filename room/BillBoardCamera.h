#pragma once
// Keeps its object facing the way the main camera faces (name tags, health bars).

#include "engine/Component.h"

namespace arena {

class BillBoardCamera : public Component {
 public:
  void OnFrame() override;
};

}  // namespace arena
