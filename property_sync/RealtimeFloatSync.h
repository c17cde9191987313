#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/FloatPropertyBinder.h"
#include "property_sync/RealtimeFloatModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// What the shared sync implementation needs of the float family, and its fields.
class RealtimeFloatSyncFamily {
 public:
  using Model = RealtimeFloatModel;
  using Binder = FloatPropertyBinder;
  static constexpr bool kReadsDisabledBinders = true;

 protected:
  static float Get(const Model& model) { return model.floatProperty(); }
  static void Set(Model& model, BinderParam<float> value) { model.floatProperty(value); }
  static auto& ChangeEvent(Model& model) { return model.floatPropertyDidChange; }
  static auto& Binders(auto& self) { return self._floatPropertyBinders; }
  static auto& Local(auto& self) { return self.localFloatValue; }

  // Scene data: the binders in scene order; absent makes every hook do nothing.
  std::optional<std::vector<std::shared_ptr<FloatPropertyBinder>>> _floatPropertyBinders;
  // The value last pushed into the binders or into the model.
  float localFloatValue = 0;
};

// Mirrors a float between the bound game properties of a networked object and the room.
class RealtimeFloatSync : public RealtimePropertySync<RealtimeFloatSyncFamily> {
 public:
  BinderList FloatPropertyBinders() const { return PropertyBinders(); }
  void FloatPropertyBinders(BinderList binders) { PropertyBinders(std::move(binders)); }
  void UpdateFloatProperty() { UpdateProperty(); }
  void ModelOnfloatPropertyDidChange(Model& model, BinderParam<float> value) {
    ModelOnPropertyDidChange(model, value);
  }
};

}  // namespace arena
