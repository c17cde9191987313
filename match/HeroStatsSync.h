#pragma once
// Carries the owner's four hero stats to every peer as one text, "basic,skill,maxHealth,speed",
// and applies them on every copy to the hit volumes, the maximum health and the speed bonus.
//
// Integrity: the stats of each avatar are compared with the first ones received for it, and the
// warning objects are shown when they change; an owner whose own stats were edited behind the
// game's back shows them too and publishes nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace arena {

class AvatarController;
class DamageSource;
class GameObject;
class GameManager;
class PlayerHealth;
namespace net {
class RealtimeView;
}

class HeroStatsSync : public Component {
 public:
  std::string statsText;
  Ref<net::RealtimeView> view;
  std::vector<Ref<DamageSource>> basicVolumes;
  std::vector<Ref<DamageSource>> skillVolumes;
  Ref<PlayerHealth> playerHealth;
  Ref<AvatarController> avatar;
  std::vector<std::int32_t> currentStats;
  std::vector<Ref<GameObject>> statsWarnings;

  Text StatsText() const { return statsText; }
  void StatsText(const Text& text) { statsText = text.value_or(""); }
  const PropertyTable* properties() const override;

  // "25,40,100,0" for basic 25, skill 40, maximum health 100, speed bonus 0.
  static std::string BuildStatsText(const GameManager& gm);
  // The four integers of a stats text, or nothing when it is not exactly four decimal integers.
  static std::optional<std::vector<std::int32_t>> ParseStatsText(const std::string& text);

  void OnFrame() override;

 private:
  using Stats = std::array<std::int32_t, 4>;
  void Warn();
  // What every copy reads each frame, together after the scene data and held in place rather
  // than in lists of their own, so a frame with the text unchanged reads few lines.
  std::string parsedFrom_;  // the text parsed last, when parsedOnce_
  bool parsedOnce_ = false;
  bool parsedValid_ = false;  // parsedFrom_ held four integers: parsed_
  bool hasFirst_ = false;     // firstStats_ taken
  // Whether parsed_ differs from the first stats, worked out once per parse.
  bool parsedChecked_ = false;
  bool parsedDiffers_ = false;
  Stats parsed_{};
  Stats firstStats_{};
  // The owner's alone.
  Ref<GameManager> manager_;  // held between frames: a look-up by name scans the scene
  std::optional<Stats> builtFrom_;
  std::string builtText_;
};

}  // namespace arena
