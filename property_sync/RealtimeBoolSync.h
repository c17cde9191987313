#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/BoolPropertyBinder.h"
#include "property_sync/RealtimeBoolModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// What the shared sync implementation needs of the bool family, and its fields.
class RealtimeBoolSyncFamily {
 public:
  using Model = RealtimeBoolModel;
  using Binder = BoolPropertyBinder;
  static constexpr bool kReadsDisabledBinders = true;

 protected:
  static bool Get(const Model& model) { return model.boolProperty(); }
  static void Set(Model& model, BinderParam<bool> value) { model.boolProperty(value); }
  static auto& ChangeEvent(Model& model) { return model.boolPropertyDidChange; }
  static auto& Binders(auto& self) { return self._boolPropertyBinders; }
  static auto& Local(auto& self) { return self.localBoolValue; }

  // Scene data: the binders in scene order; absent makes every hook do nothing.
  std::optional<std::vector<std::shared_ptr<BoolPropertyBinder>>> _boolPropertyBinders;
  // The value last pushed into the binders or into the model.
  bool localBoolValue = false;
};

// Mirrors a bool between the bound game properties of a networked object and the room.
class RealtimeBoolSync : public RealtimePropertySync<RealtimeBoolSyncFamily> {
 public:
  using RealtimePropertySync::PropertyBinders;
  void UpdateBoolProperty() { UpdateProperty(); }
  void ModelOnboolPropertyDidChange(Model& model, BinderParam<bool> value) {
    ModelOnPropertyDidChange(model, value);
  }
};

}  // namespace arena
