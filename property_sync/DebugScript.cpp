/*
 * Publishes DebugScript's fields by name through one table, built on the first call and shared by
 * all instances.
 */
#include "property_sync/DebugScript.h"

namespace arena {

const PropertyTable* DebugScript::properties() const {
  // Static because binders keep pointers to its entries between calls.
  static const PropertyTable table = [] {
    PropertyTable t;
    t.AddField("intProperty", &DebugScript::intProperty)
        .AddField("floatProperty", &DebugScript::floatProperty)
        .AddField("colorProperty", &DebugScript::colorProperty)
        .AddField("stringProperty", &DebugScript::stringProperty)
        .AddField("booleanProperty", &DebugScript::booleanProperty)
        .AddField("vector3Property", &DebugScript::vector3Property);
    return t;
  }();
  return &table;
}

}  // namespace arena
