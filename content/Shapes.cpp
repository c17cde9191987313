/*
 * Builds box and pyramid meshes as corner lists with triangle indices, and attaches a mesh and its
 * colour to an object.
 */
#include "content/Shapes.h"

#include "engine/GameObject.h"
#include "engine/MeshFilter.h"
#include "engine/MeshRenderer.h"

namespace arena {

std::shared_ptr<Mesh> BoxMesh(const Vector3& size) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Box";
  Vector3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose the signs on x, y and z, so corner 5 (binary 101) lies at +x, -y,
    // +z. The triangle list depends on this numbering.
    mesh->vertices.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  }
  mesh->triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return mesh;
}

std::shared_ptr<Mesh> PyramidMesh(float width, float height) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Pyramid";
  float w = width * 0.5f;
  mesh->vertices = {{-w, 0, -w}, {w, 0, -w}, {w, 0, w}, {-w, 0, w}, {0, height, 0}};
  // Four sides meeting at apex 4, then the base split along the diagonal from 0 to 2.
  mesh->triangles = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 2, 1, 0, 3, 2};
  return mesh;
}

void AddShape(GameObject& object, std::shared_ptr<Mesh> mesh, const Color& color) {
  object.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
  object.AddComponent<MeshRenderer>().color = color;
}

}  // namespace arena
