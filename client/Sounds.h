#pragma once
// The client's sound: short clips generated at start (click, hit, death, result) played through
// SDL's audio whenever a sound source of the scene plays, and for presses of the client's own
// controls. Without an audio device the client stays silent and says so once.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace arena {

class Engine;
class SoundSource;

enum class SoundKind { Click, Hit, Death, Result };

// The clip a sound source's clip name stands for.
SoundKind SoundKindFor(const std::string& clip);

// A clip of 16-bit mono samples at `rate` Hz.
std::vector<std::int16_t> MakeSound(SoundKind kind, int rate);

class Sounds {
 public:
  Sounds() = default;
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  // Opens the default audio device; returns false (with `error` set) when there is none.
  bool Open(std::string& error);
  void Play(SoundKind kind, float volume = 1);
  // Plays what the scene's sound sources played since the last call.
  void Poll(const Engine& engine);
  int played() const { return played_; }

 private:
  std::uint32_t device_ = 0;
  int rate_ = 22050;
  std::vector<std::vector<std::int16_t>> clips_;
  std::vector<std::pair<Ref<SoundSource>, int>> seen_;
  int played_ = 0;
};

}  // namespace arena
