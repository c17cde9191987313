#pragma once
// A scripted player for the desktop client: timed mouse, key and text events, screenshots and a
// dump of what was drawn where, for tests and for the README's pictures. Times are seconds of
// game time since the script started.
//
// Text form, one action a line, '#' starts a comment:
//   0.5 click 640 300            left click at a window pixel
//   0.5 click-on Play            left click on the centre of what was drawn for an object or an
//                                on-screen control of that name (screen widgets first)
//   1.0 key W down               a key by name goes down (or up)
//   1.0 type Ann                 typed text (the rest of the line)
//   1.0 drag 600 400 700 400     right-drag from one pixel to another (turns the camera)
//   2.0 shot menu.png            a screenshot
//   2.0 layout menu.json         what the last frame drew, and where
//   3.0 quit

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arena {

class Client;

struct ScriptAction {
  enum class Kind { Click, ClickOn, Key, Type, Drag, Shot, Layout, Quit };
  double time = 0;
  Kind kind = Kind::Click;
  std::string text;      // ClickOn name, Key name, Type text, Shot/Layout path
  float x = 0, y = 0;    // Click, Drag start
  float x2 = 0, y2 = 0;  // Drag end
  bool down = false;     // Key
  int line = 0;
};

class ClientScript {
 public:
  // Null, with `error` naming the line and what is wrong, unless every line is an action.
  static std::optional<ClientScript> Parse(std::string_view text, std::string& error);

  // Runs every action due by `seconds` that has not run yet. False, with `error` set, when an
  // action cannot be done (nothing drawn under a name, a file that cannot be written).
  bool Run(Client& client, double seconds, std::string& error);
  bool finished() const { return next_ >= actions_.size(); }
  bool quitRequested() const { return quit_; }
  const std::vector<ScriptAction>& actions() const { return actions_; }

 private:
  std::vector<ScriptAction> actions_;  // in time order
  std::size_t next_ = 0;
  bool quit_ = false;
};

// The drawn items of the client's last frame as JSON: [{kind, name, x, y, w, h, text, color}].
std::string DrawnToJson(const Client& client);

}  // namespace arena
