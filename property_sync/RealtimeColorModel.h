/*
 * Carries a Color through the cache and confirmed stages of RealtimePropertyModel. A set that
 * differs from the visible colour is cached and raised as an event, then encoded by the next
 * reliable delta or full-model write; a room read decodes into the confirmed field.
 */
#pragma once
// A synced colour, sent as a 16-byte string of r, g, b, a little-endian singles. Colours closer
// than the shared threshold count as equal.

#include "engine/Math.h"
#include "property_sync/RealtimePropertyModel.h"

namespace arena {

struct RealtimeColorModelTraits {
  using Value = Color;
  struct LocalCacheEntry {
    bool colorPropertySet = false;
    Color colorProperty;
  };
  enum class PropertyID : std::uint32_t { ColorProperty = 1 };
  static constexpr PropertyID kProperty = PropertyID::ColorProperty;
  static constexpr auto kSet = &LocalCacheEntry::colorPropertySet;
  static constexpr auto kValue = &LocalCacheEntry::colorProperty;
  static constexpr const char* kEventName = "colorPropertyDidChange";

  // A 5e-6 step on one channel squares to 2.5e-11, under the 1e-10 limit, so a local write of it
  // is dropped. A room value that close still replaces the confirmed colour, only without an
  // event.
  static bool Equal(const Color& a, const Color& b) { return ApproximatelyEqual(a, b); }
  static int PropertyLength(std::uint32_t id, const Color&) {
    return net::BytesPropertyLength(id, 16);
  }
  static void WriteProperty(net::WriteStream& out, std::uint32_t id, const Color& v) {
    const float rgba[] = {v.r, v.g, v.b, v.a};
    out.WriteFloatsProperty(id, rgba);
  }
  static Color ReadPayload(net::ReadStream& in) {
    // Zeroed so the array is defined even when the payload is bad; the base checks stream.failed()
    // and then discards the returned colour.
    float rgba[4] = {};
    in.ReadFloats(rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
};

class RealtimeColorModel final
    : public RealtimePropertyModel<RealtimeColorModel, RealtimeColorModelTraits> {
 public:
  using RealtimePropertyModel::RealtimePropertyModel;

  Color colorProperty() const { return VisibleValue(); }
  void colorProperty(const Color& value) { SetVisibleValue(value); }
  void FireColorPropertyDidChange(const Color& value) { FireDidChange(value); }

  PropertyChangedEvent<RealtimeColorModel, Color> colorPropertyDidChange;

 private:
  friend RealtimePropertyModel;
  Color _colorProperty;
  static constexpr auto kConfirmed = &RealtimeColorModel::_colorProperty;
  static constexpr auto kDidChange = &RealtimeColorModel::colorPropertyDidChange;
};

}  // namespace arena
