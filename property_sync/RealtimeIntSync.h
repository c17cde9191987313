#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/IntPropertyBinder.h"
#include "property_sync/RealtimeIntModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// What the shared sync implementation needs of the int family, and its fields.
class RealtimeIntSyncFamily {
 public:
  using Model = RealtimeIntModel;
  using Binder = IntPropertyBinder;
  static constexpr bool kReadsDisabledBinders = false;

 protected:
  static std::int32_t Get(const Model& model) { return model.intProperty(); }
  static void Set(Model& model, BinderParam<std::int32_t> value) { model.intProperty(value); }
  static auto& ChangeEvent(Model& model) { return model.intPropertyDidChange; }
  static auto& Binders(auto& self) { return self._intPropertyBinders; }
  static auto& Local(auto& self) { return self.localIntValue; }

  // Scene data: the binders in scene order; absent makes every hook do nothing.
  std::optional<std::vector<std::shared_ptr<IntPropertyBinder>>> _intPropertyBinders;
  // The value last pushed into the binders or into the model.
  std::int32_t localIntValue = 0;
};

// Mirrors an int32 between the bound game properties of a networked object and the room.
// Unlike the other families, the per-frame pass does not read disabled binders.
class RealtimeIntSync : public RealtimePropertySync<RealtimeIntSyncFamily> {
 public:
  BinderList IntPropertyBinders() const { return PropertyBinders(); }
  void IntPropertyBinders(BinderList binders) { PropertyBinders(std::move(binders)); }
  void UpdateIntProperty() { UpdateProperty(); }
  void ModelOnintPropertyDidChange(Model& model, BinderParam<std::int32_t> value) {
    ModelOnPropertyDidChange(model, value);
  }
};

}  // namespace arena
