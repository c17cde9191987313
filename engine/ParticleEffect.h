#pragma once
// A particle effect that plays in cycles of `duration` seconds of game time. A looping effect
// starts the next cycle at the end of each; clearing `looping` lets it end after the cycle it is
// in.

#include "engine/Component.h"

namespace arena {

class ParticleEffect : public Component {
 public:
  ~ParticleEffect() override;

  // Starts a fresh cycle.
  void Play();
  // Ends at once, mid-cycle.
  void Stop();
  bool isPlaying() const { return playing_; }
  // Seconds into the current cycle.
  float cycleTime() const { return cycleTime_; }

  bool looping = true;
  float duration = 1;  // seconds per cycle
  bool playOnCreate = true;

  void OnCreate() override;
  void OnFrame() override;

 private:
  bool playing_ = false;
  float cycleTime_ = 0;
};

}  // namespace arena
