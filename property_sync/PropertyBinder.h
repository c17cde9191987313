#pragma once
// What every abstract binder shares: the Enabled flag and the value accessor under one name for
// the sync components (Read, Write). Each family class (BoolPropertyBinder, ...) derives from it
// once, names its accessor and its set and get operations, and routes Push and Pull to them;
// GenericPropertyBinder.h does the by-name work under every family. The families differ only
// where the table in RealtimePropertySync.h says.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace arena {

// Whether the first and the last sizeof(Word) of the n >= sizeof(Word) characters at p and q
// are the same; together they cover all n characters when n <= 2 * sizeof(Word).
template <class Word>
[[gnu::always_inline]] inline bool SameEnds(const char* p, const char* q, std::size_t n) {
  Word head[2];
  Word tail[2];
  std::memcpy(&head[0], p, sizeof(Word));
  std::memcpy(&head[1], q, sizeof(Word));
  std::memcpy(&tail[0], p + n - sizeof(Word), sizeof(Word));
  std::memcpy(&tail[1], q + n - sizeof(Word), sizeof(Word));
  return ((head[0] ^ head[1]) | (tail[0] ^ tail[1])) == 0;
}

// Whether two strings hold the same characters. The names and texts the sync components compare
// every frame are short, and up to 16 characters two overlapping loads a side cost less than
// the call to memcmp that string equality makes.
[[gnu::always_inline]] inline bool SameChars(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n > 16) return std::memcmp(p, q, n) == 0;
  if (n >= 8) return SameEnds<std::uint64_t>(p, q, n);
  if (n >= 4) return SameEnds<std::uint32_t>(p, q, n);
  return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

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
