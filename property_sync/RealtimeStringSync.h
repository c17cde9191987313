#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "property_sync/RealtimePropertySync.h"
#include "property_sync/RealtimeStringModel.h"
#include "property_sync/StringPropertyBinder.h"

namespace arena {

// What the shared sync implementation needs of the string family, and its fields.
class RealtimeStringSyncFamily {
 public:
  using Model = RealtimeStringModel;
  using Binder = StringPropertyBinder;
  static constexpr bool kReadsDisabledBinders = true;

 protected:
  static Text Get(const Model& model) { return model.stringProperty(); }
  static void Set(Model& model, BinderParam<Text> value) { model.stringProperty(value); }
  static auto& ChangeEvent(Model& model) { return model.stringPropertyDidChange; }
  static auto& Binders(auto& self) { return self._stringPropertyBinders; }
  static auto& Local(auto& self) { return self.localStringValue; }

  // Scene data: the binders in scene order; absent makes every hook do nothing.
  std::optional<std::vector<std::shared_ptr<StringPropertyBinder>>> _stringPropertyBinders;
  // The value last pushed into the binders or into the model.
  Text localStringValue;
};

// Mirrors a text (null included) between the bound game properties of a networked object and
// the room.
class RealtimeStringSync : public RealtimePropertySync<RealtimeStringSyncFamily> {
 public:
  using RealtimePropertySync::PropertyBinders;
  void UpdateStringProperty() { UpdateProperty(); }
  void ModelOnStringPropertyDidChange(Model& model, BinderParam<Text> value) {
    ModelOnPropertyDidChange(model, value);
  }
};

}  // namespace arena
