#include "room/AnimSync.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"
#include "room/HeroModelSelector.h"

namespace arena {

bool AnimSync::IsOwner() const {
  const net::RealtimeView* view = networkView.get();
  return view != nullptr && view->isOwnedLocallyInHierarchy();
}

void AnimSync::OnFrame() {
  // Components are only ever added after the others, so the selector found before stays the first
  // one on this object until it goes; only then, or when the field was set elsewhere, look again.
  HeroModelSelector* held = heroModelSelector.get();
  if (held == nullptr || held != foundSelector_.get() || held->IsPendingDestroy()) {
    HeroModelSelector* found = gameObject().GetComponent<HeroModelSelector>();
    foundSelector_ = found;
    if (held != found || (found == nullptr && heroModelSelector.WasSet())) {
      heroModelSelector = found;
    }
  }
  for (const Ref<Animator>& animator : animators) {
    if (Animator* a = animator.get()) a->Play(anim);
  }
  if (!IsOwner()) return;
  Input& input = engine().input();
  PrefStore& prefs = engine().prefs();
  if (!attackLocked && input.GetButtonDown("Attack")) {
    attackLocked = true;
    bool second = engine().random().Range(0, 2) == 1;
    int hero = heroModelSelector ? heroModelSelector->heroIndex : 0;
    const char* state =
        !second ? "BasicAttack1" : (IsMage(hero) ? "BasicAttack2Mage" : "BasicAttack2");
    Play(state, 0.75f);
    prefs.SetInt("jalan", 0);
  }
  if (isOtherAnim) return;
  if (input.GetAxis("Horizontal") != 0 || input.GetAxis("Vertical") != 0) {
    anim = "Walk";
    prefs.SetInt("jalan", 1);
  } else {
    anim = "Idle";
    prefs.SetInt("jalan", 0);
  }
}

void AnimSync::Play(const std::string& stateName, float duration) {
  if (isOtherAnim || !IsOwner()) return;
  anim = stateName;
  Invoke(&AnimSync::Done, duration);
  isOtherAnim = true;
  engine().prefs().SetInt("jalan", 0);
}

void AnimSync::Done() {
  for (const char* word : {"Basic", "Jump", "Ulti"}) {
    if (anim.find(word) != std::string::npos) attackLocked = false;
  }
  anim.clear();
  isOtherAnim = false;
  engine().prefs().SetInt("jalan", 1);
}

const PropertyTable* AnimSync::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<AnimSync, Text>("Anim", &AnimSync::anim, &AnimSync::Anim);
    return t;
  }();
  return &table;
}

}  // namespace arena
