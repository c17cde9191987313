/*
 * Keeps one avatar's health on each peer, with the owner's copy deciding deaths and most damage. A
 * hit is noted in OnHit and takes effect 0.4 s later in ApplyPendingDamage, while the damage zone
 * works through a flag that a repeating tick consumes. These paths only lower the guarded value;
 * the next OnFrame checks it, draws it and, on the owner, turns zero or less into a death. Die
 * parks the avatar and schedules Respawn, which puts it back on its team's side.
 */
#include "match/PlayerHealth.h"

#include <string>

#include "engine/Animator.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/Rigidbody.h"
#include "engine/SameString.h"
#include "engine/TextLabel.h"
#include "match/DamageSource.h"
#include "match/FloatingNumber.h"
#include "match/GameManager.h"
#include "match/NewBehaviourScript.h"
#include "match/Spawning.h"
#include "match/TeamDamageTag.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "net/client/RealtimeView.h"
#include "room/AvatarController.h"
#include "room/HeroModelSelector.h"

namespace arena {
namespace {

void Play(const Ref<Animator>& animator, const char* state) {
  if (animator) animator->Play(state);
}

void SetOverlay(Engine& engine, bool shown) {
  GameManager* gm = GameManager::Find(engine);
  if (gm != nullptr && gm->respawnOverlay) gm->respawnOverlay->SetActive(shown);
}

}  // namespace

const PropertyTable* PlayerHealth::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<PlayerHealth, std::int32_t>("Health", &PlayerHealth::Health, &PlayerHealth::Health);
    return t;
  }();
  return &table;
}

// Returns a reference, so the case without a member needs a static empty string that outlives the
// call.
const std::string& PlayerHealth::TeamCode() const {
  static const std::string none;
  return member ? member->teamCode : none;
}

void PlayerHealth::OnCreate() {
  lastSeenHealth_ = health.Get();
  Invoke(&PlayerHealth::InitHealth, 1);
  Invoke(&PlayerHealth::ZoneDamageTick, 0.5f);
}

// Without a hero model the first entry is used; an index outside the list leaves health and
// maximum as they were. Setting both together makes the bar start full, and overwrites any damage
// taken in the first second.
void PlayerHealth::InitHealth() {
  const int hero = heroModel ? heroModel->heroIndex : 0;
  if (hero < 0 || static_cast<std::size_t>(hero) >= startHealthPerHero.size()) return;
  const std::int32_t start = startHealthPerHero[static_cast<std::size_t>(hero)];
  health.Set(start);
  maxHealth = start;
}

// The comparison with lastSeenHealth_ matters only once the guard has failed; ordinary changes
// through Set pass. On the owner, a last seen 80 that now reads 500 leads to "Lag", while 20 only
// removes the avatar.
bool PlayerHealth::CheckIntegrity() {
  if (health.Intact()) return true;
  const bool owner = IsLocallyOwned(gameObject());
  if (owner && health.Get() > lastSeenHealth_) {
    engine().log().Error("health of \"" + gameObject().name() + "\" rose without a cause");
    DestroyNetworked(gameObject());
    engine().LoadScene("Lag");
  } else {
    engine().log().Error("health of \"" + gameObject().name() + "\" is impossible");
    DestroyNetworked(gameObject());
  }
  // DestroyNetworked can be refused, for instance on a copy this peer does not own, so the local
  // object is destroyed in either case.
  engine().Destroy(gameObject());
  return false;
}

void PlayerHealth::OnFrame() {
  if (!CheckIntegrity()) return;
  if (healthBar) {
    // A maximum of 0 would divide by zero, so it shows an empty bar; 75 of 150 fills half.
    healthBar->SetFillAmount(
        maxHealth == 0 ? 0.0f : static_cast<float>(health.Get()) / static_cast<float>(maxHealth));
  }
  if (healthLabel) {
    // Formatted when the health changes, written every frame.
    if (!healthTextBuilt_ || health.Get() != shownHealth_) {
      healthTextBuilt_ = true;
      shownHealth_ = health.Get();
      healthText_ = std::to_string(shownHealth_);
    }
    if (!SameString(healthLabel->text, healthText_)) healthLabel->text = healthText_;
  }
  if (health.Get() <= 0 && IsLocallyOwned(gameObject())) Die();
  // Recorded last, so after a death it holds the refilled value that Die has just set.
  lastSeenHealth_ = health.Get();
}

// The token is spawned before the avatar moves, so it lies where the avatar died and not at the
// parked height.
void PlayerHealth::Die() {
  ++deaths;
  Invoke(&PlayerHealth::Respawn, kRespawnDelay);
  Transform& t = transform();
  const std::string& code = TeamCode();
  if (HasTeam(code)) {
    const Ref<GameObject>& token = IsBlueSide(code) ? blueDeathToken : redDeathToken;
    if (token) SpawnNetworked(engine(), token->name(), t.position(), t.rotation());
  }
  Vector3 p = t.position();
  t.SetPosition({p.x, kParkedHeight, p.z});
  // Refilled at once rather than at the respawn: still at zero, the next frame would count another
  // death and schedule another Respawn.
  health.Set(maxHealth);
  SetOverlay(engine(), true);
}

