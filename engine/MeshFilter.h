#pragma once
// Gives an object its mesh. Several filters may share one mesh.

#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/Object.h"

namespace arena {

class Transform;

class MeshFilter : public Component {
 public:
  ~MeshFilter() override;

  std::shared_ptr<Mesh> sharedMesh;
};

// Merges the shared meshes of `sources` into one new mesh in the local space of `into` (world
// space when null): each source's vertices are placed by its object's transform, and its triangle
// indices are shifted past the vertices before it. Filters that are gone or hold no mesh are
// skipped, and so are triangles that name a vertex their mesh does not have.
std::shared_ptr<Mesh> CombineMeshes(const std::vector<Ref<MeshFilter>>& sources,
                                    const Transform* into);

}  // namespace arena
