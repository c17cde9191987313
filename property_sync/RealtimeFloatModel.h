/*
 * Adapts RealtimePropertyModel to a float. The base decides when to cache, send, confirm and
 * raise, and calls the traits to compare and encode; the class holds the confirmed value and the
 * event that the base reaches through member pointers.
 */
#pragma once
// A synced float, sent as a fixed 32-bit IEEE-754 single. NaN never equals anything, so every
// NaN write or read counts as a change.

#include "property_sync/RealtimePropertyModel.h"

namespace arena {

struct RealtimeFloatModelTraits {
  using Value = float;
  struct LocalCacheEntry {
    bool floatPropertySet = false;
    float floatProperty = 0;
  };
  enum class PropertyID : std::uint32_t { FloatProperty = 1 };
  static constexpr PropertyID kProperty = PropertyID::FloatProperty;
  static constexpr auto kSet = &LocalCacheEntry::floatPropertySet;
  static constexpr auto kValue = &LocalCacheEntry::floatProperty;
  static constexpr const char* kEventName = "floatPropertyDidChange";

  // Exact, with no tolerance, so the smallest step is sent. Zero and negative zero compare equal,
  // so writing -0 over 0 does nothing.
  static bool Equal(float a, float b) { return a == b; }
  // The value does not matter: 1.5 is 0A 00 00 C0 3F, five bytes like any other float.
  static int PropertyLength(std::uint32_t id, float) { return net::Fixed32PropertyLength(id); }
  static void WriteProperty(net::WriteStream& out, std::uint32_t id, float v) {
    out.WriteFloatProperty(id, v);
  }
  static float ReadPayload(net::ReadStream& in) { return in.ReadFloat(); }
};

class RealtimeFloatModel final
    : public RealtimePropertyModel<RealtimeFloatModel, RealtimeFloatModelTraits> {
 public:
  using RealtimePropertyModel::RealtimePropertyModel;

  float floatProperty() const { return VisibleValue(); }
  void floatProperty(float value) { SetVisibleValue(value); }
  // Raises the event only; neither the cache nor the confirmed value changes.
  void FireFloatPropertyDidChange(float value) { FireDidChange(value); }

  PropertyChangedEvent<RealtimeFloatModel, float> floatPropertyDidChange;

 private:
  friend RealtimePropertyModel;
  float _floatProperty = 0;
  static constexpr auto kConfirmed = &RealtimeFloatModel::_floatProperty;
  static constexpr auto kDidChange = &RealtimeFloatModel::floatPropertyDidChange;
};

}  // namespace arena
