#pragma once
// An authoring tool: merges the meshes of several filters, each placed by its object's world
// pose, into one mesh for a target filter. Nothing calls it while the game runs.

#include <vector>

#include "engine/Component.h"
#include "engine/MeshFilter.h"
#include "engine/Object.h"

namespace arena {

class MeshCombiner : public Component {
 public:
  std::vector<Ref<MeshFilter>> sourceMeshFilters;
  Ref<MeshFilter> targetMeshFilter;

  void CombineMeshes();
};

}  // namespace arena
