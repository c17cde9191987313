/*
 * Bakes several meshes into one by taking each vertex through world space, out of its own object's
 * transform and into the target's. Equal vertices are not merged, so a source adds its whole
 * vertex list.
 */
#include "engine/MeshFilter.h"

#include "engine/GameObject.h"

namespace arena {

MeshFilter::~MeshFilter() = default;

std::shared_ptr<Mesh> CombineMeshes(const std::vector<Ref<MeshFilter>>& sources,
                                    const Transform* into) {
  auto combined = std::make_shared<Mesh>();
  for (const Ref<MeshFilter>& ref : sources) {
    const MeshFilter* filter = ref.get();
    if (filter == nullptr || filter->sharedMesh == nullptr) continue;
    const Mesh& mesh = *filter->sharedMesh;
    const Transform& from = filter->transform();
    // Read before this source's vertices go in: with 3 already merged, its index 2 becomes 5.
    int base = static_cast<int>(combined->vertices.size());
    int count = static_cast<int>(mesh.vertices.size());
    for (const Vector3& v : mesh.vertices) {
      Vector3 world = from.TransformPoint(v);
      combined->vertices.push_back(into != nullptr ? into->InverseTransformPoint(world) : world);
    }
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
      int a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
      // Tested before the shift, since a shifted bad index could land on another source's vertex.
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      combined->triangles.insert(combined->triangles.end(), {base + a, base + b, base + c});
    }
  }
  return combined;
}

}  // namespace arena
