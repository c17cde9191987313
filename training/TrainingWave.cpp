/*
 * Two timers start at creation: one ticks each second, the other lets the count drop by setting
 * started. The frame update shows the count and acts when it is 0.
 */
#include "training/TrainingWave.h"

#include "engine/Engine.h"

namespace arena {

void TrainingWave::OnCreate() {
  Invoke(&TrainingWave::Tick, 1);
  Invoke(&TrainingWave::StartCountdown, 3);
}

void TrainingWave::StartCountdown() {
  if (countdownPanel) countdownPanel->SetActive(true);
  started = true;
}

void TrainingWave::Tick() {
  if (started) {
    --secondsLeft;
    if (!finished) engine().Instantiate(tickTemplate);
  }
  Invoke(&TrainingWave::Tick, 1);
}

void TrainingWave::OnFrame() {
  if (secondsLabel) secondsLabel->text = std::to_string(secondsLeft);
  if (secondsLeft != 0) return;
  if (countdownPanel && !countdownPanel->IsPendingDestroy()) engine().Destroy(*countdownPanel);
  if (startObject) startObject->SetActive(true);
  for (const Ref<BotShooter>& shooter : botShooters) {
    if (shooter) shooter->SetEnabled(true);
  }
  // The count can stay at 0 over several frames, until the next tick, so finished limits the start
  // effect to one.
  if (!finished) {
    engine().Instantiate(startTemplate);
    finished = true;
  }
}

}  // namespace arena
