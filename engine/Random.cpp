/*
 * Maps raw 64-bit generator output to float and integer ranges; each draw advances the shared
 * generator, so call order decides the results.
 */
#include "engine/Random.h"

namespace arena {

float Random::Range(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  // 24 random bits over 2^24 - 1 steps reach both ends exactly.
  constexpr std::uint32_t kSteps = (1u << 24) - 1;
  float t = static_cast<float>(gen_() >> 40) / static_cast<float>(kSteps);
  float v = lo + (hi - lo) * t;
  // Rounding in the line above can land just past hi.
  return v > hi ? hi : v;
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  std::uniform_int_distribution<std::int64_t> dist(lo, static_cast<std::int64_t>(hi) - 1);
  return static_cast<int>(dist(gen_));
}

}  // namespace arena
