#include "room/NameScript.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"
#include "net/client/RealtimeView.h"

namespace arena {

void NameScript::OnFrame() {
  const net::RealtimeView* view = gameObject().GetComponentInParent<net::RealtimeView>();
  if (view != nullptr && view->isOwnedLocallyInHierarchy()) {
    name = engine().prefs().GetString("DefaultName");
  }
  gameObject().SetName(name.value_or(""));
  if (TextLabel* label = nametext.get()) label->text = gameObject().name();
}

const PropertyTable* NameScript::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<NameScript, Text>("Name", &NameScript::Name, &NameScript::Name);
    return t;
  }();
  return &table;
}

}  // namespace arena
