/*
 * Opens the window and runs the frame loop: SDL events become control and widget input, the engine
 * advances one step, and the result is drawn. HandleEvents routes the queue to controls_ or to the
 * widgets in layout_, Frame then applies controls_ to the engine's input before stepping it, and
 * Draw paints last. Relayout rebuilds layout_ before events are read and again before drawing, so
 * hit tests and painting use the scene as it stands. The Post methods push onto the same SDL
 * queue, so scripted input takes the player's path. Open has to succeed first, because the rest
 * relies on window_ being filled.
 */
#include "client/Client.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "client/SceneRenderer.h"
#include "client/Sounds.h"
#include "engine/Button.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/Toggle.h"

namespace arena {

namespace {

// Pointer ids: the mouse's left and right buttons, then fingers by SDL's finger id.
constexpr int kMouseLeft = -1, kMouseRight = -2;
// The frame-time overlay averages over this many frames, which is two seconds at 60 fps.
constexpr std::size_t kFrameTimesKept = 120;

// Keeping the low 30 bits makes the result zero or positive, so a finger can never be taken for
// one of the negative mouse ids.
int FingerId(SDL_FingerID finger) {
  return static_cast<int>(finger & 0x3FFFFFFF);
}

// Drops the last UTF-8 character.
std::string WithoutLastCharacter(std::string text) {
  // Bytes of the form 10xxxxxx continue a character, so popping goes on until a byte of another
  // form has gone. For "aé" (61 C3 A9), A9 is a continuation and C3 is not, which leaves "a".
  // Empty text stays empty.
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
  return text;
}

}  // namespace

// Owns what Init creates. The handles and flags start empty and are filled one by one, so the
// destructor can undo an Init that stopped halfway.
struct Client::Window {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* imgui = nullptr;
  ImFont* font = nullptr;
  bool imguiGl = false;
  bool sdl = false;
  std::unique_ptr<SceneRenderer> renderer = std::make_unique<SceneRenderer>();
  std::unique_ptr<Sounds> sounds = std::make_unique<Sounds>();

  // The order is the reverse of creation. The ImGui OpenGL backend goes first because it needs
  // both the ImGui context and the GL context.
  ~Window() {
    if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
    if (imgui != nullptr) ImGui::DestroyContext(imgui);
    // GL objects go while their context is still current.
    renderer.reset();
    // Reset by hand because members are destroyed after this body, which would be after SDL_Quit.
    sounds.reset();
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }
};

// controls_ reads options_, not the moved-from parameter. This relies on options_ being declared
// before controls_ in the class.
Client::Client(Engine& engine, ClientOptions options)
    : engine_(engine), options_(std::move(options)), controls_(options_.controls) {}

// Defaulted here, where Window is a complete type, as destroying the unique_ptr to it requires.
Client::~Client() = default;

// The constructor is private, so make_unique cannot be used. When Init fails, the client is
// destroyed on return and ~Window releases whatever had been created.
std::unique_ptr<Client> Client::Open(Engine& engine, ClientOptions options, std::string& error) {
  std::unique_ptr<Client> client(new Client(engine, std::move(options)));
  if (!client->Init(error)) return nullptr;
  return client;
}

bool Client::Init(std::string& error) {
  // Stored in window_ before the first step that can fail, so an early return still leaves its
  // cleanup to ~Window.
  window_ = std::make_unique<Window>();
  Window& w = *window_;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("no display to open a window on: ") + SDL_GetError();
    return false;
  }
  w.sdl = true;
  // SDL reads these attributes when it creates the window and context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  w.window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, options_.width, options_.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (w.window == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  w.gl = SDL_GL_CreateContext(w.window);
  if (w.gl == nullptr) {
    error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_SetSwapInterval(0);  // the client paces itself to the scene's frame rate
  // Creating the context also made it current, which the renderer's GL work needs.
  if (!w.renderer->Init(error)) return false;

  w.imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep ImGui from writing its settings and log files into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Tested first because ImGui asserts on a font file it cannot open. A missing font is not an
  // error here: w.font stays null and the built-in font is taken below.
  if (std::filesystem::exists(options_.fontPath)) {
    w.font = io.Fonts->AddFontFromFileTTF(options_.fontPath.c_str(), 32.0f);
  }
  if (w.font == nullptr) {
    engine_.log().Info("client: font " + options_.fontPath + " not found; using the built-in one");
    w.font = io.Fonts->AddFontDefault();
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330")) {
    error = "the user-interface renderer needs OpenGL 3.3";
    return false;
  }
  w.imguiGl = true;
  // Sound is optional: a failure is logged and Init still succeeds. When the audio subsystem
  // itself fails, `why` is still empty and SDL's own message is logged instead.
  if (options_.sound) {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !w.sounds->Open(why)) {
      engine_.log().Info("client: no sound (" + (why.empty() ? std::string(SDL_GetError()) : why) +
                         ")");
    }
  }
  // Layout and drawing work in drawable pixels, so the real size is read back instead of trusting
  // the size asked for in options_.
  SDL_GL_GetDrawableSize(w.window, &width_, &height_);
  controls_.Layout(static_cast<float>(width_), static_cast<float>(height_));
  return true;
}

