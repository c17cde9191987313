/*
 * Holds the default key bindings and reads, checks and writes the control settings as JSON. Load
 * writes and returns the defaults when there is no file, and otherwise passes the text to
 * FromJson. FromJson lays the file's fields over Defaults, gathers problems as text, and runs
 * Validate once the shapes are right. One problem is enough to refuse the whole file, and the
 * error string then joins those found.
 */
#include "client/ControlSettings.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace arena {

namespace {

using nlohmann::json;

// Reads a key list: one name or an array of names.
bool ReadKeys(const json& value, const std::string& where, std::vector<KeyName>& out,
              std::vector<std::string>& problems) {
  // An error part way leaves the earlier keys in out; FromJson returns no settings once problems
  // has an entry, so they go no further. An empty list is valid and means no keys.
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
    return true;
  }
  if (!value.is_array()) {
    problems.push_back(where + ": expected a key name or a list of key names");
    return false;
  }
  for (const json& k : value) {
    if (!k.is_string()) {
      problems.push_back(where + ": every key must be a name in quotes");
      return false;
    }
    out.push_back(k.get<std::string>());
  }
  return true;
}

// A missing field leaves out as it is, which keeps the defaults FromJson put there. A list that is
// present replaces them whole, so [] empties it.
bool ReadNames(const json& root, const char* field, std::vector<std::string>& out,
               std::vector<std::string>& problems) {
  if (!root.contains(field)) return true;
  const json& list = root[field];
  if (!list.is_array()) {
    problems.push_back(std::string(field) + ": expected a list of names");
    return false;
  }
  out.clear();
  for (const json& n : list) {
    if (!n.is_string()) {
      problems.push_back(std::string(field) + ": every entry must be a name in quotes");
      return false;
    }
    out.push_back(n.get<std::string>());
  }
  return true;
}

}  // namespace

// SDL's own name table decides: a name it does not list maps to SDL_SCANCODE_UNKNOWN.
bool IsKnownKey(const KeyName& key) {
  return !key.empty() && SDL_GetScancodeFromName(key.c_str()) != SDL_SCANCODE_UNKNOWN;
}

ControlSettings ControlSettings::Defaults() {
  ControlSettings s;
  // Each axis lists its negative keys first: A pulls Horizontal to -1, D to 1.
  s.axes = {{"Horizontal", {"A", "Left"}, {"D", "Right"}},
            {"Vertical", {"S", "Down"}, {"W", "Up"}}};
  s.buttons = {{"Jump", {"Space"}}, {"Attack", {"J"}}, {"UltiBot4", {"K"}}, {"Skill1", {"1"}},
               {"Skill2", {"2"}},   {"Ulti", {"3"}},   {"Red", {"R"}},      {"Blue", {"B"}}};
  // The order matters on screen: ControlMapper fills its slots from this list, three to a row, so
  // with no widgets in the way Jump starts the bottom row and Skill1 the next. Red and Blue are
  // placed apart.
  s.screenButtons = {"Jump", "Attack", "UltiBot4", "Skill1", "Skill2", "Ulti", "Red", "Blue"};
  s.controlScenes = {"SampleScene", "Train"};
  return s;
}

// Goes on after a problem so that one run reports them together; an empty result means none was
// found.
std::vector<std::string> ControlSettings::Validate() const {
  std::vector<std::string> problems;
  std::map<std::string, std::string> owner;  // key -> what it is bound to
  auto claim = [&](const KeyName& key, const std::string& what) {
    if (!IsKnownKey(key)) {
      problems.push_back(what + ": unknown key \"" + key + "\"");
      return;
    }
    // emplace keeps the first owner and returns it, so the message can name both: Space given to
    // Jump and Attack is reported as bound to both button Jump and button Attack.
    auto [it, fresh] = owner.emplace(key, what);
    if (!fresh) {
      problems.push_back("key \"" + key + "\" is bound to both " + it->second + " and " + what);
    }
  };
  // Axes and buttons share this count, so a button named like an axis is reported as well. Testing
  // for exactly 2 reports a name once even if it is listed three times.
  std::map<std::string, int> names;
  for (const AxisBinding& a : axes) {
    if (a.axis.empty()) problems.push_back("axes: an axis has no name");
    if (++names[a.axis] == 2) problems.push_back("axis \"" + a.axis + "\" is listed twice");
    for (const KeyName& k : a.negative) claim(k, "axis " + a.axis + " negative");
    for (const KeyName& k : a.positive) claim(k, "axis " + a.axis + " positive");
  }
  for (const ButtonBinding& b : buttons) {
    if (b.button.empty()) problems.push_back("buttons: a button has no name");
    if (++names[b.button] == 2) problems.push_back("button \"" + b.button + "\" is listed twice");
    for (const KeyName& k : b.keys) claim(k, "button " + b.button);
  }
  for (const std::string& s : screenButtons) {
    if (s.empty()) problems.push_back("screenButtons: an entry has no name");
  }
  claim(frameTimeKey, "frameTimeKey");
  claim(screenshotKey, "screenshotKey");
  // NaN is not <= 0, so isfinite is needed to turn it away along with infinity.
  if (!std::isfinite(lookSensitivity) || lookSensitivity <= 0) {
    problems.push_back("lookSensitivity: must be a number above 0");
  }
  return problems;
}

