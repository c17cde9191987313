#pragma once
// Geometry shared by mesh filters: vertex positions in the mesh's own space and triangles as
// triples of vertex indices.

#include <string>
#include <vector>

#include "engine/Math.h"

namespace arena {

struct Mesh {
  std::string name;
  std::vector<Vector3> vertices;
  std::vector<int> triangles;  // three indices into vertices per triangle

  int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

}  // namespace arena
