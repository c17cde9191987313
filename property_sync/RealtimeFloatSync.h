#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/FloatPropertyBinder.h"
#include "property_sync/RealtimeFloatModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// Mirrors a float between the bound game properties of a networked object and the room.
class RealtimeFloatSync final
    : public RealtimePropertySync<RealtimeFloatSync, RealtimeFloatModel, FloatPropertyBinder> {
 public:
  static constexpr bool kReadsDisabledBinders = true;

  BinderList FloatPropertyBinders() const { return PropertyBinders(); }
  void FloatPropertyBinders(BinderList binders) { PropertyBinders(std::move(binders)); }
  void UpdateFloatProperty() { UpdateProperty(); }
  void ModelOnfloatPropertyDidChange(Model& model, float value) {
    ModelOnPropertyDidChange(model, value);
  }

 private:
  friend RealtimePropertySync;
  // Scene data: the binders in scene order; absent makes every hook do nothing.
  BinderList _floatPropertyBinders;
  // The value last pushed into the binders or into the model.
  float localFloatValue = 0;

  static constexpr auto kBinders = &RealtimeFloatSync::_floatPropertyBinders;
  static constexpr auto kLocal = &RealtimeFloatSync::localFloatValue;
  static float ModelValue(const Model& model) { return model.floatProperty(); }
  static void ModelValue(Model& model, float value) { model.floatProperty(value); }
  static auto& ModelChanged(Model& model) { return model.floatPropertyDidChange; }
};

}  // namespace arena
