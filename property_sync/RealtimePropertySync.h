#pragma once
// The one sync component behind the six Realtime*Sync classes. Once per frame it reads the bound
// game properties and writes a changed value into the model; whenever the model's visible value
// changes, locally or from the room, it writes that value into every enabled binder. Each family
// is a final class that declares its fields and names, and hands them in here.
//
// Every way in which the six families differ on purpose, binders and sync components alike:
//
// | family  | accessor        | set/get  | list accessor          | handler | reads | equality    |
// |---------|-----------------|----------|------------------------|---------|-------|-------------|
// | bool    | boolProperty    | Level    | PropertyBinders        | bool    | yes   | exact       |
// | colour  | colorProperty   | Property | PropertyBinders        | Color   | yes   | approximate |
// | float   | floatProperty   | Level    | FloatPropertyBinders   | float   | yes   | IEEE        |
// | int     | floatProperty   | Property | IntPropertyBinders     | int     | no    | exact       |
// | string  | stringProperty  | Level    | PropertyBinders        | String  | yes   | text        |
// | vector3 | vector3Property | Property | Vector3PropertyBinders | vector3 | yes   | approximate |
//
// - accessor: the abstract binder's value accessor (the int family's is floatProperty, as scene
//   data has it). The int family also calls its by-name look-up GetTargetProperty.
// - set/get: the operations the concrete binders override, OnSetLevel and OnGetLevel or
//   OnSetProperty and OnGetProperty.
// - list accessor: the sync component's accessor of its binder list.
// - handler: the change handler is ModelOn, that word, PropertyDidChange.
// - reads: whether the per-frame pass reads disabled binders. No family writes them.
// - equality, as the pass compares binder, local and model values: exact; IEEE, where NaN never
//   equals anything; approximate, the models' test for colours and vectors (squared distance
//   below 9.99999944e-11); text, ordinal but with null and "" as one value (see Same).
// - Only text binders read a missing property as null; the others fail.
// - Concrete binders, each name followed by PropertyBinder: one per family that binds its type as
//   it is (BoolValue, ColorValue, ConnectFloatToFloat, IntValue, StringValue, Vector3Value), and
//   ConnectFloatToVector3, whose float level drives all three axes of a vector and reads back x.
//
// Every other name follows the family's name F (Bool, Color, Float, Int, String, Vector3), with f
// for F with a lower-case first letter: FPropertyBinder, GenericFPropertyBinder<T>, RealtimeFSync
// over RealtimeFModel (fProperty, fPropertyDidChange), _fPropertyBinders, localFValue,
// UpdateFProperty.

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "net/client/RealtimeComponent.h"
#include "property_sync/BinderError.h"
#include "property_sync/PropertyBinder.h"

namespace arena {

// `Sync` is the family's final class. It declares, for this template's use: its binder list and
// local value fields (kBinders, kLocal), the model's visible value and change event (ModelValue,
// ModelChanged), and kReadsDisabledBinders.
template <class Sync, class TModel, class TBinder>
class RealtimePropertySync : public net::RealtimeComponent<TModel> {
 public:
  using Model = TModel;
  using Binder = TBinder;
  using Value = typename Binder::Value;
  using BinderList = std::optional<std::vector<std::shared_ptr<Binder>>>;

  void OnCreate() override {
    net::RealtimeComponentBase::OnCreate();
    if (BinderCount() == 0) return;
    try {
      SetLocal(At(0).Read());
      PushLocalValue();
    } catch (const std::exception& e) {
      Report(e);
    }
  }

  void OnFrame() override {
    if (!retired_.empty()) ReleaseRetired();
    if (!Binders()) return;
    try {
      Pass();
    } catch (const std::exception& e) {
      Report(e);
    }
  }

 protected:
  // The list as scene data stores it: absent, empty, or binders in scene order.
  BinderList PropertyBinders() const { return Binders(); }
  // The replaced list is kept until this component's next frame, so that a binder which a game
  // setter or getter replaces while a pass or push is working with it lives on.
  void PropertyBinders(BinderList binders) {
    if (Binders()) retired_.push_back(std::move(*Binders()));
    Binders() = std::move(binders);
  }

  // Takes the model's visible value as the local value and pushes it into the enabled binders.
  void UpdateProperty() {
    if (Model* m = this->model()) Refresh(*m);
  }

  // Subscribed to the model's change event; reads the model again rather than trusting `value`.
  void ModelOnPropertyDidChange(Model& /*model*/, BinderParam<Value> /*value*/) {
    UpdateProperty();
  }

  void OnRealtimeModelReplaced(Model* previous, Model* current) override {
    agreedModel_ = nullptr;
    if (previous != nullptr) {
      Sync::ModelChanged(*previous).RemoveHandler(this);
      previous->UnwatchVisibleValue(*this);
    }
    if (current == nullptr) return;
    current->WatchVisibleValue(*this, [this] { agreedModel_ = nullptr; });
    if (!current->fresh()) {
      try {
        Refresh(*current);
      } catch (const std::exception& e) {
        Report(e);
      }
    }
    // The model may outlive this component without being told; the handler checks first.
    Sync::ModelChanged(*current).AddHandler(
        this, [this, life = this->lifeToken()](Model& m, BinderParam<Value> v) {
          if (life->alive) ModelOnPropertyDidChange(m, v);
        });
  }

