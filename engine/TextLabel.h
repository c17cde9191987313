#pragma once
// A line of on-screen text. The text may hold colour markup such as <color=yellow>..</color>,
// which the renderer interprets; here it is kept exactly as set.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class TextLabel : public Component {
 public:
  ~TextLabel() override;

  std::string text;
  Color color = Color::White();
};

}  // namespace arena
