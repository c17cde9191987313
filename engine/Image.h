#pragma once
// A picture on screen: a sprite by id, a tint and a fill amount for bars that empty and fill.
// Hidden by disabling the component.

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class Image : public Component {
 public:
  ~Image() override;

  float fillAmount() const { return fillAmount_; }
  // Kept within 0..1; a value that is not a number (a bar of zero maximum) empties the bar.
  void SetFillAmount(float amount);

  std::string sprite;
  Color color = Color::White();

 private:
  float fillAmount_ = 1;
};

}  // namespace arena
