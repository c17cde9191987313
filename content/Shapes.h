#pragma once
// Simple meshes for scene data: what a hero model or an arena wall looks like to the client.

#include <memory>

#include "engine/Math.h"
#include "engine/Mesh.h"

namespace arena {

class GameObject;

// A box of `size` around the origin.
std::shared_ptr<Mesh> BoxMesh(const Vector3& size);
// A square pyramid standing on the origin.
std::shared_ptr<Mesh> PyramidMesh(float width, float height);
// Gives `object` the mesh and a colour to draw it in.
void AddShape(GameObject& object, std::shared_ptr<Mesh> mesh, const Color& color);

}  // namespace arena
