/*
 * Runs a cycle clock on the engine's frame time: Play and Stop both rewind it, and OnFrame either
 * wraps it or stops at the cycle's end.
 */
#include "engine/ParticleEffect.h"

#include <cmath>

#include "engine/Engine.h"

namespace arena {

ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::Play() {
  playing_ = true;
  cycleTime_ = 0;
}

void ParticleEffect::Stop() {
  playing_ = false;
  cycleTime_ = 0;
}

void ParticleEffect::OnCreate() {
  if (playOnCreate) Play();
}

void ParticleEffect::OnFrame() {
  if (!playing_) return;
  cycleTime_ += engine().deltaTime();
  if (cycleTime_ < duration) return;
  if (!looping || duration <= 0) {
    Stop();
    return;
  }
  // Keeps the overshoot, so 1.25 s of a 1 s cycle carries on at 0.25.
  cycleTime_ = std::fmod(cycleTime_, duration);
}

}  // namespace arena
