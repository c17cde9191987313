#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/ColorPropertyBinder.h"
#include "property_sync/RealtimeColorModel.h"
#include "property_sync/RealtimePropertySync.h"

namespace arena {

// Mirrors a colour between the bound game properties of a networked object and the room.
// Changes below the synced threshold are neither pushed into binders nor sent.
class RealtimeColorSync final
    : public RealtimePropertySync<RealtimeColorSync, RealtimeColorModel, ColorPropertyBinder> {
 public:
  static constexpr bool kReadsDisabledBinders = true;

  using RealtimePropertySync::PropertyBinders;
  void UpdateColorProperty() { UpdateProperty(); }
  void ModelOnColorPropertyDidChange(Model& model, const Color& value) {
    ModelOnPropertyDidChange(model, value);
  }

 private:
  friend RealtimePropertySync;
  // Scene data: the binders in scene order; absent makes every hook do nothing.
  BinderList _colorPropertyBinders;
  // The value last pushed into the binders or into the model.
  Color localColorValue;

  static constexpr auto kBinders = &RealtimeColorSync::_colorPropertyBinders;
  static constexpr auto kLocal = &RealtimeColorSync::localColorValue;
  static Color ModelValue(const Model& model) { return model.colorProperty(); }
  static void ModelValue(Model& model, const Color& value) { model.colorProperty(value); }
  static auto& ModelChanged(Model& model) { return model.colorPropertyDidChange; }
};

}  // namespace arena
