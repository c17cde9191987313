#pragma once
// Ties a published int or text property of a component to the room through a sync component of
// its type on the same networked object; one sync component per bound property.

#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "property_sync/IntValuePropertyBinder.h"
#include "property_sync/RealtimeIntSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/StringValuePropertyBinder.h"

namespace arena {

template <class Binder>
std::shared_ptr<Binder> MakeBinder(Component& target, const std::string& property) {
  auto binder = std::make_shared<Binder>();
  binder->Target = &target;
  binder->PropertyName = property;
  return binder;
}

inline RealtimeIntSync& BindIntProperty(GameObject& object, Component& target,
                                        const std::string& property) {
  RealtimeIntSync& sync = object.AddComponent<RealtimeIntSync>();
  sync.IntPropertyBinders({{MakeBinder<IntValuePropertyBinder>(target, property)}});
  return sync;
}

inline RealtimeStringSync& BindTextProperty(GameObject& object, Component& target,
                                            const std::string& property) {
  RealtimeStringSync& sync = object.AddComponent<RealtimeStringSync>();
  sync.PropertyBinders({{MakeBinder<StringValuePropertyBinder>(target, property)}});
  return sync;
}

}  // namespace arena
