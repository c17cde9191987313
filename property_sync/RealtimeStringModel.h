/*
 * Fits the shared property model to texts. The traits hand the base its storage, equality test and
 * wire conversions, and the model class puts string-specific names on the base's visible value and
 * change event. Static member pointers tell the base which fields and which event to use.
 */
#pragma once
// A synced text that may be null, sent as length-delimited UTF-8. Null goes out as count 0 and
// comes back as the empty string; locally null and "" are different values.

#include "engine/Property.h"
#include "property_sync/RealtimePropertyModel.h"

namespace arena {

struct RealtimeStringModelTraits {
  using Value = Text;
  struct LocalCacheEntry {
    bool stringPropertySet = false;
    Text stringProperty;
  };
  enum class PropertyID : std::uint32_t { StringProperty = 1 };
  static constexpr PropertyID kProperty = PropertyID::StringProperty;
  static constexpr auto kSet = &LocalCacheEntry::stringPropertySet;
  static constexpr auto kValue = &LocalCacheEntry::stringProperty;
  static constexpr const char* kEventName = "stringPropertyDidChange";

  // Exact, so null and "" compare unequal here. The per-frame pass of the sync component does not
  // use this test for texts but its own looser Same.
  static bool Equal(const Text& a, const Text& b) { return a == b; }
  // Must agree with WriteProperty on the payload size: "red" counts as 3 bytes, null as 0.
  static int PropertyLength(std::uint32_t id, const Text& v) {
    return net::BytesPropertyLength(id, v ? v->size() : 0);
  }
  static void WriteProperty(net::WriteStream& out, std::uint32_t id, const Text& v) {
    out.WriteStringProperty(id, v ? std::string_view(*v) : std::string_view());
  }
  static Text ReadPayload(net::ReadStream& in) { return in.ReadString(); }
};

class RealtimeStringModel final
    : public RealtimePropertyModel<RealtimeStringModel, RealtimeStringModelTraits> {
 public:
  using RealtimePropertyModel::RealtimePropertyModel;

  Text stringProperty() const { return VisibleValue(); }
  void stringProperty(Text value) { SetVisibleValue(std::move(value)); }
  void FireStringPropertyDidChange(const Text& value) { FireDidChange(value); }

  PropertyChangedEvent<RealtimeStringModel, Text> stringPropertyDidChange;

 private:
  // Lets the base reach the private text and the two member pointers below.
  friend RealtimePropertyModel;
  Text _stringProperty;
  static constexpr auto kConfirmed = &RealtimeStringModel::_stringProperty;
  static constexpr auto kDidChange = &RealtimeStringModel::stringPropertyDidChange;
};

}  // namespace arena
