#pragma once
// An avatar's health: display, hits and their delayed damage, stuns, minor hits, the damage zone,
// death, the death token that scores for the other side, and the respawn 6 s later.
//
// `health` is guarded. On every frame a value edited behind the game's back is caught: on the
// owner's copy a raised value counts as health rising without a cause (the avatar leaves the room
// and the player is sent to "Lag"); any other edit is an impossible value (the avatar is removed
// from the room and destroyed here).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Guarded.h"

namespace arena {

class Animator;
class AvatarController;
class GameObject;
class HeroModelSelector;
class Image;
class TeamMember;
class TextLabel;

class PlayerHealth : public Component {
 public:
  static constexpr float kHitDelay = 0.4f;
  static constexpr float kRespawnDelay = 6;
  static constexpr float kParkedHeight = -900;

  // Positive on the template: a first frame at 0 would count as a death before InitHealth.
  Guarded<std::int32_t> health{100};
  std::int32_t maxHealth = 100;
  Ref<TeamMember> member;
  Ref<TextLabel> healthLabel;
  Ref<Image> healthBar;
  Ref<Animator> hitAnimator;
  Ref<Animator> stunAnimator;
  Ref<GameObject> lastHitObject;
  Ref<AvatarController> avatar;
  Ref<GameObject> redDeathToken;
  Ref<GameObject> blueDeathToken;
  std::vector<std::int32_t> startHealthPerHero;
  Ref<HeroModelSelector> heroModel;
  bool inDamageZone = false;

  // For the match summary: deaths seen by the owner, and damage applied here by the owner of
  // the hitting object (its room client id).
  int deaths = 0;
  std::map<std::uint32_t, int> hitsTakenFrom;

  std::int32_t Health() const { return health.Get(); }
  void Health(std::int32_t value) { health.Set(value); }
  const PropertyTable* properties() const override;

  // A collider entered the avatar's hit trigger (HitRelay), on every peer where it fired.
  void OnHit(Collider& other);
  void TakeMinorHit();

  void InitHealth();
  void ApplyPendingDamage();
  void ZoneDamageTick();
  void Respawn();
  void HideRespawnOverlay();
  void EndStun();

  void OnCreate() override;
  void OnFrame() override;
  void OnTriggerStay(Collider& other) override;

 private:
  bool CheckIntegrity();
  void Die();
  void ShowNumber(const char* templateName, std::int32_t amount);
  const std::string& TeamCode() const;

  std::int32_t lastSeenHealth_ = 100;
  bool healthTextBuilt_ = false;
  std::int32_t shownHealth_ = 0;
  std::string healthText_;
};

}  // namespace arena
