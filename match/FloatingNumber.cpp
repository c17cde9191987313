/*
 * Offers the text as a property and brings name, label and position up to date through one
 * routine, at creation and on each frame.
 */
#include "match/FloatingNumber.h"

#include "engine/GameObject.h"
#include "engine/TextLabel.h"

namespace arena {

const PropertyTable* FloatingNumber::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<FloatingNumber, ::arena::Text>("Text", &FloatingNumber::text, &FloatingNumber::Text);
    return t;
  }();
  return &table;
}

void FloatingNumber::Refresh() {
  // An empty text leaves the earlier name and label.
  if (!text.empty()) {
    gameObject().SetName(text);
    if (label) label->text = gameObject().name();
  }
  if (followTarget) transform().SetPosition(followTarget->transform().position());
}

}  // namespace arena
