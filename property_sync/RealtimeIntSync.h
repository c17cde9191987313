#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/IntPropertyBinder.h"
#include "property_sync/RealtimeIntModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// Mirrors an int32 between the bound game properties of a networked object and the room.
// Unlike the other families, the per-frame pass does not read disabled binders.
class RealtimeIntSync final
    : public RealtimePropertySync<RealtimeIntSync, RealtimeIntModel, IntPropertyBinder> {
 public:
  static constexpr bool kReadsDisabledBinders = false;

  BinderList IntPropertyBinders() const { return PropertyBinders(); }
  void IntPropertyBinders(BinderList binders) { PropertyBinders(std::move(binders)); }
  void UpdateIntProperty() { UpdateProperty(); }
  void ModelOnintPropertyDidChange(Model& model, std::int32_t value) {
    ModelOnPropertyDidChange(model, value);
  }

 private:
  friend RealtimePropertySync;
  // Scene data: the binders in scene order; absent makes every hook do nothing.
  BinderList _intPropertyBinders;
  // The value last pushed into the binders or into the model.
  std::int32_t localIntValue = 0;

  static constexpr auto kBinders = &RealtimeIntSync::_intPropertyBinders;
  static constexpr auto kLocal = &RealtimeIntSync::localIntValue;
  static std::int32_t ModelValue(const Model& model) { return model.intProperty(); }
  static void ModelValue(Model& model, std::int32_t value) { model.intProperty(value); }
  static auto& ModelChanged(Model& model) { return model.intPropertyDidChange; }
};

}  // namespace arena
