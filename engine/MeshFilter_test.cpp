#include "engine/MeshFilter.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/testing/MathTesting.h"

namespace arena {
namespace {

TEST(CombineMeshes, PlacesVerticesInTheTargetsSpaceAndShiftsTriangles) {
  Engine engine;
  auto corner = std::make_shared<Mesh>();
  corner->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  corner->triangles = {0, 1, 2};
  auto tilted = std::make_shared<Mesh>();
  tilted->vertices = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  tilted->triangles = {0, 1, 2, 2, 1, 7};  // the second triangle names a vertex that is not there

  GameObject& first = engine.CreateObject("First");
  first.transform().SetPosition({1, 0, 0});
  first.transform().SetLocalScale({2, 2, 2});
  auto& firstFilter = first.AddComponent<MeshFilter>();
  firstFilter.sharedMesh = corner;
  GameObject& second = engine.CreateObject("Second");
  second.transform().SetPosition({0, 0, 5});
  second.transform().SetEulerAngles({0, 90, 0});
  auto& secondFilter = second.AddComponent<MeshFilter>();
  secondFilter.sharedMesh = tilted;
  auto& empty = engine.CreateObject("Empty").AddComponent<MeshFilter>();
  GameObject& gone = engine.CreateObject("Gone");
  Ref<MeshFilter> goneFilter = gone.AddComponent<MeshFilter>();
  goneFilter->sharedMesh = corner;
  engine.Destroy(gone);
  engine.Frame(0.02f);

  GameObject& target = engine.CreateObject("Combined");
  target.transform().SetPosition({0, 0, 1});
  target.transform().SetEulerAngles({0, 180, 0});
  auto combined =
      CombineMeshes({&firstFilter, &empty, goneFilter, &secondFilter}, &target.transform());

  // Turned half round about the target at (0, 0, 1): local = (-wx, wy, 1 - wz).
  const std::vector<Vector3> expected = {
      {-1, 0, 1},  {-3, 0, 1}, {-1, 2, 1},  // First: scaled by 2, moved by (1, 0, 0)
      {-1, 0, -4}, {0, 0, -3}, {0, 1, -4},  // Second: yawed 90, moved by (0, 0, 5)
  };
  ASSERT_EQ(combined->vertices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectNear(combined->vertices[i], expected[i]);
  }
  EXPECT_EQ(combined->triangles, (std::vector<int>{0, 1, 2, 3, 4, 5}));

  // Without a target the result is in world space; one mesh shared by two filters counts twice.
  secondFilter.sharedMesh = corner;
  auto world = CombineMeshes({&firstFilter, &secondFilter}, nullptr);
  ASSERT_EQ(world->vertices.size(), 6u);
  ExpectNear(world->vertices[1], {3, 0, 0});
  ExpectNear(world->vertices[4], {0, 0, 4});  // (1, 0, 0) yawed 90 is (0, 0, -1)
  EXPECT_EQ(world->triangles, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(corner->vertices.size(), 3u);  // sources are left as they were
}

}  // namespace
}  // namespace arena
