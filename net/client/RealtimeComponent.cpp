/*
 * Ties a component to the nearest view at or above its object and swaps its model.
 */
#include "net/client/RealtimeComponent.h"

#include "engine/GameObject.h"
#include "net/client/RealtimeView.h"

namespace arena::net {

void RealtimeComponentBase::OnCreate() {
  if (gameObject().GetComponentInParent<RealtimeView>() == nullptr) {
    gameObject().AddComponent<RealtimeView>();
  }
}

RealtimeView* RealtimeComponentBase::view() const {
  return gameObject().GetComponentInParent<RealtimeView>();
}

void RealtimeComponentBase::AssignModel(RealtimeModel* model) {
  RealtimeModel* previous = baseModel_;
  // Stored before the hook runs, so baseModel() already returns the new model there.
  baseModel_ = model;
  OnBaseModelReplaced(previous, model);
}

}  // namespace arena::net
