#include "room/AnimSync.h"

#include <cstring>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"
#include "engine/SameString.h"
#include "room/HeroModelSelector.h"

namespace arena {
namespace {

// The same animators in the same order. Compared as bytes, target and life token, since reading
// through a Ref would touch every animator's token, which is what the feed saves; two Refs to one
// target hold the same bytes, and the held list keeps its tokens from being reused.
bool SameAnimators(const std::vector<Ref<Animator>>& a, const std::vector<Ref<Animator>>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Ref<Animator>)) == 0);
}

}  // namespace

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
  if (feed_ && feed_->intact() && SameString(anim, fedAnim_) &&
      SameAnimators(animators, fedAnimators_)) {
    feed_->Repeat();
  } else {
    feed_ = std::make_shared<RepeatFeed>();
    fedAnim_ = anim;
    fedAnimators_ = animators;
    for (const Ref<Animator>& animator : animators) {
      if (Animator* a = animator.get()) a->PlayFed(anim, feed_);
    }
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
