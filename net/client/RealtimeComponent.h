#pragma once
// Component base that holds a model assigned by the room service. Every assignment calls
// OnRealtimeModelReplaced(previous, current). A realtime component needs a RealtimeView on its
// object or a parent; it adds one to its own object at creation when there is none.

#include <memory>

#include "engine/Component.h"
#include "net/client/RealtimeModel.h"

namespace arena::net {

class RealtimeView;

class RealtimeComponentBase : public Component {
 public:
  // Subclasses that override OnCreate call this first.
  void OnCreate() override;

  RealtimeModel* baseModel() const { return baseModel_; }
  // The view this component belongs to (on this object or a parent), or null.
  RealtimeView* view() const;

  // --- service side
  virtual std::unique_ptr<RealtimeModel> CreateModel() const = 0;
  void AssignModel(RealtimeModel* model);

 protected:
  virtual void OnBaseModelReplaced(RealtimeModel* previous, RealtimeModel* current) = 0;

 private:
  RealtimeModel* baseModel_ = nullptr;
};

template <class TModel>
class RealtimeComponent : public RealtimeComponentBase {
 public:
  TModel* model() const { return static_cast<TModel*>(baseModel()); }
  std::unique_ptr<RealtimeModel> CreateModel() const override { return std::make_unique<TModel>(); }

 protected:
  virtual void OnRealtimeModelReplaced(TModel* /*previous*/, TModel* /*current*/) {}

 private:
  void OnBaseModelReplaced(RealtimeModel* previous, RealtimeModel* current) final {
    OnRealtimeModelReplaced(static_cast<TModel*>(previous), static_cast<TModel*>(current));
  }
};

}  // namespace arena::net
