#pragma once
// The one implementation behind the six sync components. Once per frame it reads the bound game
// properties and writes a changed value into the model; whenever the model's visible value
// changes, locally or from the room, it writes that value into every enabled binder.
//
// `Family` names the model and binder classes, says whether the per-frame pass reads disabled
// binders, and holds the family's fields (binder list and local value) under their own names.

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

namespace arena {

template <class Family>
class RealtimePropertySync : public net::RealtimeComponent<typename Family::Model>, public Family {
 public:
  using Model = typename Family::Model;
  using Binder = typename Family::Binder;
  using Value = typename Binder::Value;
  using BinderList = std::optional<std::vector<std::shared_ptr<Binder>>>;

  void OnCreate() override {
    net::RealtimeComponentBase::OnCreate();
    const BinderList& list = Family::Binders(*this);
    if (!list || list->empty()) return;
    try {
      Family::Local(*this) = At(0)->Read();
      PushLocalValue();
    } catch (const std::exception& e) {
      Report(e);
    }
  }

  void OnFrame() override {
    if (!Family::Binders(*this)) return;
    try {
      Pass();
    } catch (const std::exception& e) {
      Report(e);
    }
  }

 protected:
  // The list as scene data stores it: absent, empty, or binders in scene order.
  BinderList PropertyBinders() const { return Family::Binders(*this); }
  void PropertyBinders(BinderList binders) { Family::Binders(*this) = std::move(binders); }

  // Takes the model's visible value as the local value and pushes it into the enabled binders.
  void UpdateProperty() {
    if (Model* m = this->model()) Refresh(*m);
  }

  // Subscribed to the model's change event; reads the model again rather than trusting `value`.
  void ModelOnPropertyDidChange(Model& /*model*/, BinderParam<Value> /*value*/) {
    UpdateProperty();
  }

  void OnRealtimeModelReplaced(Model* previous, Model* current) override {
    if (previous != nullptr) Family::ChangeEvent(*previous).RemoveHandler(this);
    if (current == nullptr) return;
    if (!current->fresh()) {
      try {
        Refresh(*current);
      } catch (const std::exception& e) {
        Report(e);
      }
    }
    // The model may outlive this component without being told; the handler checks first.
    Family::ChangeEvent(*current).AddHandler(
        this, [this, life = this->lifeToken()](Model& m, BinderParam<Value> v) {
          if (life->alive) ModelOnPropertyDidChange(m, v);
        });
  }

 private:
  static bool Same(const Value& a, const Value& b) {
    if constexpr (std::is_same_v<Value, Color> || std::is_same_v<Value, Vector3>) {
      return ApproximatelyEqual(a, b);
    } else if constexpr (std::is_same_v<Value, Text>) {
      // The room carries null and "" as the same bytes. Telling them apart here would make a
      // player who wrote null resend it after every echo, overwriting other players' texts.
      auto blank = [](const Text& t) { return !t || t->empty(); };
      return a == b || (blank(a) && blank(b));
    } else {
      return a == b;  // IEEE for floats: NaN never equals anything
    }
  }

  // The binder at `index`, held while it works even if a game setter replaces the list. An
  // empty entry is broken scene data, reported like a binder error.
  std::shared_ptr<Binder> At(std::size_t index) const {
    std::shared_ptr<Binder> binder = (*Family::Binders(*this))[index];
    if (!binder) throw std::runtime_error("binder " + std::to_string(index) + " is empty");
    return binder;
  }

  std::size_t BinderCount() const {
    const BinderList& list = Family::Binders(*this);
    return list ? list->size() : 0;
  }

  void Refresh(const Model& m) {
    Family::Local(*this) = Family::Get(m);
    PushLocalValue();
  }

  void PushLocalValue() {
    const Value value = Family::Local(*this);
    for (std::size_t i = 0; i < BinderCount(); ++i) {
      std::shared_ptr<Binder> binder = At(i);
      if (binder->Enabled) binder->Write(value);
    }
  }

  // A binder is due when it differs from the local value, or the model does. Writing the model
  // raises its change event at once, which brings the later binders in line before their turn.
  void Pass() {
    for (std::size_t i = 0; i < BinderCount(); ++i) {
      std::shared_ptr<Binder> binder = At(i);
      if (!Family::kReadsDisabledBinders && !binder->Enabled) continue;
      Model* m = this->model();
      const Value& local = Family::Local(*this);
      if (Same(binder->Read(), local) && (m == nullptr || Same(Family::Get(*m), local))) continue;
      const Value value = binder->Read();
      Family::Local(*this) = value;
      if (m != nullptr) Family::Set(*m, value);
    }
  }

  void Report(const std::exception& e) {
    this->engine().log().Error(ComponentTypeName(*this) + " on \"" + this->gameObject().name() +
                               "\": " + e.what());
  }
};

}  // namespace arena
