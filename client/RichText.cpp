/*
 * Turns colour markup into runs of text in one pass, with a stack of the colours now open. An
 * opening tag with a known colour pushes, a closing tag pops, and whatever else is found is copied
 * as ordinary characters. PlainText joins the runs of the same parse, so both agree on what counts
 * as a tag.
 */
#include "client/RichText.h"

#include <cctype>
#include <optional>

namespace arena {

namespace {

// Letter case is ignored. An empty result makes the parser show the whole tag as text.
std::optional<Color> NamedColor(std::string_view name) {
  struct Named {
    const char* name;
    Color color;
  };
  static const Named kNames[] = {
      {"white", {1, 1, 1, 1}},
      {"black", {0, 0, 0, 1}},
      {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},
      {"lime", {0, 1, 0, 1}},
      {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 0.92f, 0.016f, 1}},
      {"cyan", {0, 1, 1, 1}},
      {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},
      {"orange", {1, 0.65f, 0, 1}},
      {"grey", {0.5f, 0.5f, 0.5f, 1}},
      {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"purple", {0.5f, 0, 0.5f, 1}},
      {"brown", {0.65f, 0.16f, 0.16f, 1}},
  };
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& n : kNames) {
    if (lower == n.name) return n.color;
  }
  // A '#' followed by six or eight hex digits.
  if (lower.size() != 7 && lower.size() != 9) return std::nullopt;
  if (lower[0] != '#') return std::nullopt;
  float parts[4] = {0, 0, 0, 1};
  // Here i is the place just before a pair of digits. In "#00ff00", i = 2 reads "ff", 15 * 16 + 15
  // = 255, so parts[1] becomes 1. Without a fourth pair alpha stays 1.
  for (std::size_t i = 0; i + 1 < lower.size(); i += 2) {
    int value = 0;
    for (std::size_t j = i + 1; j < i + 3; ++j) {
      char c = lower[j];
      int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                              : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    parts[i / 2] = static_cast<float>(value) / 255.0f;
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, const Color& base) {
  std::vector<TextRun> runs;
  // The base colour at the bottom is never popped, so stack.back() is valid throughout.
  std::vector<Color> stack{base};
  std::string current;
  // Has to run before the stack changes, because the pending text takes the colour on top.
  auto flush = [&] {
    if (current.empty()) return;
    if (!runs.empty() && runs.back().color == stack.back()) {
      runs.back().text += current;
    } else {
      runs.push_back({current, stack.back()});
    }
    current.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        if (tag.rfind("color=", 0) == 0) {
          std::string_view value = tag.substr(6);
          if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
              value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
          }
          if (auto c = NamedColor(value)) {
            flush();
            stack.push_back(*c);
            i = close + 1;
            continue;
          }
        } else if (tag == "/color" && stack.size() > 1) {
          flush();
          stack.pop_back();
          i = close + 1;
          continue;
        }
      }
    }
    // Only this one character is copied, so in "< <color=red>x" the real tag after the stray '<'
    // is still found.
    current += text[i];
    ++i;
  }
  flush();
  return runs;
}

std::string PlainText(std::string_view text) {
  std::string out;
  for (const TextRun& r : ParseRichText(text, Color::White())) out += r.text;
  return out;
}

}  // namespace arena
