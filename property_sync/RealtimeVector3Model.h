/*
 * The traits supply what is particular to a vector (field id, cache slot, equality, wire form),
 * and the model passes them, along with itself, to its base class template. The base reaches
 * storage and event through constexpr member pointers, and the model's public accessors forward to
 * the base.
 */
#pragma once
// A synced vector, sent as a 12-byte string of x, y, z little-endian singles. Vectors closer
// than the shared threshold count as equal.

#include "engine/Math.h"
#include "property_sync/RealtimePropertyModel.h"

namespace arena {

struct RealtimeVector3ModelTraits {
  using Value = Vector3;
  struct LocalCacheEntry {
    // A separate flag is needed because a zero vector is a legitimate value and cannot stand for
    // an empty slot.
    bool vector3PropertySet = false;
    Vector3 vector3Property;
  };
  enum class PropertyID : std::uint32_t { Vector3Property = 1 };
  static constexpr PropertyID kProperty = PropertyID::Vector3Property;
  static constexpr auto kSet = &LocalCacheEntry::vector3PropertySet;
  static constexpr auto kValue = &LocalCacheEntry::vector3Property;
  static constexpr const char* kEventName = "vector3PropertyDidChange";

  static bool Equal(const Vector3& a, const Vector3& b) { return ApproximatelyEqual(a, b); }
  static int PropertyLength(std::uint32_t id, const Vector3&) {
    // Three singles of 4 bytes each give 12, so this must change together with the array in
    // WriteProperty.
    return net::BytesPropertyLength(id, 12);
  }
  static void WriteProperty(net::WriteStream& out, std::uint32_t id, const Vector3& v) {
    const float xyz[] = {v.x, v.y, v.z};
    out.WriteFloatsProperty(id, xyz);
  }
  static Vector3 ReadPayload(net::ReadStream& in) {
    // Zeroed first, so a component the read leaves unfilled comes out as 0 instead of an
    // indeterminate value.
    float xyz[3] = {};
    in.ReadFloats(xyz);
    return {xyz[0], xyz[1], xyz[2]};
  }
};

class RealtimeVector3Model final
    : public RealtimePropertyModel<RealtimeVector3Model, RealtimeVector3ModelTraits> {
 public:
  using RealtimePropertyModel::RealtimePropertyModel;

  Vector3 vector3Property() const { return VisibleValue(); }
  void vector3Property(const Vector3& value) { SetVisibleValue(value); }
  void FireVector3PropertyDidChange(const Vector3& value) { FireDidChange(value); }

  PropertyChangedEvent<RealtimeVector3Model, Vector3> vector3PropertyDidChange;

 private:
  friend RealtimePropertyModel;
  Vector3 _vector3Property;
  static constexpr auto kConfirmed = &RealtimeVector3Model::_vector3Property;
  static constexpr auto kDidChange = &RealtimeVector3Model::vector3PropertyDidChange;
};

}  // namespace arena
