#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/ColorPropertyBinder.h"
#include "property_sync/RealtimeColorModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// What the shared sync implementation needs of the color family, and its fields.
class RealtimeColorSyncFamily {
 public:
  using Model = RealtimeColorModel;
  using Binder = ColorPropertyBinder;
  static constexpr bool kReadsDisabledBinders = true;

 protected:
  static Color Get(const Model& model) { return model.colorProperty(); }
  static void Set(Model& model, BinderParam<Color> value) { model.colorProperty(value); }
  static auto& ChangeEvent(Model& model) { return model.colorPropertyDidChange; }
  static auto& Binders(auto& self) { return self._colorPropertyBinders; }
  static auto& Local(auto& self) { return self.localColorValue; }

  // Scene data: the binders in scene order; absent makes every hook do nothing.
  std::optional<std::vector<std::shared_ptr<ColorPropertyBinder>>> _colorPropertyBinders;
  // The value last pushed into the binders or into the model.
  Color localColorValue;
};

// Mirrors a colour between the bound game properties of a networked object and the room.
// Changes below the synced threshold are neither pushed into binders nor sent.
class RealtimeColorSync : public RealtimePropertySync<RealtimeColorSyncFamily> {
 public:
  using RealtimePropertySync::PropertyBinders;
  void UpdateColorProperty() { UpdateProperty(); }
  void ModelOnColorPropertyDidChange(Model& model, BinderParam<Color> value) {
    ModelOnPropertyDidChange(model, value);
  }
};

}  // namespace arena
