#pragma once
// Shows the coin balance plus 10 (a fresh profile's 99990 reads 100000).

#include "engine/Component.h"
#include "engine/TextLabel.h"

namespace arena {

class CoinBalanceLabel : public Component {
 public:
  static constexpr int kShownBonus = 10;
  void OnFrame() override;

  Ref<TextLabel> label;
};

}  // namespace arena
