#include "room/HeroModelSelector.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"

namespace arena {

void HeroModelSelector::OnCreate() {
  HideAllModels();
  Invoke(&HeroModelSelector::HideAllModels, 1.0f);
}

void HeroModelSelector::HideAllModels() {
  for (const Ref<GameObject>& model : heroModels) {
    if (GameObject* m = model.get()) m->SetActive(false);
  }
}

void HeroModelSelector::OnFrame() {
  const net::RealtimeView* view = networkView.get();
  if (view != nullptr && view->isOwnedLocallyInHierarchy()) {
    heroIndex = engine().prefs().GetInt("hro");
  }
  // An index no model answers to (a stored preference out of range, a bad room value) shows
  // nothing rather than reading past the list.
  if (heroIndex < 0 || static_cast<std::size_t>(heroIndex) >= heroModels.size()) return;
  if (GameObject* m = heroModels[static_cast<std::size_t>(heroIndex)].get()) m->SetActive(true);
}

const PropertyTable* HeroModelSelector::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<HeroModelSelector, std::int32_t>("HeroIndex", &HeroModelSelector::HeroIndex,
                                           &HeroModelSelector::HeroIndex);
    return t;
  }();
  return &table;
}

}  // namespace arena
