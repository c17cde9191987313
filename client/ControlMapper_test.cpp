/*
 * Tests the control mapper by feeding it key and pointer events and reading the axes and buttons
 * of a real engine. Values reach the engine's input only in Step, so each test queues events,
 * steps, then checks. A press is visible for a single frame, so the Probe component records it
 * from inside that frame.
 */
#include "client/ControlMapper.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace arena {
namespace {

class ControlMapperTest : public ::testing::Test {
 protected:
  // Applies the controls and runs one engine frame, as the client does.
  void Step() {
    // Apply comes first so that components see this frame's input in OnFrame.
    controls.Apply(engine.input());
    engine.Frame(0.02f);
  }
  // The reference points into the mapper's list, which a new layout replaces, so a test that lays
  // out again copies the numbers it needs. A missing name records a failure and yields the first
  // button, so the test goes on.
  const ControlMapper::ScreenButton& Button(const std::string& name) {
    for (const auto& b : controls.screenButtons()) {
      if (b.name == name) return b;
    }
    ADD_FAILURE() << "no on-screen button " << name;
    return controls.screenButtons().front();
  }

  Engine engine;
  ControlMapper controls{ControlSettings::Defaults()};
  struct Probe : Component {
    std::vector<std::string> seen;
    void OnFrame() override {
      for (const char* b : {"Jump", "Attack", "Blue"}) {
        if (engine().input().GetButtonDown(b)) seen.push_back(b);
      }
    }
  };
};

TEST_F(ControlMapperTest, KeysDriveTheAxesAndButtons) {
  Probe& probe = engine.CreateObject("probe").AddComponent<Probe>();
  controls.KeyDown("W");
  controls.KeyDown("A");
  controls.KeyDown("Space");
  controls.KeyDown("Space");  // a held key repeating is one press
  Step();
  EXPECT_EQ(engine.input().GetAxisRaw("Vertical"), 1);
  EXPECT_EQ(engine.input().GetAxisRaw("Horizontal"), -1);
  EXPECT_TRUE(engine.input().GetButton("Jump"));
  // A is still held, so the axis is 1 - 1 = 0.
  controls.KeyDown("D");  // both ways at once cancel out
  controls.KeyUp("Space");
  Step();
  EXPECT_EQ(engine.input().GetAxisRaw("Horizontal"), 0);
  EXPECT_FALSE(engine.input().GetButton("Jump"));
  EXPECT_EQ(probe.seen, std::vector<std::string>{"Jump"});
  controls.ReleaseAll();
  Step();
  EXPECT_EQ(engine.input().GetAxisRaw("Vertical"), 0);
}

TEST_F(ControlMapperTest, OnScreenControlsWorkOnlyWhereTheSceneHasThem) {
  Probe& probe = engine.CreateObject("probe").AddComponent<Probe>();
  controls.Layout(1280, 720);
  float jx = controls.joystickX(), jy = controls.joystickY(), r = controls.joystickRadius();
  EXPECT_FALSE(controls.PointerDown(1, jx, jy)) << "a menu has no joystick";

  controls.SetControlsShown(true);
  ASSERT_TRUE(controls.PointerDown(1, jx, jy));
  // PointerMove has no hit test, so the finger keeps the stick outside the ring; (2, 0) is scaled
  // back to (1, 0).
  controls.PointerMove(1, jx + 2 * r, jy);  // dragged past the ring: full deflection
  const auto& blue = Button("Blue");
  ASSERT_TRUE(controls.PointerDown(2, blue.x, blue.y));  // a second finger on "Blue"
  Step();
  EXPECT_FLOAT_EQ(engine.input().GetAxisRaw("Horizontal"), 1);
  EXPECT_FLOAT_EQ(engine.input().GetAxisRaw("Vertical"), 0);
  EXPECT_EQ(probe.seen, std::vector<std::string>{"Blue"});
  controls.PointerMove(1, jx, jy - r / 2);  // up the screen is forward
  Step();
  EXPECT_FLOAT_EQ(engine.input().GetAxisRaw("Vertical"), 0.5f);
  controls.PointerUp(1);
  controls.PointerUp(2);
  Step();
  EXPECT_EQ(engine.input().GetAxisRaw("Vertical"), 0);
  EXPECT_FALSE(engine.input().GetButton("Blue"));
}

TEST_F(ControlMapperTest, AScenesOwnButtonReplacesTheClientsOfThatName) {
  Probe& probe = engine.CreateObject("probe").AddComponent<Probe>();
  controls.SetControlsShown(true);
  controls.Layout(1280, 720);
  float x = Button("Jump").x, y = Button("Jump").y;
  // With Jump hidden, Attack is the first button to need a place and takes the slot whose centre
  // was saved in x and y.
  controls.SetSceneButtons({"Jump"});
  EXPECT_TRUE(Button("Jump").hidden);
  // The client's next button closes the gap; "Jump" is the scene's to press now.
  ASSERT_TRUE(controls.PointerDown(1, x, y));
  // Down and up come before one Step: both are queued, and the press still reaches the probe.
  controls.PointerUp(1);
  Step();
  EXPECT_EQ(probe.seen, std::vector<std::string>{"Attack"});
  controls.SetSceneButtons({});
  EXPECT_FALSE(Button("Jump").hidden);
  EXPECT_FLOAT_EQ(Button("Jump").x, x);
}

TEST_F(ControlMapperTest, DragsTurnTheCameraForOneFrame) {
  controls.SetControlsShown(true);
  controls.StartLook(7, 600, 300);
  // The distances are 10 and -10; Apply negates the vertical one, so both axes come out as 10
  // times the sensitivity.
  controls.PointerMove(7, 610, 290);  // right and up
  Step();
  float s = ControlSettings::Defaults().lookSensitivity;
  EXPECT_FLOAT_EQ(engine.input().GetAxisRaw("MouseX"), 10 * s);
  EXPECT_FLOAT_EQ(engine.input().GetAxisRaw("MouseY"), 10 * s);
  // The previous Apply reset the distance to 0, although pointer 7 is still down.
  Step();  // no motion this frame
  EXPECT_EQ(engine.input().GetAxisRaw("MouseX"), 0);
}

}  // namespace
}  // namespace arena
