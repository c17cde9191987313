/*
 * Tests the script parser alone, with no window or engine. One test reads a valid script and
 * checks order and fields, and the other feeds in one bad script at a time and checks the message.
 */
#include "client/ClientScript.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

// The shot is written first but is due at 2.0, so it ends up at index 4. The two actions at time 1
// keep their written order, key before type.
TEST(ClientScriptTest, ReadsActionsInTimeOrder) {
  std::string error;
  auto script = ClientScript::Parse(R"(# the menu, then a match
2.0 shot out/menu.png
0.5 click 640 300
1 key W down
1 type Ann Lee   # a comment
1.5 click-on Play Now
3 drag 1 2 3 4
4 quit
)",
                                    error);
  ASSERT_TRUE(script) << error;
  const auto& a = script->actions();
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[0].kind, ScriptAction::Kind::Click);
  EXPECT_EQ(a[0].x, 640);
  EXPECT_EQ(a[1].kind, ScriptAction::Kind::Key);
  EXPECT_TRUE(a[1].down);
  // Both the comment and the spaces before it are gone.
  EXPECT_EQ(a[2].text, "Ann Lee");
  EXPECT_EQ(a[3].text, "Play Now");
  EXPECT_EQ(a[4].text, "out/menu.png");
  EXPECT_EQ(a[5].y2, 4);
  EXPECT_EQ(a[6].kind, ScriptAction::Kind::Quit);
}

TEST(ClientScriptTest, BadLinesSayWhereAndWhat) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"click 1 2", "line 1: expected a time"},
      {"\n-1 quit", "line 2: expected a time"},
      {"1", "expected an action"},
      {"1 jump", "unknown action \"jump\""},
      {"1 click 5", "click needs X and Y"},
      {"1 click 5 nan", "click needs X and Y"},
      {"1 key W sideways", "down or up"},
      {"1 key Wumpus down", "unknown key \"Wumpus\""},
      {"1 drag 1 2 3", "drag needs"},
      {"1 shot", "shot needs a file name"},
      {"1 click-on", "click-on needs a name"},
      {"1 quit now", "unexpected text after the quit action"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ClientScript::Parse(c.text, error)) << c.text;
    // A fragment is enough to match, so the rest of a message may change freely.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave: " << error;
  }
}

}  // namespace
}  // namespace arena
