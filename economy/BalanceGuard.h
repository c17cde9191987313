#pragma once
// Guards the coin balance in a scene where nothing may change it (the match, the training
// ground). It keeps the balance the scene started with as a guarded value; when that copy is
// edited in memory, or the stored balance moves away from it, the balance is cleared to 0.

#include "engine/Component.h"
#include "engine/Guarded.h"

namespace arena {

class BalanceGuard : public Component {
 public:
  void OnCreate() override;
  void OnFrame() override;

  // The balance as the scene started (0 after a failed check).
  int guardedBalance() const { return balance_.Get(); }
  // The bare copy as a memory editor would see it; tests tamper through it.
  int& rawBalanceForTesting() { return balance_.rawForTesting(); }

 private:
  Guarded<int> balance_;
};

}  // namespace arena
