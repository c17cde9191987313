#include "room/AvatarController.h"

#include <gtest/gtest.h>

#include "room/RoomTestRig.h"

namespace arena {
namespace {

using room_testing::AvatarRoom;
using room_testing::CopyOf;
using room_testing::IdOf;
using room_testing::Player;

class AvatarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { avatar = &room.JoinWithAvatar(player); }
  Engine& engine() { return *player->engine; }
  AvatarController& controller() { return *avatar->GetComponent<AvatarController>(); }
  Rigidbody& body() { return *avatar->GetComponent<Rigidbody>(); }
  void Tap(const char* button) { engine().input().TapButton(button); }
  // Puts the avatar on the floor in the Red half and lets it settle.
  void Land() {
    Tap("Red");
    room.world.Pump(3);
    ASSERT_NEAR(avatar->transform().position().y, 0, 0.2);
  }

  AvatarRoom room;
  Player* player = nullptr;
  GameObject* avatar = nullptr;
};

TEST_F(AvatarControllerTest, OwnerWaitsBelowTheArenaUntilATeamButtonPlacesIt) {
  EXPECT_LT(avatar->transform().position().y, -270);
  struct Case {
    std::vector<const char*> buttons;
    int zLow, zHigh;
  };
  const Case cases[] = {
      {{"Blue"}, 30, 85}, {{"Red"}, -86, -31}, {{"Red", "Blue"}, 30, 85}};  // Blue wins a tie
  for (const Case& c : cases) {
    for (int i = 0; i < 20; ++i) {
      for (const char* b : c.buttons) Tap(b);
      room.world.Step();
      // Placed at height 9 during the frame, after that frame's physics steps.
      Vector3 p = avatar->transform().position();
      EXPECT_FLOAT_EQ(p.y, 9);
      EXPECT_EQ(p.x, std::round(p.x));
      EXPECT_EQ(p.z, std::round(p.z));
      EXPECT_GE(p.x, -90);
      EXPECT_LE(p.x, 89);
      EXPECT_GE(p.z, c.zLow);
      EXPECT_LE(p.z, c.zHigh);
    }
  }
}

TEST_F(AvatarControllerTest, TargetSpeedIsBaseSpeedTimesSprintLagAndBonus) {
  struct Case {
    const char* what;
    float lag, bonus, mobility;
    int hero;
    bool sprint;
    float speed;
  };
  const Case cases[] = {
      {"plain", 1, 0, 1, 0, false, 45},
      {"lag 0.4", 0.4f, 0, 1, 0, false, 18},
      {"sprint with bonus 5", 1, 5, 1, 3, true, 375},
      {"sprint hero 7 with lag", 0.5f, 0, 1, 7, true, 168.75f},
      {"hero 2 cannot sprint", 1, 0, 1, 2, true, 45},
      {"stunned", 1, 0, 0, 3, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine().prefs().SetInt("hro", c.hero);
    controller().LagMultiplier = c.lag;
    controller().speedBonus = c.bonus;
    controller().mobility = c.mobility;
    engine().input().SetAxis("Vertical", 1);
    if (c.sprint) Tap("UltiBot4");
    room.world.Step();
    room.world.Step();
    EXPECT_NEAR(controller()._targetMovement.Magnitude(), c.speed, 1e-3);
    room.world.Pump(0.5);  // the sprint ends 0.4 s after it began
    EXPECT_EQ(controller().speedMult, 1);
  }
}

TEST_F(AvatarControllerTest, ASprintPressInAFrameWithoutAPhysicsStepWaitsForTheNextStep) {
  engine().prefs().SetInt("hro", 7);
  Tap("UltiBot4");
  engine().Frame(0);  // a frame with no physics step in it
  EXPECT_EQ(controller().speedMult, 1);
  engine().Frame(1.0f / 60);
  EXPECT_EQ(controller().speedMult, 7.5f);
  engine().Frame(0.3f);
  EXPECT_EQ(controller().speedMult, 7.5f);
  engine().Frame(0.11f);
  EXPECT_EQ(controller().speedMult, 1);
}

TEST_F(AvatarControllerTest, JoystickMovesAlongTheLookAndVelocityEasesTowardsIt) {
  Land();
  engine().input().SetAxis("MouseX", 1);  // turn the look to the right first
  room.world.Pump(0.5);
  engine().input().SetAxis("MouseX", 0);
  room.world.Pump(0.5);
  float yaw = controller()._mouseLookX;
  ASSERT_GT(yaw, 10);

  engine().input().SetAxis("Vertical", 1);
  room.world.Step();
  Vector3 want = Quaternion::Euler(0, yaw, 0) * Vector3{0, 0, 45};
  EXPECT_NEAR((controller()._targetMovement - want).Magnitude(), 0, 1e-3);
  // The next physics step closes 1/12 of the gap.
  room.world.Step();
  EXPECT_NEAR(controller()._movement.Magnitude(), 45.0f / 12, 1e-3);
  room.world.Pump(2);
  Vector3 v = body().velocity();
  EXPECT_NEAR(Vector3(v.x, 0, v.z).Magnitude(), 45, 0.1);

  // Stunned: no target, and the speed falls by 1/12 of what is left each step.
  controller().mobility = 0;
  room.world.Step();
  float before = controller()._movement.Magnitude();
  room.world.Step();
  EXPECT_NEAR(controller()._movement.Magnitude(), before * 11 / 12, 1e-3);
  EXPECT_EQ(controller()._targetMovement.Magnitude(), 0);
  Tap("Jump");
  room.world.Step();
  room.world.Step();
  EXPECT_FALSE(controller()._jumping);
}

TEST_F(AvatarControllerTest, CameraPitchStopsAtFifteenDegreesAndYawHasNoLimit) {
  engine().input().SetAxis("MouseY", 1);
  engine().input().SetAxis("MouseX", -1);
  room.world.Pump(2);
  EXPECT_FLOAT_EQ(controller()._mouseLookY, 15);
  EXPECT_LT(controller()._mouseLookX, -360);
  Vector3 look = controller().cameraTarget->transform().localRotation() * Vector3::Forward();
  EXPECT_NEAR(std::asin(look.y) * kRadToDeg, 15, 1e-3);  // pitch up: the look rises
  engine().input().SetAxis("MouseY", -1);
  room.world.Pump(2);
  EXPECT_FLOAT_EQ(controller()._mouseLookY, -15);
}

TEST_F(AvatarControllerTest, JumpNeedsGroundAndEndsWhenTheAvatarFalls) {
  Land();
  Tap("Jump");
  room.world.Step();  // asked for in this frame, done by the next physics step
  EXPECT_TRUE(controller()._jumpThisFrame);
  room.world.Step();
  EXPECT_TRUE(controller()._jumping);
  EXPECT_FALSE(controller().isGrounded);
  EXPECT_NEAR(body().velocity().y, 20 - 9.81f / 60, 0.2);
  EXPECT_EQ(avatar->GetComponent<AnimSync>()->anim, "Jump");

  room.world.Pump(0.5);
  float rising = body().velocity().y;
  Tap("Jump");  // in the air: nothing
  room.world.Step();
  EXPECT_LT(body().velocity().y, rising);
  room.world.Pump(2.5);  // past the top
  EXPECT_FALSE(controller()._jumping);
  room.world.Pump(3);  // landed: a contact grounds it again
  EXPECT_TRUE(controller().isGrounded);
  EXPECT_LT(avatar->transform().position().y, 0.5f);
  EXPECT_GT(avatar->transform().position().y, -0.5f);
}

TEST_F(AvatarControllerTest, AboveTheCeilingAForcePullsTheAvatarDown) {
  avatar->transform().SetPosition({0, 40, 0});
  room.world.Step();
  room.world.Step();
  // Gravity alone takes 9.81 / 60 a step; the ceiling adds 9000 N over a 100 kg body.
  float step = 1.0f / 60;
  float vy = body().velocity().y;
  room.world.Step();
  float dv = body().velocity().y - vy;
  EXPECT_NEAR(dv, -(9.81f + 9000.0f / 100) * step, 0.05);
  avatar->transform().SetPosition({0, 20, 0});
  room.world.Step();
  vy = body().velocity().y;
  room.world.Step();
  EXPECT_NEAR(body().velocity().y - vy, -9.81f * step, 0.02);
}

TEST_F(AvatarControllerTest, ModelFacesTheMotionAndBanksIntoTurns) {
  Land();
  GameObject& model = *controller()._character;
  Quaternion still = model.transform().localRotation();
  room.world.Pump(1);  // standing still keeps the heading
  EXPECT_LT(Quaternion::Angle(still, model.transform().localRotation()), 0.01f);

  engine().input().SetAxis("Horizontal", 1);  // run along +x
  room.world.Pump(3);
  Vector3 facing = model.transform().localRotation() * Vector3::Forward();
  EXPECT_GT(facing.x, 0.99f);

  // Swing the joystick to +z while still moving along +x: the model banks, at most 45 degrees.
  engine().input().SetAxis("Horizontal", 0);
  engine().input().SetAxis("Vertical", 1);
  float most = 0;
  for (int i = 0; i < 30; ++i) {
    room.world.Step();
    Vector3 up = model.transform().localRotation() * Vector3::Up();
    most = std::max(most, std::acos(Clamp(up.y, -1, 1)) * kRadToDeg);
  }
  EXPECT_GT(most, 5);
  EXPECT_LE(most, 45.5f);
}

// The model's turn is kept while its inputs stay the same, so a change of any one of them must
// still show on the very next step.
TEST_F(AvatarControllerTest, TheModelTurnAnswersEachOfItsInputsAtTheNextStep) {
  Land();
  Transform& model = controller()._character->transform();
  room.world.Pump(1);

  // Standing still keeps the heading the model has, even one given to it from outside.
  const Quaternion given = Quaternion::Euler({0, 90, 0});
  model.SetLocalRotation(given);
  room.world.Step();
  EXPECT_LT(Quaternion::Angle(model.localRotation(), given), 0.01f);

  // Running along +x, it faces the motion; a push upwards tilts it up with the motion.
  engine().input().SetAxis("Horizontal", 1);
  room.world.Pump(3);
  ASSERT_LT(std::abs((model.localRotation() * Vector3::Forward()).y), 0.01f);
  Vector3 v = body().velocity();
  body().SetVelocity({v.x, 15, v.z});
  room.world.Step();
  EXPECT_GT((model.localRotation() * Vector3::Forward()).y, 0.02f);

  // Let go while still moving: the lean into the stop shows at once.
  room.world.Pump(2);
  const Quaternion running = model.localRotation();
  engine().input().SetAxis("Horizontal", 0);
  engine().input().SetAxis("Vertical", -1);
  room.world.Step();
  EXPECT_GT(Quaternion::Angle(model.localRotation(), running), 0.01f);

  // A walk too slow to face the motion: the lean follows the movement alone.
  controller().LagMultiplier = 0.02f;  // 0.9 units a second
  engine().input().SetAxis("Vertical", 0);
  engine().input().SetAxis("Horizontal", 1);
  room.world.Pump(4);
  const Quaternion walking = model.localRotation();
  controller()._movement = {0, 0, 0.9f};
  room.world.Step();
  EXPECT_GT(Quaternion::Angle(model.localRotation(), walking), 0.5f);
}

TEST_F(AvatarControllerTest, OnlyTheOwnersCopyKeepsTheController) {
  Player& other = room.world.Join();
  room.world.PumpUntil([&] { return CopyOf(other, IdOf(*avatar)) != nullptr; });
  GameObject* copy = CopyOf(other, IdOf(*avatar));
  ASSERT_NE(copy, nullptr);
  room.world.Step();
  EXPECT_EQ(copy->GetComponent<AvatarController>(), nullptr);
  EXPECT_TRUE(copy->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_NE(avatar->GetComponent<AvatarController>(), nullptr);

  // The owner's moves reach the copy through its transform sync.
  Tap("Blue");
  room.world.Step();
  Vector3 placed = avatar->transform().position();
  ASSERT_TRUE(room.world.PumpUntil([&] {
    Vector3 p = copy->transform().position();
    return std::abs(p.x - avatar->transform().position().x) < 0.5f && p.z > 29;
  })) << placed.z;
}

}  // namespace
}  // namespace arena
