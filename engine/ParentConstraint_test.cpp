#include "engine/ParentConstraint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/testing/MathTesting.h"

namespace arena {
namespace {

Vector3 Yawed(float degrees) {
  return {std::sin(degrees * kDegToRad), 0, std::cos(degrees * kDegToRad)};
}

TEST(ParentConstraint, OneSourceWithOffsetsPlacesTheObjectInTheSourcesFrame) {
  Engine engine;
  GameObject& target = engine.CreateObject("cameraTarget");
  target.transform().SetPosition({10, 2, 3});
  target.transform().SetEulerAngles({0, 90, 0});  // facing +x
  // The follower sits under a moved parent: the constraint sets its world pose all the same.
  GameObject& rig = engine.CreateObject("Rig");
  rig.transform().SetPosition({100, 0, 0});
  rig.transform().SetEulerAngles({0, 30, 0});
  GameObject& camera = engine.CreateObject("Camera", &rig);
  auto& constraint = camera.AddComponent<ParentConstraint>();
  int i = constraint.AddSource(target, 1);
  constraint.SetTranslationOffset(i, {0, 5.5f, -29.2f});
  constraint.SetRotationOffset(i, {15, 0, 0});
  engine.Frame(0.02f);

  // Behind the target is -x now; 15 degrees down, looking along +x.
  ExpectNear(camera.transform().position(), {10 - 29.2f, 7.5f, 3});
  float down = 15 * kDegToRad;
  ExpectNear(camera.transform().forward(), {std::cos(down), -std::sin(down), 0});
  ExpectNear(camera.transform().up(), {std::sin(down), std::cos(down), 0});

  // It follows every frame, turning with the target.
  target.transform().SetPosition({0, 0, 0});
  target.transform().SetEulerAngles({0, 0, 0});
  engine.Frame(0.02f);
  ExpectNear(camera.transform().position(), {0, 5.5f, -29.2f});
  ExpectNear(camera.transform().forward(), {0, -std::sin(down), std::cos(down)});

  // A new rotation offset holds from the next frame on; the position offset stays as it was.
  constraint.SetRotationOffset(i, {-20, 90, 0});
  engine.Frame(0.02f);
  float up = 20 * kDegToRad;
  ExpectNear(camera.transform().forward(), {std::cos(up), std::sin(up), 0});
  ExpectNear(camera.transform().position(), {0, 5.5f, -29.2f});
  constraint.SetRotationOffset(i, {15, 0, 0});
  engine.Frame(0.02f);
  ExpectNear(camera.transform().forward(), {0, -std::sin(down), std::cos(down)});

  constraint.constraintActive = false;
  target.transform().SetPosition({50, 0, 0});
  engine.Frame(0.02f);
  ExpectNear(camera.transform().position(), {0, 5.5f, -29.2f});
}

TEST(ParentConstraint, TwoSourcesBlendByWeight) {
  // The same yaw of 90 degrees in both quaternion signs must blend the same, the short way.
  const float h = std::sqrt(0.5f);
  for (Quaternion turned : {Quaternion{0, h, 0, h}, Quaternion{0, -h, 0, -h}}) {
    SCOPED_TRACE(turned.w);
    Engine engine;
    GameObject& a = engine.CreateObject("A");
    GameObject& b = engine.CreateObject("B");
    b.transform().SetPosition({4, 0, 0});
    b.transform().SetRotation(turned);
    GameObject& follower = engine.CreateObject("Follower");
    auto& constraint = follower.AddComponent<ParentConstraint>();
    constraint.AddSource(a, 1);
    int ib = constraint.AddSource(b, 3);
    constraint.SetTranslationOffset(ib, {0, 0, 2});  // B's forward is +x: lands at (6, 0, 0)
    engine.Frame(0.02f);

    ExpectNear(follower.transform().position(), {(0 * 1 + 6 * 3) / 4.0f, 0, 0});
    // Weighted blend of identity and the yaw, normalised: between the two, nearer B.
    float yaw = 2 * std::atan2(3 * h, 1 + 3 * h) * kRadToDeg;
    ExpectNear(follower.transform().forward(), Yawed(yaw));
    EXPECT_GT(yaw, 60.0f);
    EXPECT_LT(yaw, 75.0f);

    // A source that is gone leaves the other in charge.
    engine.Destroy(a);
    engine.Frame(0.02f);  // destruction happens at the end of this frame
    engine.Frame(0.02f);
    ExpectNear(follower.transform().position(), {6, 0, 0});
    ExpectNear(follower.transform().forward(), Yawed(90));

    // And with no live source the follower stays put.
    engine.Destroy(b);
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    ExpectNear(follower.transform().position(), {6, 0, 0});
  }
}

}  // namespace
}  // namespace arena
