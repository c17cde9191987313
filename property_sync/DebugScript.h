#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace arena {

// A sample bind target: one published property of each synced type, each over a plain field of
// the same name. Handy for trying a binder or sync component in a scene or a test.
class DebugScript : public Component {
 public:
  std::int32_t intProperty = 0;
  float floatProperty = 0;
  Color colorProperty;
  Text stringProperty;
  bool booleanProperty = false;
  Vector3 vector3Property;

  const PropertyTable* properties() const override;
};

}  // namespace arena