 private:
  BinderList& Binders() { return static_cast<Sync&>(*this).*Sync::kBinders; }
  const BinderList& Binders() const { return static_cast<const Sync&>(*this).*Sync::kBinders; }
  const Value& Local() const { return static_cast<const Sync&>(*this).*Sync::kLocal; }
  // Every change of the local value goes through here: it ends the agreement with the model.
  void SetLocal(const Value& value) {
    static_cast<Sync&>(*this).*Sync::kLocal = value;
    agreedModel_ = nullptr;
  }

  [[gnu::always_inline]] static bool Same(const Value& a, const Value& b) {
    if constexpr (std::is_same_v<Value, Text>) {
      return Same(a ? &*a : nullptr, b);
    } else {
      return Model::Traits::Equal(a, b);
    }
  }
  // The room carries null and "" as the same bytes. Telling them apart here would make a player
  // who wrote null resend it after every echo, overwriting other players' texts.
  [[gnu::always_inline]] static bool Same(TextPeek a,
                                          const Text& b) requires std::is_same_v<Value, Text> {
    if (a == nullptr || a->empty()) return !b || b->empty();
    return b && SameString(*a, *b);
  }

  // The binder at `index`. An empty entry is broken scene data, reported like a binder error.
  Binder& At(std::size_t index) const {
    Binder* binder = (*Binders())[index].get();
    if (binder == nullptr) EmptyEntry(index);
    return *binder;
  }
  [[noreturn, gnu::noinline]] static void EmptyEntry(std::size_t index) {
    throw std::runtime_error("binder " + std::to_string(index) + " is empty");
  }
  // Called only where no pass or push of this component can be running.
  [[gnu::noinline]] void ReleaseRetired() { retired_.clear(); }

  std::size_t BinderCount() const {
    const BinderList& list = Binders();
    return list ? list->size() : 0;
  }

  void Refresh(const Model& m) {
    SetLocal(Sync::ModelValue(m));
    PushLocalValue();
  }

  void PushLocalValue() {
    const Value value = Local();
    for (std::size_t i = 0; i < BinderCount(); ++i) {
      Binder& binder = At(i);
      if (binder.Enabled) binder.Write(value);
    }
  }

  // A binder is due when it differs from the local value, or the model does. Writing the model
  // raises its change event at once, which brings the later binders in line before their turn.
  // A text binder that can hand out its text in place is compared without a copy; the copy is
  // made only when the binder is due.
  void Pass() {
    for (std::size_t i = 0; i < BinderCount(); ++i) {
      Binder& binder = At(i);
      if (!Sync::kReadsDisabledBinders && !binder.Enabled) continue;
      if constexpr (std::is_same_v<Value, Text>) {
        bool copyOnly = false;
        const TextPeek text = binder.PeekStringProperty(copyOnly);
        if (copyOnly) {
          PassCopy(binder);
        } else if (!InLine(text)) {
          Adopt(text);
        }
      } else {
        const Value value = binder.Read();
        if (!InLine(value)) Adopt(value);
      }
    }
  }
  [[gnu::noinline]] void PassCopy(Binder& binder) requires std::is_same_v<Value, Text> {
    const Text text = binder.Read();
    if (!InLine(text)) Adopt(text);
  }

  // Whether a binder reading `value` agrees with the local value and the model's. The model is
  // compared, and so touched, only when it may have changed since it last agreed with the local
  // value: it tells of every such change through the watch set up with the model.
  template <class Read>
  bool InLine(const Read& value) {
    if (!Same(value, Local())) return false;
    const Model* m = this->model();
    return m == nullptr || m == agreedModel_ || AgreesWithModel(*m);
  }
  // The rest of the pass stays out of line, so that a pass which finds everything in line runs
  // through a short loop.
  [[gnu::noinline]] bool AgreesWithModel(const Model& m) {
    if (!Same(Sync::ModelValue(m), Local())) return false;
    agreedModel_ = &m;
    return true;
  }
  [[gnu::noinline]] void Adopt(const Value& value) {
    SetLocal(value);
    if (Model* m = this->model()) Sync::ModelValue(*m, value);
  }
  [[gnu::noinline]] void Adopt(TextPeek text) requires std::is_same_v<Value, Text> {
    Adopt(text ? Text(*text) : Text());
  }

  void Report(const std::exception& e) {
    this->engine().log().Error(ComponentTypeName(*this) + " on \"" + this->gameObject().name() +
                               "\": " + e.what());
  }

  std::vector<std::vector<std::shared_ptr<Binder>>> retired_;
  // The model whose visible value was last found the same as the local value, while neither has
  // changed since; null when unknown.
  const Model* agreedModel_ = nullptr;
};

}  // namespace arena
