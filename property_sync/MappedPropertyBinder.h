#pragma once
// The one implementation behind the concrete binders: the family's set operation writes
// Map::ToTarget(value) into the target property, its get operation returns
// Map::FromTarget(target property). Families name those operations differently, hence one
// specialization per naming.

#include "property_sync/GenericPropertyBinder.h"

namespace arena {

// The binder's value is the target property's value.
template <class T>
struct SameValue {
  static BinderParam<T> ToTarget(BinderParam<T> value) { return value; }
  static BinderParam<T> FromTarget(BinderParam<T> value) { return value; }
};

template <class Generic, class Map, BinderNaming = Generic::kNaming>
class MappedPropertyBinder;

template <class Generic, class Map>
class MappedPropertyBinder<Generic, Map, BinderNaming::Level> : public Generic {
  using V = typename Generic::Value;

 protected:
  void OnSetLevel(BinderParam<V> level) override { this->TargetProperty(Map::ToTarget(level)); }
  V OnGetLevel() const override { return Map::FromTarget(this->TargetProperty()); }
};

template <class Generic, class Map>
class MappedPropertyBinder<Generic, Map, BinderNaming::Property> : public Generic {
  using V = typename Generic::Value;

 protected:
  void OnSetProperty(BinderParam<V> value) override { this->TargetProperty(Map::ToTarget(value)); }
  V OnGetProperty() const override { return Map::FromTarget(this->TargetProperty()); }
};

}  // namespace arena
