/*
 * Checks which frame sees a scripted action, that the order of adding does not matter across
 * different times, and how bad text is reported. RunScript puts a probe component into the engine,
 * then feeds the script and runs a frame in turn. The probe hands the input to the test's
 * callback, which appends one reading per frame, so a vector index is a frame number.
 */
#include "engine/InputScript.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/Engine.h"

namespace arena {
namespace {

// Reads the input as game components do, during the frame.
class InputProbe : public Component {
 public:
  // Has to be set before a frame runs, since calling an empty std::function throws. RunScript sets
  // it right after adding the probe.
  std::function<void(const Input&)> read;
  void OnFrame() override { read(engine().input()); }
};

// Runs `engine` at 10 frames a second for `frames` frames, feeding `script` before each frame.
void RunScript(Engine& engine, InputScript& script, int frames,
               std::function<void(const Input&)> each) {
  // The probe stays in the engine after RunScript returns, and the tests' callbacks hold
  // references to their local vectors, so those must outlive the last frame run.
  engine.CreateObject("Probe").AddComponent<InputProbe>().read = std::move(each);
  for (int i = 0; i < frames; ++i) {
    // Feeds up to the end of the coming frame. With the clock at 0 the first pass covers 0.1 s, so
    // an action at 0.2 is first seen in frame 1.
    script.Feed(engine.input(), engine.time() + 0.1);
    engine.Frame(0.1f);
  }
}

TEST(InputScript, FeedsAxesAndButtonsByNameAtTheirTimes) {
  std::string error;
  auto script = InputScript::Parse(
      "# walk forward, jump, stop\n"
      "0.2 axis Vertical 1\n"
      "0.3 tap Jump   # one frame\n"
      "0.5 press Attack\n"
      "0.8 release Attack\n"
      "0.8 axis Vertical 0\n",
      error);
  ASSERT_TRUE(script) << error;
  Engine engine;
  std::vector<float> vertical;
  std::vector<bool> jumpDown, attackHeld;
  RunScript(engine, *script, 10, [&](const Input& input) {
    vertical.push_back(input.GetAxisRaw("Vertical"));
    jumpDown.push_back(input.GetButtonDown("Jump"));
    attackHeld.push_back(input.GetButton("Attack"));
  });
  // Frame i ends at (i + 1) / 10 s; what is due by then is fed before it.
  EXPECT_EQ(vertical, (std::vector<float>{0, 1, 1, 1, 1, 1, 1, 0, 0, 0}));
  // The tap at 0.3 is fed before frame 2. Its release follows at once but does not clear the "went
  // down" mark, which lasts for that one frame.
  EXPECT_EQ(jumpDown, (std::vector<bool>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  // Pressed before frame 4 and released before frame 7, so it reads as held in frames 4, 5 and 6.
  EXPECT_EQ(attackHeld, (std::vector<bool>{0, 0, 0, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_TRUE(script->finished());
}

TEST(InputScript, ActionsGivenOutOfOrderRunInTimeOrder) {
  InputScript script;
  script.Axis(0.5, "Horizontal", 1).Axis(0.1, "Horizontal", -1).Tap(0.5, "Blue");
  Engine engine;
  std::vector<float> horizontal;
  std::vector<bool> blue;
  RunScript(engine, script, 6, [&](const Input& input) {
    horizontal.push_back(input.GetAxisRaw("Horizontal"));
    blue.push_back(input.GetButtonDown("Blue"));
  });
  // The action at 0.1 was added second but applies first, from frame 0; the one at 0.5 takes over
  // in frame 4.
  EXPECT_EQ(horizontal, (std::vector<float>{-1, -1, -1, -1, 1, 1}));
  EXPECT_EQ(blue, (std::vector<bool>{0, 0, 0, 0, 1, 0}));
  EXPECT_TRUE(script.finished());
}

TEST(InputScript, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"soon tap Jump", "line 1: \"soon\" is not a time"},
      {"0.1 tap Jump\n-1 tap Jump", "line 2: \"-1\" is not a time"},
      {"0.1 tap", "line 1: expected TIME ACTION NAME"},
      {"0.1 axis MouseX fast", "expected TIME axis NAME VALUE"},
      {"0.1 tap Jump Red", "expected TIME tap NAME"},
      {"0.1 hold Jump", "unknown action \"hold\""},
      {"nan tap Jump", "is not a time"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, error)) << c.text;
    // A substring match, so a case may leave out the line prefix.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace arena
