#pragma once
// Shows the owner's hero model on every copy of the avatar. The owner takes the hero index from
// the preference "hro" and publishes it as `HeroIndex`. Models are hidden on creation and once
// more a second later, so a copy that showed a model before the owner's index arrived keeps only
// the right one.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "net/client/RealtimeView.h"

namespace arena {

class GameObject;

class HeroModelSelector : public Component {
 public:
  // Scene data.
  std::int32_t heroIndex = 0;
  std::vector<Ref<GameObject>> heroModels;  // by hero index
  Ref<net::RealtimeView> networkView;

  std::int32_t HeroIndex() const { return heroIndex; }
  void HeroIndex(std::int32_t value) { heroIndex = value; }

  void HideAllModels();

  void OnCreate() override;
  void OnFrame() override;
  const PropertyTable* properties() const override;
};

}  // namespace arena
