#pragma once
// Guarded values: the gameplay numbers a memory editor goes for (health, hit damage, hero stats,
// cooldowns, the coin balance). Each keeps its value beside a keyed shadow copy and changes only
// through Set, the game's own path; a value written behind the game's back no longer matches its
// shadow, and Intact() turns false. What tampering costs is the owner's rule, not this class's.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace arena {

template <class T>
class Guarded {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(std::uint64_t));

 public:
  Guarded() : Guarded(T{}) {}
  explicit Guarded(T value) : key_(KeyFor(this)) { Set(value); }
  // A copy takes the value, not the key: each guarded field has a key of its own.
  Guarded(const Guarded& other) : key_(KeyFor(this)) { Set(other.value_); }
  Guarded& operator=(const Guarded& other) {
    Set(other.value_);
    return *this;
  }

  T Get() const { return value_; }
  void Set(T value) {
    value_ = value;
    shadow_ = Encode(value);
  }
  // False once the value was changed other than through Set.
  bool Intact() const { return Encode(value_) == shadow_; }

  // The bare field as a memory editor sees it; tests tamper through it.
  T& rawForTesting() { return value_; }

 private:
  static std::uint64_t KeyFor(const void* self) {
    // Any per-field key serves; mixing the address keeps two fields' shadows unrelated.
    std::uint64_t x = reinterpret_cast<std::uintptr_t>(self) ^ 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 29);
  }
  std::uint64_t Encode(T value) const {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return (bits ^ key_) * 0x94D049BB133111EBull + key_;
  }

  T value_{};
  std::uint64_t key_;
  std::uint64_t shadow_ = 0;
};

}  // namespace arena
