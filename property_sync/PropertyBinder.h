#pragma once
// Shared core of the six abstract binder families: the Enabled flag and the public value
// accessor over the family's two virtual operations (set first, then get). Each family class
// only names its accessor; concrete binders override the family's set and get operations.

#include <type_traits>

namespace arena {

// Scalars travel by value; texts, colours and vectors by reference.
template <class T>
using BinderParam = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

// Which pair of names a family gives its set and get operations.
enum class BinderNaming { Level, Property };

template <class T, BinderNaming N>
class PropertyBinderOperations;

template <class T>
class PropertyBinderOperations<T, BinderNaming::Level> {
 public:
  virtual ~PropertyBinderOperations() = default;

 protected:
  virtual void OnSetLevel(BinderParam<T> level) = 0;
  virtual T OnGetLevel() const = 0;

  void Push(BinderParam<T> value) { OnSetLevel(value); }
  T Pull() const { return OnGetLevel(); }
};

template <class T>
class PropertyBinderOperations<T, BinderNaming::Property> {
 public:
  virtual ~PropertyBinderOperations() = default;

 protected:
  virtual void OnSetProperty(BinderParam<T> value) = 0;
  virtual T OnGetProperty() const = 0;

  void Push(BinderParam<T> value) { OnSetProperty(value); }
  T Pull() const { return OnGetProperty(); }
};

template <class T, BinderNaming N>
class PropertyBinder : public PropertyBinderOperations<T, N> {
 public:
  using Value = T;
  static constexpr BinderNaming kNaming = N;

  PropertyBinder() = default;
  PropertyBinder(const PropertyBinder&) = delete;
  PropertyBinder& operator=(const PropertyBinder&) = delete;

  // Scene data. When false, writes are ignored and sync components push nothing in; reads work.
  bool Enabled = true;

  // The family accessor under a name shared by all families, for the sync components.
  T Read() const { return this->Pull(); }
  void Write(BinderParam<T> value) {
    if (Enabled) this->Push(value);
  }
};

}  // namespace arena
