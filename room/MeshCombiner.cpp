/*
 * Replaces the target filter's shared mesh with the merged sources; without a target nothing
 * happens.
 */
#include "room/MeshCombiner.h"

namespace arena {

void MeshCombiner::CombineMeshes() {
  MeshFilter* target = targetMeshFilter.get();
  if (target == nullptr) return;
  // Qualified, because the bare name would find this member first.
  target->sharedMesh = arena::CombineMeshes(sourceMeshFilters, nullptr);
}

}  // namespace arena
