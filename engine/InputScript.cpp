/*
 * Keeps a list of timed input actions and replays it into an Input. The builder calls, the
 * constructor and Parse put their actions in through Add, which keeps the waiting part of the list
 * in time order. Feed then walks the list with next_, so an action is applied once, and the caller
 * passes a growing script time.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/Input.h"

namespace arena {

InputScript::InputScript(std::vector<InputAction> actions) {
  for (InputAction& a : actions) Add(std::move(a));
}

InputScript& InputScript::Add(InputAction action) {
  // The search starts at next_, so an action added with a time already past still lands among the
  // waiting ones and goes out at the next Feed. An equal time goes after those present: with 0.1
  // and 0.5 waiting, a new 0.5 becomes the third.
  auto at =
      std::upper_bound(actions_.begin() + static_cast<std::ptrdiff_t>(next_), actions_.end(),
                       action.time, [](double t, const InputAction& a) { return t < a.time; });
  actions_.insert(at, std::move(action));
  return *this;
}

InputScript& InputScript::Axis(double time, std::string name, float value) {
  return Add({time, InputAction::Kind::Axis, std::move(name), value});
}
InputScript& InputScript::Press(double time, std::string name) {
  return Add({time, InputAction::Kind::Press, std::move(name), 0});
}
InputScript& InputScript::Release(double time, std::string name) {
  return Add({time, InputAction::Kind::Release, std::move(name), 0});
}
InputScript& InputScript::Tap(double time, std::string name) {
  return Add({time, InputAction::Kind::Tap, std::move(name), 0});
}

void InputScript::Feed(Input& input, double seconds) {
  while (next_ < actions_.size() && actions_[next_].time <= seconds) {
    const InputAction& a = actions_[next_++];
    switch (a.kind) {
      case InputAction::Kind::Axis:
        input.SetAxis(a.name, a.value);
        break;
      case InputAction::Kind::Press:
        input.PressButton(a.name);
        break;
      case InputAction::Kind::Release:
        input.ReleaseButton(a.name);
        break;
      case InputAction::Kind::Tap:
        input.TapButton(a.name);
        break;
    }
  }
}

namespace {
// The whole word must be a number: "1.5x" stops at the x and is refused. from_chars also reads
// "nan" and "inf", so the finite check is needed to keep them out of the time order.
bool ParseNumber(const std::string& word, double& out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}
}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string& error) {
  InputScript script;
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // The comment goes before the line is split, so "tap Jump#x" names Jump. Blank and
    // comment-only lines still count in the reported line number.
    if (std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = "input script line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    double time = 0;
    if (!ParseNumber(w[0], time) || time < 0) return fail("\"" + w[0] + "\" is not a time");
    if (w.size() < 3) return fail("expected TIME ACTION NAME");
    const std::string& kind = w[1];
    if (kind == "axis") {
      double value = 0;
      if (w.size() != 4 || !ParseNumber(w[3], value)) return fail("expected TIME axis NAME VALUE");
      script.Axis(time, w[2], static_cast<float>(value));
    } else if (w.size() != 3) {
      // The word count is checked before the action name, so "0.1 hold Jump Red" is reported as
      // "expected TIME hold NAME", not as an unknown action.
      return fail("expected TIME " + kind + " NAME");
    } else if (kind == "press") {
      script.Press(time, w[2]);
    } else if (kind == "release") {
      script.Release(time, w[2]);
    } else if (kind == "tap") {
      script.Tap(time, w[2]);
    } else {
      return fail("unknown action \"" + kind + "\" (axis, press, release, tap)");
    }
  }
  return script;
}

}  // namespace arena
