/*
 * Generates a few short clips and feeds them to an SDL audio device through its queue. Open must
 * come first: it opens the device and builds the clips at the device's rate, and until it succeeds
 * Play counts requests but makes no sound. Poll compares the play count of each sound source with
 * the one it remembered and hands an increase to Play, choosing the clip by keywords in the
 * source's clip name.
 */
#include "client/Sounds.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/SoundSource.h"

namespace arena {

// Case does not matter, and the groups are tried in order, so the first match wins: "Time_Hit"
// gives Result because "time" is tested before "hit". A name with none of the words, such as an
// empty one, gives Click.
SoundKind SoundKindFor(const std::string& clip) {
  std::string lower;
  for (char c : clip) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
  if (has("death") || has("die") || has("dead") || has("kill")) return SoundKind::Death;
  if (has("win") || has("victory") || has("defeat") || has("lose") || has("result") ||
      has("time")) {
    return SoundKind::Result;
  }
  if (has("hit") || has("damage") || has("hurt") || has("attack")) return SoundKind::Hit;
  return SoundKind::Click;
}

std::vector<std::int16_t> MakeSound(SoundKind kind, int rate) {
  std::vector<std::int16_t> out;
  auto tone = [&](float hz, float seconds, float level, float endHz) {
    int n = static_cast<int>(seconds * static_cast<float>(rate));
    float phase = 0;
    for (int i = 0; i < n; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(n);
      float f = hz + (endHz - hz) * t;
      // The phase is summed step by step, so the pitch can glide from hz to endHz without jumps in
      // the wave.
      phase += 2 * kPi * f / static_cast<float>(rate);
      // Rises over the first fortieth of the tone, then fades towards zero, so neither end clicks.
      float envelope = std::min(1.0f, t * 40) * (1 - t);
      out.push_back(static_cast<std::int16_t>(std::sin(phase) * envelope * level * 32767));
    }
  };
  switch (kind) {
    case SoundKind::Click:
      tone(1800, 0.03f, 0.35f, 1400);
      break;
    case SoundKind::Hit: {
      // A noise burst over a low thump; the noise is a fixed sequence so every run sounds alike.
      int n = rate / 12;
      std::uint32_t x = 0x9E3779B9u;
      for (int i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        float t = static_cast<float>(i) / static_cast<float>(n);
        // Maps 0..65535 to -1 up to just under 1. Mixed half and half with the thump and then
        // halved again, the sum stays within 16 bits.
        float noise = static_cast<float>(x & 0xFFFF) / 32768.0f - 1;
        float thump = std::sin(2 * kPi * 90 * static_cast<float>(i) / static_cast<float>(rate));
        out.push_back(
            static_cast<std::int16_t>((noise * 0.5f + thump * 0.5f) * (1 - t) * 0.5f * 32767));
      }
      break;
    }
    case SoundKind::Death:
      tone(600, 0.45f, 0.45f, 120);
      break;
    case SoundKind::Result:
      tone(523, 0.15f, 0.4f, 523);
      tone(659, 0.15f, 0.4f, 659);
      tone(784, 0.3f, 0.4f, 784);
      break;
  }
  return out;
}

Sounds::~Sounds() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool Sounds::Open(std::string& error) {
  SDL_AudioSpec want{}, have{};
  want.freq = rate_;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    error = SDL_GetError();
    return false;
  }
  rate_ = have.freq;
  // The order must match the enum, because Play uses the kind's value as the index.
  for (SoundKind k : {SoundKind::Click, SoundKind::Hit, SoundKind::Death, SoundKind::Result}) {
    clips_.push_back(MakeSound(k, rate_));
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void Sounds::Play(SoundKind kind, float volume) {
  ++played_;
  // Without a device clips_ is empty too, so the lookup below must not be reached.
  if (device_ == 0) return;
  // Sounds queue one after another rather than mixing: a new sound cuts what is still waiting,
  // so a burst of hits never lags behind the game.
  if (SDL_GetQueuedAudioSize(device_) > static_cast<std::uint32_t>(rate_ / 10)) {
    // The queue size is in bytes, two per sample: at 22050 Hz the limit is 2205 bytes, about 50
    // ms.
    SDL_ClearQueuedAudio(device_);
  }
  std::vector<std::int16_t> clip = clips_[static_cast<std::size_t>(kind)];
  float v = std::clamp(volume, 0.0f, 1.0f);
  for (std::int16_t& s : clip) s = static_cast<std::int16_t>(static_cast<float>(s) * v);
  SDL_QueueAudio(device_, clip.data(), static_cast<std::uint32_t>(clip.size() * sizeof(clip[0])));
}

void Sounds::Poll(const Engine& engine) {
  std::erase_if(seen_, [](const auto& entry) { return !entry.first; });
  for (GameObject* o : engine.AllObjects()) {
    for (SoundSource* s : o->GetComponents<SoundSource>()) {
      auto it = std::find_if(seen_.begin(), seen_.end(),
                             [&](const auto& entry) { return entry.first.get() == s; });
      if (it == seen_.end()) {
        // A source that played while being created (a death token's sound) counts as played.
        seen_.emplace_back(Ref<SoundSource>(s), 0);
        it = seen_.end() - 1;
      }
      // Several plays between two calls give one sound: a count going from 1 to 3 plays once and
      // stores 3.
      if (s->playCount() > it->second) {
        it->second = s->playCount();
        Play(SoundKindFor(s->clip), s->volume);
      }
    }
  }
}

}  // namespace arena
