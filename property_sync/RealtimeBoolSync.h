#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/BoolPropertyBinder.h"
#include "property_sync/RealtimeBoolModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// Mirrors a bool between the bound game properties of a networked object and the room.
class RealtimeBoolSync final
    : public RealtimePropertySync<RealtimeBoolSync, RealtimeBoolModel, BoolPropertyBinder> {
 public:
  static constexpr bool kReadsDisabledBinders = true;

  using RealtimePropertySync::PropertyBinders;
  void UpdateBoolProperty() { UpdateProperty(); }
  void ModelOnboolPropertyDidChange(Model& model, bool value) {
    ModelOnPropertyDidChange(model, value);
  }

 private:
  friend RealtimePropertySync;
  // Scene data: the binders in scene order; absent makes every hook do nothing.
  BinderList _boolPropertyBinders;
  // The value last pushed into the binders or into the model.
  bool localBoolValue = false;

  static constexpr auto kBinders = &RealtimeBoolSync::_boolPropertyBinders;
  static constexpr auto kLocal = &RealtimeBoolSync::localBoolValue;
  static bool ModelValue(const Model& model) { return model.boolProperty(); }
  static void ModelValue(Model& model, bool value) { model.boolProperty(value); }
  static auto& ModelChanged(Model& model) { return model.boolPropertyDidChange; }
};

}  // namespace arena