int Client::soundsPlayed() const {
  return window_->sounds->played();
}

// Text is measured with the loaded font, so Init must have set it before the first call.
void Client::Relayout() {
  UiPainter painter(window_->font);
  layout_ = LayoutScreen(
      engine_, static_cast<float>(width_), static_cast<float>(height_),
      [&](const std::string& text, float size) { return painter.Measure(text, size); });
  // A scene that shows its own button for an input (a skill button with its cooldown) replaces
  // the client's.
  std::set<std::string> sceneButtons;
  std::vector<ScreenRect> widgets;
  // Names come from elements of kind Button, while rectangles come from each element that has a
  // widget, whatever its kind.
  for (const UiElement& e : layout_) {
    if (e.kind == WidgetKind::Button) sceneButtons.insert(e.object->name());
    if (e.widget != nullptr) widgets.push_back(e.rect);
  }
  controls_.SetSceneButtons(sceneButtons, widgets);
}

// A press is offered in turn to the on-screen controls, an open dropdown list and the topmost
// screen element. If none is there, it starts turning the camera.
void Client::PointerPressed(int id, float x, float y) {
  if (controls_.PointerDown(id, x, y)) {
    window_->sounds->Play(SoundKind::Click, 0.5f);
    return;
  }
  // The list closes on this press wherever it lands. A press on row i selects option i and ends
  // here; one outside the rows goes on to the ordinary hit test below.
  if (Dropdown* open = openDropdown_.get()) {
    openDropdown_.Reset();
    for (const UiElement& e : layout_) {
      if (e.widget != open) continue;
      std::vector<ScreenRect> rows = UiPainter::DropdownRows(e, open->options.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Contains(x, y)) {
          open->Select(static_cast<int>(i));
          return;
        }
      }
    }
  }
  const UiElement* hit = HitTest(layout_, x, y);
  // Pressing empty space also ends typing, so the keys go back to the controls.
  if (hit == nullptr) {
    typing_.Reset();
    SDL_StopTextInput();
    controls_.StartLook(id, x, y);
    return;
  }
  // A press lands on the topmost element; a panel or a widget that takes no input swallows it.
  if (hit->widget != nullptr && hit->widget->IsInteractable()) {
    // Nothing is clicked yet: PointerReleased decides that. The pointer id is kept so that another
    // finger lifting does not complete this press.
    pressed_ = hit->widget;
    pressedPointer_ = id;
  }
}

// A click needs the same pointer to press and release on the same widget, which must still be
// interactable at the release.
void Client::PointerReleased(int id, float x, float y) {
  // Told about each release before the widget checks, since this pointer may have been holding a
  // control or turning the camera.
  controls_.PointerUp(id);
  Selectable* widget = pressed_.get();
  if (widget == nullptr || id != pressedPointer_) return;
  // Cleared before the hit test, so sliding off a widget and letting go cancels the press.
  pressed_.Reset();
  const UiElement* hit = HitTest(layout_, x, y);
  if (hit == nullptr || hit->widget != widget || !widget->IsInteractable()) return;
  // Buttons and toggles act at once. A dropdown or an input field only becomes the open or typing
  // one, which later events and Draw consult.
  if (auto* b = dynamic_cast<Button*>(widget)) {
    b->Click();
  } else if (auto* t = dynamic_cast<Toggle*>(widget)) {
    t->Click();
  } else if (auto* d = dynamic_cast<Dropdown*>(widget)) {
    openDropdown_ = d;
  } else if (auto* f = dynamic_cast<InputField*>(widget)) {
    typing_ = f;
    SDL_StartTextInput();
  }
}

