#pragma once
// The colour markup game texts carry: "<color=yellow>3</color> left", named colours or #RRGGBB /
// #RRGGBBAA, nested. Anything that is not a complete tag is shown as it is.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace arena {

struct TextRun {
  std::string text;
  Color color;
};

// Splits `text` into runs of one colour each; text outside any tag takes `base`.
std::vector<TextRun> ParseRichText(std::string_view text, const Color& base);

// The text without its markup.
std::string PlainText(std::string_view text);

}  // namespace arena
