#pragma once
// Makes the profile's changes durable every frame.

#include "engine/Component.h"

namespace arena {

class PrefsAutoSave : public Component {
 public:
  void OnFrame() override;
};

}  // namespace arena