// The layout is refreshed before the queue is read, because the scene may have changed since the
// last draw.
void Client::HandleEvents() {
  Relayout();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Size, controls and layout are updated together, so later events in this same queue are
          // tested against the new positions.
          SDL_GL_GetDrawableSize(window_->window, &width_, &height_);
          controls_.Layout(static_cast<float>(width_), static_cast<float>(height_));
          Relayout();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Releases may go to another window once the focus is lost, which would leave keys and
          // pointers held down here.
          controls_.ReleaseAll();
        }
        break;
      case SDL_KEYDOWN: {
        // Auto-repeat matters only while typing, where a held Backspace keeps deleting. Otherwise
        // a held key counts as one press.
        if (e.key.repeat != 0 && !typing_) break;
        std::string key = SDL_GetScancodeName(e.key.keysym.scancode);
        // While a field is being typed in, key presses stop here, so typing a "w" does not also
        // move the player. The characters themselves arrive as SDL_TEXTINPUT.
        if (InputField* field = typing_.get()) {
          if (e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE && field->IsInteractable()) {
            field->SetText(WithoutLastCharacter(field->text()));
          } else if (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                     e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
            typing_.Reset();
            SDL_StopTextInput();
          }
          break;
        }
        if (key == options_.controls.frameTimeKey) {
          options_.showFrameTime = !options_.showFrameTime;
        } else if (key == options_.controls.screenshotKey) {
          // The counter goes up before use, so the first picture of a run is arena-1.png.
          std::string path =
              options_.screenshotDir + "/arena-" + std::to_string(++screenshots_) + ".png";
          std::string error;
          if (Capture(path, error)) {
            engine_.log().Info("client: screenshot " + path);
          } else {
            engine_.log().Info("client: " + error);
          }
        } else {
          controls_.KeyDown(key);
        }
        break;
      }
      case SDL_KEYUP:
        // Passed on even while typing, so a key that was held when typing began is still released.
        controls_.KeyUp(SDL_GetScancodeName(e.key.keysym.scancode));
        break;
      case SDL_TEXTINPUT:
        if (InputField* field = typing_.get()) field->Type(e.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events. The finger cases below handle those, so taking
        // them here would count each touch twice.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT) {
          PointerPressed(kMouseLeft, static_cast<float>(e.button.x),
                         static_cast<float>(e.button.y));
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          // The right button goes straight to camera turning, without a hit test, so it works over
          // widgets too.
          controls_.StartLook(kMouseRight, static_cast<float>(e.button.x),
                              static_cast<float>(e.button.y));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT) {
          PointerReleased(kMouseLeft, static_cast<float>(e.button.x),
                          static_cast<float>(e.button.y));
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          controls_.PointerUp(kMouseRight);
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        hoverX_ = static_cast<float>(e.motion.x);
        hoverY_ = static_cast<float>(e.motion.y);
        // One mouse motion may belong to either button, so both pointer ids are told.
        controls_.PointerMove(kMouseLeft, hoverX_, hoverY_);
        controls_.PointerMove(kMouseRight, hoverX_, hoverY_);
        break;
      case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window: 0.5 across a width of 1280 is
        // pixel 640.
        PointerPressed(FingerId(e.tfinger.fingerId), e.tfinger.x * static_cast<float>(width_),
                       e.tfinger.y * static_cast<float>(height_));
        break;
      case SDL_FINGERMOTION:
        controls_.PointerMove(FingerId(e.tfinger.fingerId),
                              e.tfinger.x * static_cast<float>(width_),
                              e.tfinger.y * static_cast<float>(height_));
        break;
      case SDL_FINGERUP:
        PointerReleased(FingerId(e.tfinger.fingerId), e.tfinger.x * static_cast<float>(width_),
                        e.tfinger.y * static_cast<float>(height_));
        break;
      default:
        break;
    }
  }
}

