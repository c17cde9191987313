/*
 * Gives RealtimePropertyModel what it needs to sync a bool. The traits supply the cache entry,
 * comparison and wire codec; the final class supplies the accessors, the change event and the
 * confirmed field. A local write goes into the base's cache, and the confirmed field changes only
 * on a flatten or a room read.
 */
#pragma once
// A synced bool, sent as a varint 1 or 0; any non-zero varint reads as true.

#include "property_sync/RealtimePropertyModel.h"

namespace arena {

struct RealtimeBoolModelTraits {
  using Value = bool;
  struct LocalCacheEntry {
    // Tells a local write of false apart from no local write at all.
    bool boolPropertySet = false;
    bool boolProperty = false;
  };
  enum class PropertyID : std::uint32_t { BoolProperty = 1 };
  static constexpr PropertyID kProperty = PropertyID::BoolProperty;
  static constexpr auto kSet = &LocalCacheEntry::boolPropertySet;
  static constexpr auto kValue = &LocalCacheEntry::boolProperty;
  static constexpr const char* kEventName = "boolPropertyDidChange";

  static bool Equal(bool a, bool b) { return a == b; }
  static int PropertyLength(std::uint32_t id, bool v) {
    // Must measure the same number WriteProperty sends; true under property 1 is 09 01, two bytes.
    return net::VarintPropertyLength(id, v ? 1 : 0);
  }
  static void WriteProperty(net::WriteStream& out, std::uint32_t id, bool v) {
    out.WriteVarintProperty(id, v ? 1 : 0);
  }
  static bool ReadPayload(net::ReadStream& in) { return in.ReadVarint() != 0; }
};

class RealtimeBoolModel final
    : public RealtimePropertyModel<RealtimeBoolModel, RealtimeBoolModelTraits> {
 public:
  using RealtimePropertyModel::RealtimePropertyModel;

  bool boolProperty() const { return VisibleValue(); }
  void boolProperty(bool value) { SetVisibleValue(value); }
  void FireBoolPropertyDidChange(bool value) { FireDidChange(value); }

  PropertyChangedEvent<RealtimeBoolModel, bool> boolPropertyDidChange;

 private:
  friend RealtimePropertyModel;
  bool _boolProperty = false;
  static constexpr auto kConfirmed = &RealtimeBoolModel::_boolProperty;
  static constexpr auto kDidChange = &RealtimeBoolModel::boolPropertyDidChange;
};

}  // namespace arena
