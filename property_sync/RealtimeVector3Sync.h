#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/RealtimePropertySync.h"
#include "property_sync/RealtimeVector3Model.h"
#include "property_sync/Vector3PropertyBinder.h"

namespace arena {

// Mirrors a vector between the bound game properties of a networked object and the room.
// Changes below the synced threshold are neither pushed into binders nor sent.
class RealtimeVector3Sync final
    : public RealtimePropertySync<RealtimeVector3Sync, RealtimeVector3Model,
                                  Vector3PropertyBinder> {
 public:
  static constexpr bool kReadsDisabledBinders = true;

  BinderList Vector3PropertyBinders() const { return PropertyBinders(); }
  void Vector3PropertyBinders(BinderList binders) { PropertyBinders(std::move(binders)); }
  void UpdateVector3Property() { UpdateProperty(); }
  void ModelOnvector3PropertyDidChange(Model& model, const Vector3& value) {
    ModelOnPropertyDidChange(model, value);
  }

 private:
  friend RealtimePropertySync;
  // Scene data: the binders in scene order; absent makes every hook do nothing.
  BinderList _vector3PropertyBinders;
  // The value last pushed into the binders or into the model.
  Vector3 localVector3Value;

  static constexpr auto kBinders = &RealtimeVector3Sync::_vector3PropertyBinders;
  static constexpr auto kLocal = &RealtimeVector3Sync::localVector3Value;
  static Vector3 ModelValue(const Model& model) { return model.vector3Property(); }
  static void ModelValue(Model& model, const Vector3& value) { model.vector3Property(value); }
  static auto& ModelChanged(Model& model) { return model.vector3PropertyDidChange; }
};

}  // namespace arena
