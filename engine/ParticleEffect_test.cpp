/*
 * Drives the effect through whole engine frames and checks when it ends, with quarter-second steps
 * that add up exactly in floating point.
 */
#include "engine/ParticleEffect.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace arena {
namespace {

TEST(ParticleEffect, StoppingTheLoopEndsTheEffectAfterItsCurrentCycle) {
  Engine engine;
  ParticleEffect& effect = engine.CreateObject("Sparks").AddComponent<ParticleEffect>();
  effect.duration = 1;
  // Already playing before any frame: outside a build scope the creation hook has run by the time
  // AddComponent returns.
  EXPECT_TRUE(effect.isPlaying());
  for (int i = 0; i < 10; ++i) engine.Frame(0.25f);  // 2.5 s: looped twice, halfway through
  EXPECT_TRUE(effect.isPlaying());
  EXPECT_NEAR(effect.cycleTime(), 0.5f, 1e-4f);

  // The clock stands at 0.5 s, so the first 0.25 s frame stays inside the cycle and the second
  // reaches its end.
  effect.looping = false;
  engine.Frame(0.25f);
  EXPECT_TRUE(effect.isPlaying());
  engine.Frame(0.25f);  // the cycle ends
  EXPECT_FALSE(effect.isPlaying());
  engine.Frame(5);
  EXPECT_FALSE(effect.isPlaying());

  effect.Play();  // a one-shot plays one cycle
  engine.Frame(0.75f);
  EXPECT_TRUE(effect.isPlaying());
  engine.Frame(0.25f);
  EXPECT_FALSE(effect.isPlaying());
}

TEST(ParticleEffect, PlayOnCreateIsSceneData) {
  Engine engine;
  ParticleEffect* effect = nullptr;
  {
    // Holds back the creation hook until the scope closes, so playOnCreate can still be cleared
    // after the component is added.
    Engine::BuildScope scope(engine);
    effect = &engine.CreateObject("Idle sparks").AddComponent<ParticleEffect>();
    effect->playOnCreate = false;
  }
  engine.Frame(0.1f);
  EXPECT_FALSE(effect->isPlaying());
}

}  // namespace
}  // namespace arena
