#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/RealtimePropertySync.h"
#include "property_sync/RealtimeVector3Model.h"
#include "property_sync/Vector3PropertyBinder.h"

namespace arena {

// What the shared sync implementation needs of the vector3 family, and its fields.
class RealtimeVector3SyncFamily {
 public:
  using Model = RealtimeVector3Model;
  using Binder = Vector3PropertyBinder;
  static constexpr bool kReadsDisabledBinders = true;

 protected:
  static Vector3 Get(const Model& model) { return model.vector3Property(); }
  static void Set(Model& model, BinderParam<Vector3> value) { model.vector3Property(value); }
  static auto& ChangeEvent(Model& model) { return model.vector3PropertyDidChange; }
  static auto& Binders(auto& self) { return self._vector3PropertyBinders; }
  static auto& Local(auto& self) { return self.localVector3Value; }

  // Scene data: the binders in scene order; absent makes every hook do nothing.
  std::optional<std::vector<std::shared_ptr<Vector3PropertyBinder>>> _vector3PropertyBinders;
  // The value last pushed into the binders or into the model.
  Vector3 localVector3Value;
};

// Mirrors a vector between the bound game properties of a networked object and the room.
// Changes below the synced threshold are neither pushed into binders nor sent.
class RealtimeVector3Sync : public RealtimePropertySync<RealtimeVector3SyncFamily> {
 public:
  BinderList Vector3PropertyBinders() const { return PropertyBinders(); }
  void Vector3PropertyBinders(BinderList binders) { PropertyBinders(std::move(binders)); }
  void UpdateVector3Property() { UpdateProperty(); }
  void ModelOnvector3PropertyDidChange(Model& model, BinderParam<Vector3> value) {
    ModelOnPropertyDidChange(model, value);
  }
};

}  // namespace arena
