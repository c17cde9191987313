/*
 * Counts a skill's cooldown down in frame time and shows it. OnCreate picks the length by the
 * stored hero index; TriggerCooldown starts a run, OnFrame subtracts the frame's time and
 * EndCooldown resets the views. The countdown comes before the buttons are read, so a press in the
 * final frame starts a fresh run.
 */
#include "economy/SkillCooldown.h"

#include <cmath>
#include <string>

#include "economy/ProfileKeys.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/PrefStore.h"

namespace arena {

void SkillCooldown::OnCreate() {
  if (countdownLabel) countdownLabel->text.clear();
  if (cooldownOverlay) cooldownOverlay->SetActive(false);
  coolingDown = false;
  int hero = engine().prefs().GetInt(profile::kHero);
  if (hero < 0 || static_cast<std::size_t>(hero) >= perHeroCooldown.size()) {
    engine().log().Error("SkillCooldown on \"" + gameObject().name() + "\": no cooldown for hero " +
                         std::to_string(hero));
    SetEnabled(false);
    return;
  }
  cooldownSeconds.Set(perHeroCooldown[static_cast<std::size_t>(hero)]);
  remainingSeconds = cooldownSeconds.Get();
}

void SkillCooldown::OnFrame() {
  if (!cooldownSeconds.Intact()) {
    engine().LoadScene("Lag");
    return;
  }
  if (coolingDown) {
    remainingSeconds -= engine().deltaTime();
    if (countdownLabel) {
      // Rounding up keeps 0.1 left showing as 1; the text for zero or less is cleared by
      // EndCooldown in the same frame.
      countdownLabel->text = std::to_string(static_cast<long long>(std::ceil(remainingSeconds)));
    }
    if (remainingSeconds <= 0) EndCooldown();
  }
  for (const std::string& name : buttonNames) {
    if (engine().input().GetButtonDown(name)) TriggerCooldown();
  }
}

void SkillCooldown::TriggerCooldown() {
  if (coolingDown) return;
  remainingSeconds = cooldownSeconds.Get();
  if (cooldownOverlay) cooldownOverlay->SetActive(true);
  coolingDown = true;
}

void SkillCooldown::EndCooldown() {
  if (countdownLabel) countdownLabel->text.clear();
  if (cooldownOverlay) cooldownOverlay->SetActive(false);
  coolingDown = false;
}

}  // namespace arena