std::string ControlSettings::ToJson() const {
  json root;
  // Created as an object so that having no axes gives {} and not null, which FromJson would
  // refuse.
  json jaxes = json::object();
  for (const AxisBinding& a : axes)
    jaxes[a.axis] = {{"negative", a.negative}, {"positive", a.positive}};
  json jbuttons = json::object();
  for (const ButtonBinding& b : buttons) jbuttons[b.button] = b.keys;
  root["axes"] = jaxes;
  root["buttons"] = jbuttons;
  root["screenButtons"] = screenButtons;
  root["controlScenes"] = controlScenes;
  root["frameTimeKey"] = frameTimeKey;
  root["screenshotKey"] = screenshotKey;
  root["lookSensitivity"] = lookSensitivity;
  return root.dump(2) + "\n";
}

std::optional<ControlSettings> ControlSettings::FromJson(const std::string& text,
                                                         std::string& error) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "not valid JSON";
    return std::nullopt;
  }
  if (!root.is_object()) {
    error = "expected a JSON object with \"axes\" and \"buttons\"";
    return std::nullopt;
  }
  static const char* const kFields[] = {"axes",           "buttons",      "screenButtons",
                                        "controlScenes",  "frameTimeKey", "screenshotKey",
                                        "lookSensitivity"};
  ControlSettings s = Defaults();
  std::vector<std::string> problems;
  // A misspelt name would otherwise leave its default in force unnoticed.
  for (const auto& [field, value] : root.items()) {
    bool known = false;
    for (const char* f : kFields) known = known || field == f;
    if (!known) problems.push_back("unknown setting \"" + field + "\"");
  }
  if (root.contains("axes")) {
    // Axes in the file replace the default ones whole: with Vertical alone, Horizontal has no keys
    // and ControlMapper feeds it from the stick only.
    s.axes.clear();
    if (!root["axes"].is_object()) {
      problems.push_back("axes: expected an object of axis name to {\"negative\", \"positive\"}");
    } else {
      for (const auto& [name, value] : root["axes"].items()) {
        AxisBinding a{name, {}, {}};
        if (!value.is_object() || !value.contains("negative") || !value.contains("positive")) {
          problems.push_back("axis " + name +
                             ": expected {\"negative\": keys, \"positive\": keys}");
          continue;
        }
        ReadKeys(value["negative"], "axis " + name + " negative", a.negative, problems);
        ReadKeys(value["positive"], "axis " + name + " positive", a.positive, problems);
        s.axes.push_back(std::move(a));
      }
    }
  }
  if (root.contains("buttons")) {
    s.buttons.clear();
    if (!root["buttons"].is_object()) {
      problems.push_back("buttons: expected an object of button name to keys");
    } else {
      for (const auto& [name, value] : root["buttons"].items()) {
        ButtonBinding b{name, {}};
        ReadKeys(value, "button " + name, b.keys, problems);
        s.buttons.push_back(std::move(b));
      }
    }
  }
  ReadNames(root, "screenButtons", s.screenButtons, problems);
  ReadNames(root, "controlScenes", s.controlScenes, problems);
  for (const char* field : {"frameTimeKey", "screenshotKey"}) {
    if (!root.contains(field)) continue;
    if (!root[field].is_string()) {
      problems.push_back(std::string(field) + ": expected a key name");
    } else {
      (std::string(field) == "frameTimeKey" ? s.frameTimeKey : s.screenshotKey) =
          root[field].get<std::string>();
    }
  }
  if (root.contains("lookSensitivity")) {
    if (!root["lookSensitivity"].is_number()) {
      problems.push_back("lookSensitivity: expected a number");
    } else {
      s.lookSensitivity = root["lookSensitivity"].get<float>();
    }
  }
  // Validate waits until the fields were read without error, since half-read bindings could add
  // misleading messages.
  if (problems.empty()) problems = s.Validate();
  if (!problems.empty()) {
    std::ostringstream out;
    for (std::size_t i = 0; i < problems.size(); ++i) out << (i ? "; " : "") << problems[i];
    error = out.str();
    return std::nullopt;
  }
  return s;
}

std::optional<ControlSettings> ControlSettings::Load(const std::string& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    ControlSettings s = Defaults();
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path);
    // A file that cannot be written is not an error: the defaults are returned either way.
    if (out) out << s.ToJson();
    return s;
  }
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  auto s = FromJson(text.str(), why);
  // A file with problems is left as it is on disk; the path goes in front of the reason.
  if (!s) error = path + ": " + why;
  return s;
}

}  // namespace arena
