/*
 * Each frame the owner's copy refreshes its name from the preferences, and every copy then carries
 * that name to the object and on to the label. Copies owned elsewhere rely on the value set
 * through the property table.
 */
#include "room/NameScript.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"
#include "engine/SameString.h"
#include "net/client/RealtimeView.h"

namespace arena {

void NameScript::OnFrame() {
  if (const std::uint64_t stamp = engine().sceneStamp(); stamp != viewStamp_) {
    viewFound_ = gameObject().GetComponentInParent<net::RealtimeView>();
    viewStamp_ = stamp;
  }
  if (viewFound_ != nullptr && viewFound_->isOwnedLocallyInHierarchy()) {
    name = engine().prefs().GetString("DefaultName");
  }
  // Both stay the same frame after frame; writing an equal string again would only copy it.
  static const std::string kNone;
  const std::string& wanted = name ? *name : kNone;
  if (!SameString(gameObject().name(), wanted)) gameObject().SetName(wanted);
  if (TextLabel* label = nametext.get();
      label != nullptr && !SameString(label->text, gameObject().name())) {
    label->text = gameObject().name();
  }
}

// One table serves all instances, built on first use. On the owner's copy a value set here lasts
// only until the next frame.
const PropertyTable* NameScript::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<NameScript, Text>("Name", &NameScript::name, &NameScript::Name);
    return t;
  }();
  return &table;
}

}  // namespace arena
