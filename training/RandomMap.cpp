/*
 * Draws one index at creation and uses it for both the colour and the map object, so the two lists
 * must share an order.
 */
#include "training/RandomMap.h"

#include "engine/Engine.h"
#include "engine/MeshRenderer.h"

namespace arena {

void RandomMap::OnCreate() {
  // Leaves variant at -1, which must not index the lists.
  if (mat.empty()) return;
  variant = engine().random().Range(0, static_cast<int>(mat.size()));
  if (tintedObject) {
    if (auto* renderer = tintedObject->GetComponent<MeshRenderer>()) renderer->color = mat[variant];
  }
  if (static_cast<std::size_t>(variant) < maps.size() && maps[variant]) {
    maps[variant]->SetActive(true);
  } else {
    engine().log().Error("RandomMap: no map object for variant " + std::to_string(variant));
  }
}

}  // namespace arena
