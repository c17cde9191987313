#pragma once
// What every abstract binder shares: the Enabled flag and the value accessor under one name for
// the sync components (Read, Write). Each family class (BoolPropertyBinder, ...) derives from it
// once, names its accessor and its set and get operations, and routes Push and Pull to them;
// GenericPropertyBinder.h does the by-name work under every family. The families differ only
// where the table in RealtimePropertySync.h says.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "engine/SameString.h"

namespace arena {

// Scalars travel by value; texts, colours and vectors by reference.
template <class T>
using BinderParam = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

// `Family` is the abstract binder class deriving from this; the call through its Push and Pull
// reaches the concrete binder with one virtual call.
template <class Family, class V>
class PropertyBinder {
 public:
  using Value = V;

  PropertyBinder() = default;
  PropertyBinder(const PropertyBinder&) = delete;
  PropertyBinder& operator=(const PropertyBinder&) = delete;
  virtual ~PropertyBinder() = default;

  // Scene data. When false, writes are ignored and sync components push nothing in; reads work.
  bool Enabled = true;

  V Read() const { return static_cast<const Family&>(*this).Pull(); }
  void Write(BinderParam<V> value) {
    if (Enabled) static_cast<Family&>(*this).Push(value);
  }
};

}  // namespace arena