// A quit event does not cut the frame short: the engine still steps and draws once more, and then
// false is returned.
bool Client::Frame(float dt) {
  auto start = std::chrono::steady_clock::now();
  HandleEvents();
  const auto& scenes = options_.controls.controlScenes;
  bool controlled =
      std::find(scenes.begin(), scenes.end(), engine_.activeSceneName()) != scenes.end();
  if (controlled != controls_.controlsShown()) {
    // Let go before the controls are hidden, so an input held in the old scene does not stay down
    // in one without controls.
    if (!controlled) controls_.ReleaseAll();
    controls_.SetControlsShown(controlled);
  }
  // Widgets pressed above may have played their sounds and asked for a scene that replaces them
  // at the end of the engine frame, so their sounds are taken now as well as after the frame.
  window_->sounds->Poll(engine_);
  // Applied before the engine steps, so this frame's input acts in this frame.
  controls_.Apply(engine_.input());
  engine_.Frame(dt);
  window_->sounds->Poll(engine_);
  Draw();
  SDL_GL_SwapWindow(window_->window);
  // Taken after the swap but before the sleep in Run, so pacing does not count as work.
  float ms =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
  frameTimes_.push_back(ms);
  if (frameTimes_.size() > kFrameTimesKept) frameTimes_.pop_front();
  return !quit_;
}

void Client::Run(bool fixedStep, const std::function<bool(float dt)>& beforeFrame) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  const auto started = last;
  double gameTime = 0;
  while (!quit_) {
    auto now = Clock::now();
    // A target of zero or less counts as 1, which keeps both divisions by fps below valid.
    int fps = std::max(engine_.targetFrameRate(), 1);
    // A stall (a dragged window, a debugger) is not played back as one huge step.
    float dt = fixedStep ? 1.0f / static_cast<float>(fps)
                         : std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
    last = now;
    if (beforeFrame && !beforeFrame(dt)) break;
    if (!Frame(dt)) break;
    gameTime += dt;
    // At 50 fps, 100 fixed steps make 2 s of game time, so the next waits until 2 s after the
    // start; after a slow frame `due` may have passed and the following steps catch up. In
    // wall-clock mode `due` counts from this pass's start, so lost time is not made up.
    auto due = fixedStep
                   // Fixed steps never run ahead of the wall clock: the room server, the service
                   // host and the network still move on real time, so a script's "2 s in" must
                   // give them at least 2 s however fast the frames draw.
                   ? started + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(gameTime))
                   : now + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(1.0 / fps));
    std::this_thread::sleep_until(due);
  }
}

