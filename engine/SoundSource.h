#pragma once
// Plays a sound clip by name. No audio is produced here; plays are counted for game code and
// tests.

#include <string>

#include "engine/Component.h"

namespace arena {

class SoundSource : public Component {
 public:
  ~SoundSource() override;

  // Plays `clip` from its start.
  void Play() { ++playCount_; }
  int playCount() const { return playCount_; }

  std::string clip;
  float volume = 1;

 private:
  int playCount_ = 0;
};

}  // namespace arena
