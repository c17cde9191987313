#include "economy/CoinBalanceLabel.h"

#include <cstdint>
#include <string>

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"

namespace arena {

void CoinBalanceLabel::OnFrame() {
  if (!label) return;
  // Shown in 64 bits so a balance at the top of its range reads past it rather than negative.
  std::int64_t shown =
      static_cast<std::int64_t>(engine().prefs().GetInt(profile::kBalance)) + kShownBonus;
  label->text = std::to_string(shown);
}

}  // namespace arena
