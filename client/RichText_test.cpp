/*
 * Checks which colour each run gets and which odd inputs stay visible as typed. The table goes
 * through PlainText; colours are checked on the runs themselves.
 */
#include "client/RichText.h"

#include <gtest/gtest.h>

namespace arena {
namespace {

TEST(RichTextTest, RunsTakeTheColourOfTheirTag) {
  auto runs =
      ParseRichText("<color=yellow>3</color> players <color=red>Red</color>", Color::White());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "3");
  EXPECT_EQ(runs[0].color, Color(1, 0.92f, 0.016f, 1));
  EXPECT_EQ(runs[1].text, " players ");
  EXPECT_EQ(runs[1].color, Color::White());
  EXPECT_EQ(runs[2].text, "Red");
  EXPECT_EQ(runs[2].color, Color::Red());
}

TEST(RichTextTest, OddMarkupIsShownAsItIs) {
  struct Case {
    const char* in;
    const char* plain;
  };
  // A known colour left unclosed still counts as a tag and is hidden, while an unknown name or a
  // code of the wrong length is shown.
  const Case cases[] = {
      {"<color=#00FF00>go</color>", "go"},
      {"<color=\"red\">x</color>", "x"},
      {"<color=red><color=blue>in</color>out</color>", "inout"},
      {"a < b", "a < b"},
      {"<color=nosuch>x</color>", "<color=nosuch>x</color>"},
      {"</color>", "</color>"},
      {"<color=red>open", "open"},
      {"<b>bold</b>", "<b>bold</b>"},
      {"<color=#12>x", "<color=#12>x"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainText(c.in), c.plain) << c.in;
  auto nested = ParseRichText("<color=red><color=blue>in</color>out</color>", Color::White());
  // No text stands between the two opening tags, so no empty red run comes first.
  ASSERT_EQ(nested.size(), 2u);
  EXPECT_EQ(nested[0].color, Color::Blue());
  EXPECT_EQ(nested[1].color, Color::Red());
}

}  // namespace
}  // namespace arena
