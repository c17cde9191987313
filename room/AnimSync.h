#pragma once
// Picks the avatar's animation on the owner (idle, walk, the two basic attacks, timed actions)
// and shows it on every copy: the owner publishes the state name as `Anim`, and every copy plays
// `anim` on all the hero models' animators every frame.

#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "net/client/RealtimeView.h"

namespace arena {

class HeroModelSelector;

class AnimSync : public Component {
 public:
  // Scene data.
  std::string anim;  // empty after a timed animation ends
  std::vector<Ref<Animator>> animators;
  Ref<net::RealtimeView> networkView;
  bool isOtherAnim = false;   // a timed animation runs; walk and idle wait for it
  bool attackLocked = false;  // an attack started and has not ended
  Ref<HeroModelSelector> heroModelSelector;

  // Mages attack with "BasicAttack2Mage" instead of "BasicAttack2".
  static bool IsMage(int heroIndex) {
    return heroIndex >= 0 && heroIndex < 8 && ((0xCC >> heroIndex) & 1);
  }

  Text Anim() const { return anim; }
  void Anim(const Text& value) { anim = value.value_or(""); }

  // Starts a timed animation of `duration` seconds on the owner; dropped while another runs.
  void Play(const std::string& stateName, float duration);
  // Ends the timed animation; an attack, a jump or an ultimate also releases the attack lock.
  void Done();

  void OnFrame() override;
  const PropertyTable* properties() const override;

 private:
  bool IsOwner() const;
  Ref<HeroModelSelector> foundSelector_;  // what the look-up on this object found last
  // The per-frame plays of `anim` go through one feed: a frame that plays the state fed last to
  // the animators fed last only repeats the feed, and touches none of them.
  std::shared_ptr<RepeatFeed> feed_;
  std::string fedAnim_;
  std::vector<Ref<Animator>> fedAnimators_;
};

}  // namespace arena
