/*
 * Binds a 32-bit int to RealtimePropertyModel, which keeps local writes in its cache until the
 * room echoes them or a full-model write flattens them. The traits turn the value into a varint
 * and back, and the class exposes the visible value and its event.
 */
#pragma once
// A synced signed 32-bit int, sent as the varint of its two's-complement pattern; a negative
// value takes five bytes.

#include "property_sync/RealtimePropertyModel.h"

namespace arena {

struct RealtimeIntModelTraits {
  using Value = std::int32_t;
  struct LocalCacheEntry {
    bool intPropertySet = false;
    std::int32_t intProperty = 0;
  };
  // Read skips properties with any other id, so peers must agree on this number.
  enum class PropertyID : std::uint32_t { IntProperty = 1 };
  static constexpr PropertyID kProperty = PropertyID::IntProperty;
  static constexpr auto kSet = &LocalCacheEntry::intPropertySet;
  static constexpr auto kValue = &LocalCacheEntry::intProperty;
  static constexpr const char* kEventName = "intPropertyDidChange";

  static bool Equal(std::int32_t a, std::int32_t b) { return a == b; }
  static int PropertyLength(std::uint32_t id, std::int32_t v) {
    // The unsigned cast keeps the pattern at 32 bits: -1 becomes 0xFFFFFFFF, sent as 09 FF FF FF
    // FF 0F.
    return net::VarintPropertyLength(id, static_cast<std::uint32_t>(v));
  }
  static void WriteProperty(net::WriteStream& out, std::uint32_t id, std::int32_t v) {
    out.WriteVarintProperty(id, static_cast<std::uint32_t>(v));
  }
  static std::int32_t ReadPayload(net::ReadStream& in) {
    return static_cast<std::int32_t>(in.ReadVarint());
  }
};

class RealtimeIntModel final
    : public RealtimePropertyModel<RealtimeIntModel, RealtimeIntModelTraits> {
 public:
  using RealtimePropertyModel::RealtimePropertyModel;

  std::int32_t intProperty() const { return VisibleValue(); }
  // Writing 4 and then 0 before a send still sends 0, because the second write replaces the
  // pending value without unsetting it.
  void intProperty(std::int32_t value) { SetVisibleValue(value); }
  void FireIntPropertyDidChange(std::int32_t value) { FireDidChange(value); }

  PropertyChangedEvent<RealtimeIntModel, std::int32_t> intPropertyDidChange;

 private:
  friend RealtimePropertyModel;
  std::int32_t _intProperty = 0;
  static constexpr auto kConfirmed = &RealtimeIntModel::_intProperty;
  static constexpr auto kDidChange = &RealtimeIntModel::intPropertyDidChange;
};

}  // namespace arena