void PlayerHealth::Respawn() {
  Transform& t = transform();
  const std::string& code = TeamCode();
  if (!code.empty()) {
    Random& r = engine().random();
    const int x = r.Range(-12, 12);
    // The teams return to opposite ends of the arena, blue at positive z and red at negative z,
    // each at least 30 from the middle.
    const int z = IsBlueSide(code) ? r.Range(30, 86) : r.Range(-86, -30);
    t.SetPosition({static_cast<float>(x), 15, static_cast<float>(z)});
    // Six seconds of falling below the arena would otherwise carry into the new spot.
    if (auto* body = gameObject().GetComponent<Rigidbody>()) body->SetVelocity(Vector3::Zero());
    engine().log().Debug("respawned at " + std::to_string(x) + ", 15, " + std::to_string(z));
  }
  Invoke(&PlayerHealth::HideRespawnOverlay, 1);
  SpawnNetworked(engine(), "urip", t.position(), t.rotation());
}

void PlayerHealth::HideRespawnOverlay() {
  SetOverlay(engine(), false);
}

void PlayerHealth::EndStun() {
  if (avatar) avatar->mobility = 1;
}

// Does two separate things. The owner of the avatar schedules the damage; the stun further down is
// handled on any peer that saw the contact.
void PlayerHealth::OnHit(Collider& other) {
  GameObject& hitter = other.gameObject();
  auto* stun = hitter.GetComponent<NewBehaviourScript>();
  if (stun != nullptr) Play(hitAnimator, "GameUtility");
  if (IsLocallyOwned(gameObject())) {
    Invoke(&PlayerHealth::ApplyPendingDamage, kHitDelay);
    if (hitter.GetComponent<DamageSource>() != nullptr || HasTag(hitter, "GameCoin")) {
      Play(hitAnimator, "GameUtility");
    }
    lastHitObject = &hitter;
  }
  auto* view = hitter.GetComponent<net::RealtimeView>();
  if (view == nullptr || stun == nullptr) return;
  auto* tag = hitter.GetComponent<TeamDamageTag>();
  // An attack without a team code never stuns, and neither does one from the avatar's own team.
  const bool hostile = tag != nullptr && !tag->teamCode.empty() && tag->teamCode != TeamCode();
  if (!hostile) return;
  // The peer that owns the attack object plays the animation but leaves the avatar's mobility
  // alone.
  if (!view->isOwnedLocally()) {
    if (avatar) avatar->mobility = 0;
    Invoke(&PlayerHealth::EndStun, stun->stunSeconds);
  }
  Play(stunAnimator, "RevOKE");
}

// Team, tag and damage are examined now, not at contact, so a hitter that has vanished during the
// delay does no harm.
void PlayerHealth::ApplyPendingDamage() {
  const std::string& code = TeamCode();
  if (!HasTeam(code)) return;
  const char* hostileTag = IsBlueSide(code) ? kRedTag : kBlueTag;
  GameObject* hitter = lastHitObject.get();
  if (hitter == nullptr || !HasTag(*hitter, hostileTag)) return;
  auto* source = hitter->GetComponent<DamageSource>();
  if (source == nullptr) return;
  const std::int32_t amount = source->damage.Get();
  health.Set(health.Get() - amount);
  // The view may sit on a parent of the colliding part, hence the search upwards; without one the
  // damage still counts but is credited to nobody.
  if (auto* view = hitter->GetComponentInParent<net::RealtimeView>()) {
    ++hitsTakenFrom[view->networkedView()->ownerID()];
  }
  ShowNumber("GameCoin", amount);
  if (source->removeOnHit) engine().Destroy(*source);
}

// Applies at once, with no delay and no test of team or ownership. The amount is drawn once so
// that the number shown matches the loss.
void PlayerHealth::TakeMinorHit() {
  const std::int32_t amount = engine().random().Range(3, 6);
  health.Set(health.Get() - amount);
  ShowNumber("GameCoin", amount);
}

void PlayerHealth::ZoneDamageTick() {
  // Rescheduled before the early return, which would otherwise end the chain for good.
  Invoke(&PlayerHealth::ZoneDamageTick, 0.5f);
  if (!IsLocallyOwned(gameObject()) || !inDamageZone) return;
  health.Set(health.Get() - 10);
  ShowNumber("GameCoins", 10);
  // Each tick uses up the flag, and OnTriggerStay must raise it again for the next 10 points.
  // Standing in the zone therefore costs about 20 per second, however many contacts arrive between
  // ticks.
  inDamageZone = false;
  Play(hitAnimator, "GameUtility");
}

void PlayerHealth::OnTriggerStay(Collider& other) {
  if (HasTag(other.gameObject(), "GameCoin")) inDamageZone = true;
}

void PlayerHealth::ShowNumber(const char* templateName, std::int32_t amount) {
  const Transform& t = transform();
  GameObject* number = SpawnNetworked(engine(), templateName, t.position(), t.rotation());
  // Outside a room nothing is spawned; the health has already changed and only the number is
  // missing.
  if (number == nullptr) return;
  if (auto* f = number->GetComponent<FloatingNumber>()) {
    f->text = std::to_string(amount);
    f->followTarget = &gameObject();
  }
}

}  // namespace arena
