#pragma once
// The desktop client: one window with an OpenGL 3.3 context showing one engine's current scene.
// Each frame it reads the window's events into the controls, advances the engine by the time
// given, and draws the 3D view, the screen elements, the on-screen controls and the toasts.
// Nothing in the game knows it exists: it only reads scenes and feeds the engine's input.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ControlMapper.h"
#include "client/ControlSettings.h"
#include "client/UiPainter.h"
#include "engine/Object.h"

namespace arena {

class Engine;
class Selectable;
class InputField;
class Dropdown;

struct ClientOptions {
  int width = 1280, height = 720;
  std::string title = "Arena";
  ControlSettings controls = ControlSettings::Defaults();
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  bool sound = true;
  bool showFrameTime = false;
  // Where the screenshot key saves its pictures.
  std::string screenshotDir = ".";
};

class Client {
 public:
  // Opens the window; null with `error` set when there is no display or no OpenGL 3.3.
  static std::unique_ptr<Client> Open(Engine& engine, ClientOptions options, std::string& error);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // One frame advancing the engine by `dt` seconds. False once the player closed the window.
  bool Frame(float dt);
  // Frames until the window closes: with wall-clock time paced to the engine's target frame
  // rate, or, with `fixedStep`, with steps of one target frame each that never run ahead of the
  // wall clock (for scripted runs). `beforeFrame` runs before each frame with that frame's step in
  // seconds (servers in process, scripts, other players' engines); returning false ends the run.
  void Run(bool fixedStep = false, const std::function<bool(float dt)>& beforeFrame = {});

  // --- what a player's keys, mouse and fingers do, for scripted play and tests. Events are
  // queued on the window and take effect in the next Frame.
  void PostKey(const KeyName& key, bool down);
  enum class PointerAction { Down, Move, Up };
  // Left mouse button (or `right`) at window pixel (x, y).
  void PostMouse(PointerAction action, float x, float y, bool right = false);
  void PostText(const std::string& text);
  void PostQuit();

  // Draws the current state again (no engine frame) and keeps its pixels; writes a PNG when
  // `path` is not empty. False with `error` set when the file cannot be written.
  bool Capture(const std::string& path, std::string& error);
  // A pixel of the last capture (red, green, blue); black outside the window.
  std::array<std::uint8_t, 3> PixelAt(int x, int y) const;

  // What the last drawn frame showed, and where.
  const std::vector<DrawnItem>& drawn() const { return drawn_; }
  // Finds a drawn item by kind and object (or control) name; null when none was drawn.
  const DrawnItem* FindDrawn(const std::string& kind, const std::string& name) const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Milliseconds of work (events, engine frame, drawing) of the recent frames, oldest first.
  const std::deque<float>& frameTimes() const { return frameTimes_; }
  ControlMapper& controls() { return controls_; }
  int soundsPlayed() const;

 private:
  Client(Engine& engine, ClientOptions options);
  bool Init(std::string& error);
  void HandleEvents();
  void PointerPressed(int id, float x, float y);
  void PointerReleased(int id, float x, float y);
  void Draw();
  void Relayout();

  struct Window;
  Engine& engine_;
  ClientOptions options_;
  std::unique_ptr<Window> window_;
  ControlMapper controls_;
  int width_ = 0, height_ = 0;
  bool quit_ = false;
  std::vector<UiElement> layout_;
  std::vector<DrawnItem> drawn_;
  Ref<Selectable> pressed_;
  int pressedPointer_ = 0;
  Ref<InputField> typing_;
  Ref<Dropdown> openDropdown_;
  std::deque<float> frameTimes_;
  std::vector<std::uint8_t> pixels_;
  int pixelsWidth_ = 0, pixelsHeight_ = 0;
  float hoverX_ = -1, hoverY_ = -1;
  int screenshots_ = 0;
};

}  // namespace arena
