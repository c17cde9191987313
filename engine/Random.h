#pragma once
// The engine's seeded random source, so a run repeats from its seed.

#include <cstdint>
#include <random>

namespace arena {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void Seed(std::uint64_t seed) { gen_.seed(seed); }
  // Uniform in [lo, hi], both ends included.
  float Range(float lo, float hi);
  // Uniform in [lo, hi): the upper end is excluded; returns lo when hi <= lo.
  int Range(int lo, int hi);
  // Uniform in [0, 1].
  float Value() { return Range(0.0f, 1.0f); }
  std::uint64_t NextU64() { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace arena
