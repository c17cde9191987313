/*
 * Turns a text script into a list of actions in time order and plays them into a client. Parse
 * checks the whole text first and stops at the first bad line, so a script with a mistake never
 * starts. Run is meant to be called repeatedly with a growing time, and next_ marks how far it has
 * got. Mouse, key and text actions are only queued for the client's next Frame, while screenshots
 * and layout dumps happen at once, so a shot due together with a click shows the state before that
 * click.
 */
#include "client/ClientScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "client/Client.h"

namespace arena {

namespace {

// Rejects infinities and NaN as well as text that is not a number, so no such value reaches a
// pixel position.
bool ReadNumber(std::istringstream& in, float& out) {
  return static_cast<bool>(in >> out) && std::isfinite(out);
}

// Takes what is left of the line and trims its ends but keeps inner spaces, so names such as "Play
// Now" stay whole. The carriage return is trimmed for files with Windows line ends.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  std::size_t end = rest.find_last_not_of(" \t\r");
  return rest.substr(start, end - start + 1);
}

}  // namespace

std::optional<ClientScript> ClientScript::Parse(std::string_view text, std::string& error) {
  ClientScript script;
  std::istringstream lines{std::string(text)};
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    // Blank and comment lines are counted too, so errors give the line number an editor shows.
    ++number;
    // The comment is cut before anything is read, so a name, text or path cannot contain '#'.
    // Without one, find gives npos and the whole line is kept.
    std::string line = raw.substr(0, raw.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream in(line);
    ScriptAction a;
    a.line = number;
    std::string verb;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    if (!(in >> a.time) || !std::isfinite(a.time) || a.time < 0) {
      return fail("expected a time in seconds, then an action");
    }
    if (!(in >> verb)) return fail("expected an action after the time");
    if (verb == "click") {
      a.kind = ScriptAction::Kind::Click;
      if (!ReadNumber(in, a.x) || !ReadNumber(in, a.y)) return fail("click needs X and Y pixels");
    } else if (verb == "click-on") {
      a.kind = ScriptAction::Kind::ClickOn;
      a.text = Rest(in);
      if (a.text.empty()) return fail("click-on needs a name");
    } else if (verb == "key") {
      a.kind = ScriptAction::Kind::Key;
      std::string state;
      if (!(in >> a.text >> state) || (state != "down" && state != "up")) {
        return fail("key needs a key name and down or up");
      }
      // Checked while parsing, so a misspelt key fails before the script has played anything.
      if (!IsKnownKey(a.text)) return fail("unknown key \"" + a.text + "\"");
      a.down = state == "down";
    } else if (verb == "type") {
      a.kind = ScriptAction::Kind::Type;
      a.text = Rest(in);
    } else if (verb == "drag") {
      a.kind = ScriptAction::Kind::Drag;
      if (!ReadNumber(in, a.x) || !ReadNumber(in, a.y) || !ReadNumber(in, a.x2) ||
          !ReadNumber(in, a.y2)) {
        return fail("drag needs X1 Y1 X2 Y2 pixels");
      }
    } else if (verb == "shot" || verb == "layout") {
      a.kind = verb == "shot" ? ScriptAction::Kind::Shot : ScriptAction::Kind::Layout;
      a.text = Rest(in);
      if (a.text.empty()) return fail(verb + " needs a file name");
    } else if (verb == "quit") {
      a.kind = ScriptAction::Kind::Quit;
    } else {
      return fail("unknown action \"" + verb + "\"");
    }
    // These four kinds have already taken the rest of the line as their text. For the others,
    // leftovers are a mistake: "1 quit now" is refused.
    if (a.kind != ScriptAction::Kind::Type && a.kind != ScriptAction::Kind::ClickOn &&
        a.kind != ScriptAction::Kind::Shot && a.kind != ScriptAction::Kind::Layout &&
        !Rest(in).empty()) {
      return fail("unexpected text after the " + verb + " action");
    }
    script.actions_.push_back(std::move(a));
  }
  // The sort is stable, so actions with equal times run in the order they were written.
  std::stable_sort(script.actions_.begin(), script.actions_.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.time < b.time; });
  return script;
}

bool ClientScript::Run(Client& client, double seconds, std::string& error) {
  using P = Client::PointerAction;
  while (next_ < actions_.size() && actions_[next_].time <= seconds) {
    // The cursor moves on before the action runs, so one that fails is not tried again by a later
    // call.
    const ScriptAction& a = actions_[next_++];
    auto fail = [&](const std::string& why) {
      error = "script line " + std::to_string(a.line) + ": " + why;
      return false;
    };
    switch (a.kind) {
      case ScriptAction::Kind::Click:
        // The move comes first so that the hover position matches the click.
        client.PostMouse(P::Move, a.x, a.y);
        client.PostMouse(P::Down, a.x, a.y);
        client.PostMouse(P::Up, a.x, a.y);
        break;
      case ScriptAction::Kind::ClickOn: {
        const DrawnItem* target = nullptr;
        for (const DrawnItem& d : client.drawn()) {
          // Things placed in the 3D world are left out, as are items with no width, since a click
          // needs a screen rectangle to aim at.
          bool widget = d.kind != "object" && d.kind != "world-label" && d.kind != "world-bar";
          if (d.name == a.text && widget && d.rect.w > 0) {
            target = &d;
            if (d.kind != "control") break;  // a screen widget wins over an on-screen control
          }
        }
        if (target == nullptr) return fail("nothing named \"" + a.text + "\" is on screen");
        float x = target->rect.centerX(), y = target->rect.centerY();
        client.PostMouse(P::Move, x, y);
        client.PostMouse(P::Down, x, y);
        client.PostMouse(P::Up, x, y);
        break;
      }
      case ScriptAction::Kind::Key:
        client.PostKey(a.text, a.down);
        break;
      case ScriptAction::Kind::Type:
        client.PostText(a.text);
        break;
      case ScriptAction::Kind::Drag:
        client.PostMouse(P::Move, a.x, a.y);
        // Pressing the right button starts the camera turning at the first point, and the move to
        // the second point supplies the turn.
        client.PostMouse(P::Down, a.x, a.y, true);
        client.PostMouse(P::Move, a.x2, a.y2);
        client.PostMouse(P::Up, a.x2, a.y2, true);
        break;
      case ScriptAction::Kind::Shot:
        // `why` refers to `error` itself here. That works because the new message is fully built
        // before it is assigned.
        if (!client.Capture(a.text, error)) return fail(error);
        break;
      case ScriptAction::Kind::Layout: {
        std::ofstream out(a.text);
        // Writes what the last draw recorded, without drawing again. A file that could not be
        // opened shows up as a failed write.
        if (!(out << DrawnToJson(client))) return fail("cannot write " + a.text);
        break;
      }
      case ScriptAction::Kind::Quit:
        quit_ = true;
        client.PostQuit();
        // Returns at once, so actions after the quit stay unrun and finished() can still be false.
        return true;
    }
  }
  return true;
}

std::string DrawnToJson(const Client& client) {
  // Starts as an array so that an empty frame is written as [] and not as null.
  nlohmann::json items = nlohmann::json::array();
  for (const DrawnItem& d : client.drawn()) {
    items.push_back({{"kind", d.kind},
                     {"name", d.name},
                     {"x", d.rect.x},
                     {"y", d.rect.y},
                     {"w", d.rect.w},
                     {"h", d.rect.h},
                     {"text", d.text},
                     {"color", {d.color.r, d.color.g, d.color.b, d.color.a}}});
  }
  // A scene text need not be valid UTF-8; the dump replaces what is not rather than failing.
  return items.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace arena
