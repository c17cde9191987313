#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/RealtimePropertySync.h"
#include "property_sync/RealtimeStringModel.h"
#include "property_sync/StringPropertyBinder.h"

namespace arena {

// Mirrors a text (null included) between the bound game properties of a networked object and
// the room.
class RealtimeStringSync final
    : public RealtimePropertySync<RealtimeStringSync, RealtimeStringModel, StringPropertyBinder> {
 public:
  static constexpr bool kReadsDisabledBinders = true;

  using RealtimePropertySync::PropertyBinders;
  void UpdateStringProperty() { UpdateProperty(); }
  void ModelOnStringPropertyDidChange(Model& model, const Text& value) {
    ModelOnPropertyDidChange(model, value);
  }

 private:
  friend RealtimePropertySync;
  // Scene data: the binders in scene order; absent makes every hook do nothing.
  BinderList _stringPropertyBinders;
  // The value last pushed into the binders or into the model.
  Text localStringValue;

  static constexpr auto kBinders = &RealtimeStringSync::_stringPropertyBinders;
  static constexpr auto kLocal = &RealtimeStringSync::localStringValue;
  static const Text& ModelValue(const Model& model) { return model.VisibleValue(); }
  static void ModelValue(Model& model, const Text& value) { model.stringProperty(value); }
  static auto& ModelChanged(Model& model) { return model.stringPropertyDidChange; }
};

}  // namespace arena