// Paints from back to front: the scene, world labels, widgets, controls, an open dropdown list,
// then toasts. The result stays in the back buffer, and the caller swaps it.
void Client::Draw() {
  Window& w = *window_;
  Relayout();
  w.renderer->Draw(engine_, width_, height_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
  // ImGui requires a positive time step. It only draws here, and the caret below blinks by engine
  // time, so a constant will do.
  io.DeltaTime = 1.0f / 60;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList& list = *ImGui::GetBackgroundDrawList();
  UiPainter painter(w.font);
  float scale = CanvasFit::For(static_cast<float>(width_), static_cast<float>(height_)).scale;
  // Refilled on each draw, so pointers returned earlier by FindDrawn are no longer valid.
  drawn_.clear();
  for (const ProjectedObject& p : w.renderer->drawn()) {
    drawn_.push_back({"object", p.object->name(), {p.x, p.y, 0, 0}, {}, p.color});
  }
  painter.World(list, engine_, *w.renderer, scale, drawn_);
  WidgetFocus focus;
  focus.pressed = pressed_.get();
  if (const UiElement* hover = HitTest(layout_, hoverX_, hoverY_)) focus.hovered = hover->widget;
  focus.typing = typing_.get();
  focus.open = openDropdown_.get();
  // The caret changes every half second: at 0.7 s, 1.4 truncates to 1 and it is off; at 1.2 s, 2.4
  // truncates to 2 and it is on.
  focus.caretOn = static_cast<long>(engine_.time() * 2) % 2 == 0;
  painter.Screen(list, layout_, focus, drawn_);
  painter.Controls(list, controls_, scale, drawn_);
  // Painted after the widgets and controls, so they cannot cover the open list.
  if (focus.open != nullptr) {
    for (const UiElement& e : layout_) {
      if (e.widget == focus.open) painter.DropdownList(list, e);
    }
  }
  painter.Toasts(list, engine_, static_cast<float>(width_), static_cast<float>(height_), scale,
                 drawn_);
  // Frame records its time after drawing, so these figures leave out the frame now being drawn.
  // The empty check avoids dividing by zero on the first one.
  if (options_.showFrameTime && !frameTimes_.empty()) {
    float sum = 0, worst = 0;
    for (float t : frameTimes_) sum += t, worst = std::max(worst, t);
    char line[128];
    std::snprintf(line, sizeof line, "frame %.1f ms (worst %.1f), target %d fps",
                  sum / static_cast<float>(frameTimes_.size()), worst, engine_.targetFrameRate());
    ImDrawList& top = *ImGui::GetForegroundDrawList();
    top.AddRectFilled(ImVec2(6, 6), ImVec2(6 + painter.Measure(line, 18).x + 12, 32),
                      IM_COL32(0, 0, 0, 170), 4);
    painter.Text(top, 12, 9, 18, line, Color(0.6f, 1, 0.6f, 1), 1);
    drawn_.push_back({"overlay", "frame-time", {6, 6, 300, 26}, line, {}});
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

bool Client::Capture(const std::string& path, std::string& error) {
  // Drawn afresh because the back buffer's contents are undefined after a swap.
  Draw();
  // The capture keeps its own size, so PixelAt still indexes pixels_ correctly after the window is
  // resized.
  pixelsWidth_ = width_;
  pixelsHeight_ = height_;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(width_) * height_ * 3);
  // By default GL pads rows to 4 bytes: a width of 641 gives 1923 bytes padded to 1924, which
  // would overrun `raw` and skew the picture.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, raw.data());
  pixels_.resize(raw.size());
  std::size_t row = static_cast<std::size_t>(width_) * 3;
  // GL returns the bottom row first, while PNG and PixelAt count from the top. At height 720, row
  // 0 is copied from row 719.
  for (int y = 0; y < height_; ++y) {
    std::copy_n(raw.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row,
                pixels_.data() + static_cast<std::size_t>(y) * row);
  }
  SDL_GL_SwapWindow(window_->window);
  if (path.empty()) return true;
  if (stbi_write_png(path.c_str(), width_, height_, 3, pixels_.data(), static_cast<int>(row)) ==
      0) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// Before the first capture both sizes are 0, so each position reads as black. At width 1280, pixel
// (2, 1) starts at byte (1280 + 2) * 3 = 3846.
std::array<std::uint8_t, 3> Client::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelsWidth_ || y >= pixelsHeight_) return {0, 0, 0};
  std::size_t i = (static_cast<std::size_t>(y) * pixelsWidth_ + x) * 3;
  return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
}

// Returns the first match in drawing order. The pointer leads into drawn_, so it must not be kept
// past the next Frame or Capture.
const DrawnItem* Client::FindDrawn(const std::string& kind, const std::string& name) const {
  for (const DrawnItem& d : drawn_) {
    if (d.kind == kind && d.name == name) return &d;
  }
  return nullptr;
}

// The zeroed event has repeat 0, so HandleEvents does not drop it as auto-repeat.
void Client::PostKey(const KeyName& key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window_->window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_GetScancodeFromName(key.c_str());
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  SDL_PushEvent(&e);
}

// The zeroed `which` differs from SDL_TOUCH_MOUSEID, so HandleEvents accepts the event. `right`
// has no effect on a move, and fractions of a pixel are cut off.
void Client::PostMouse(PointerAction action, float x, float y, bool right) {
  SDL_Event e{};
  Uint32 id = SDL_GetWindowID(window_->window);
  if (action == PointerAction::Move) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = static_cast<int>(x);
    e.motion.y = static_cast<int>(y);
  } else {
    e.type = action == PointerAction::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    e.button.state = action == PointerAction::Down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
  }
  SDL_PushEvent(&e);
}

void Client::PostText(const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(window_->window);
  // The event holds a small fixed buffer, so longer text is cut to fit with its terminator.
  // HandleEvents delivers it only if a field is being typed in.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
  SDL_PushEvent(&e);
}

void Client::PostQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

}  // namespace arena
