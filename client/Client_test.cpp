// The real client in a window on a virtual display, driven by the events a player's mouse and
// keys make; checks pixels and positions of what it drew. Screenshots of every run are kept under
// the build folder (artefacts/client/).

#include "client/Client.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "client/ClientTesting.h"
#include "client/VirtualDisplay.h"
#include "engine/BoxCollider.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/CanvasGroup.h"
#include "engine/CapsuleCollider.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/OutlineEffect.h"
#include "engine/ParentConstraint.h"
#include "engine/Platform.h"
#include "engine/RectTransform.h"
#include "engine/SoundSource.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"

// Mesa's driver and the desktop bus library keep blocks for the life of the process, and Mesa
// unloads its driver at exit, which would leave those blocks with no module to name. The tests
// keep the driver loaded so the leak check can name them, and skip them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libLLVM\nleak:libGLX_mesa.so\n"
         "leak:libX11.so\n";
}

namespace arena {
namespace {

using testing::Ui;
using Rgb = std::array<std::uint8_t, 3>;

// Moves its avatar into a team's half on "Red" or "Blue", as the match's avatar does.
struct TeamPick : Component {
  void OnFrame() override {
    if (engine().input().GetButtonDown("Blue")) transform().SetPosition({8, 1, 2});
    if (engine().input().GetButtonDown("Red")) transform().SetPosition({-8, 1, 2});
  }
};

void Caption(Engine& e, GameObject& parent, const char* text) {
  Ui(e, "Caption", {}, {}, &parent).AddComponent<TextLabel>().text = text;
}

void RegisterScenes(Engine& engine) {
  engine.RegisterScene("Menu", [](Engine& e) {
    Ui(e, "Title", {0, 250, 0}, {600, 80, 0}).AddComponent<TextLabel>().text =
        "<color=yellow>ARENA</color> 3 v 3";
    GameObject& play = Ui(e, "Play", {0, 60, 0}, {260, 70, 0});
    auto& button = play.AddComponent<Button>();
    Caption(e, play, "Play");
    auto& click = play.AddComponent<SoundSource>();
    click.clip = "click";
    Ref<SoundSource> clickRef(click);
    button.onClick.AddListener([&e, clickRef] {
      if (clickRef) clickRef->Play();
      e.platform().ShowToast("Joining room 1", false, e.time());
      e.LoadScene("Arena");
    });
    GameObject& sound = Ui(e, "Sound", {0, -20, 0}, {260, 44, 0});
    sound.AddComponent<Toggle>();
    sound.AddComponent<TextLabel>().text = "Sound";
    auto& hero = Ui(e, "Hero", {0, -90, 0}, {260, 44, 0}).AddComponent<Dropdown>();
    hero.options = {"Knight", "Mage", "Archer"};
    auto& name = Ui(e, "Name", {0, -160, 0}, {320, 48, 0}).AddComponent<InputField>();
    name.placeholder = "Your name";
    // A faded panel that does not catch presses, over the lower part of the menu.
    GameObject& veil = Ui(e, "Veil", {0, -120, 0}, {1280, 200, 0});
    veil.AddComponent<Image>().color = Color(0, 0, 0, 1);
    auto& group = veil.AddComponent<CanvasGroup>();
    group.alpha = 0.2f;
    group.blocksRaycasts = false;
  });
  engine.RegisterScene("Arena", [](Engine& e) {
    testing::BuildArena(e, 2);
    GameObject& me = testing::Avatar(e, "Me", {0, 1, -4}, "Player", Color::White(), Color::White());
    me.AddComponent<TeamPick>();
    e.CreateObject("Hit").AddComponent<SoundSource>().clip = "hit";
  });
}

class ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    display_ = VirtualDisplay::Start(1280, 720, error).release();
    if (display_ == nullptr) FAIL() << error;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
      dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    }
  }
  static void TearDownTestSuite() { delete display_; }

  void SetUp() override {
    ASSERT_NE(display_, nullptr);
    RegisterScenes(engine);
    ClientOptions options;
    options.controls.controlScenes = {"Arena"};
    std::string error;
    client = Client::Open(engine, options, error);
    ASSERT_TRUE(client) << error;
    const char* bin = std::getenv("ARENA_BIN_DIR");
    artefacts = std::filesystem::path(bin != nullptr ? bin : ".") / "artefacts" / "client";
    std::filesystem::create_directories(artefacts);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) client->Frame(1.0f / 60);
  }
  void Click(float x, float y) {
    client->PostMouse(Client::PointerAction::Move, x, y);
    client->PostMouse(Client::PointerAction::Down, x, y);
    Frames(1);
    client->PostMouse(Client::PointerAction::Up, x, y);
    Frames(1);
  }
  void Shot(const std::string& name) {
    std::string error;
    ASSERT_TRUE(client->Capture((artefacts / name).string(), error)) << error;
  }
  const DrawnItem& Drawn(const std::string& kind, const std::string& name) {
    const DrawnItem* d = client->FindDrawn(kind, name);
    EXPECT_NE(d, nullptr) << kind << " " << name << " was not drawn";
    static const DrawnItem none;
    return d != nullptr ? *d : none;
  }
  // How many pixels of `r` match `want`.
  int Count(const ScreenRect& r, bool (*want)(Rgb)) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y) {
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x)
        n += want(client->PixelAt(x, y));
    }
    return n;
  }
  static bool Yellow(Rgb p) { return p[0] > 200 && p[1] > 180 && p[2] < 80; }
  static bool Reddish(Rgb p) { return p[0] > 150 && p[1] < 110 && p[2] < 110; }
  static bool Bluish(Rgb p) { return p[2] > 120 && p[0] < 110 && p[2] > p[1] + 30; }
  static bool Cyan(Rgb p) { return p[0] < 80 && p[1] > 200 && p[2] > 200; }

  static VirtualDisplay* display_;
  Engine engine;
  std::unique_ptr<Client> client;
  std::filesystem::path artefacts;
};

VirtualDisplay* ClientTest::display_ = nullptr;

TEST_F(ClientTest, MenuShowsItsWidgetsAndTakesClicksAndTyping) {
  engine.LoadScene("Menu");
  Frames(2);
  Shot("menu.png");
  const DrawnItem& play = Drawn("button", "Play");
  EXPECT_NEAR(play.rect.centerX(), 640, 1);
  EXPECT_NEAR(play.rect.centerY(), 360 - 60, 1);
  EXPECT_GT(Count(play.rect, Bluish), play.rect.w * play.rect.h / 2) << "the button is drawn";
  const DrawnItem& caption = Drawn("label", "Caption");
  EXPECT_EQ(caption.text, "Play");
  const DrawnItem& title = Drawn("label", "Title");
  EXPECT_EQ(title.text, "ARENA 3 v 3");
  EXPECT_GT(Count(title.rect, Yellow), 50) << "the <color=yellow> part is yellow";
  EXPECT_EQ(client->FindDrawn("control", "Joystick"), nullptr) << "a menu has no joystick";

  // The toggle and the drop-down take presses through the faded veil over them.
  const DrawnItem& sound = Drawn("toggle", "Sound");
  Click(sound.rect.centerX(), sound.rect.centerY());
  EXPECT_TRUE(engine.Find("Sound")->GetComponent<Toggle>()->isOn());
  const DrawnItem& hero = Drawn("dropdown", "Hero");
  Click(hero.rect.centerX(), hero.rect.centerY());
  Shot("menu-dropdown-open.png");
  Click(hero.rect.centerX(), hero.rect.centerY() + hero.rect.h * 2);  // the second option row
  EXPECT_EQ(engine.Find("Hero")->GetComponent<Dropdown>()->value(), 1);

  const DrawnItem& name = Drawn("inputfield", "Name");
  Click(name.rect.centerX(), name.rect.centerY());
  client->PostText("Ann");
  client->PostKey("W", true);  // while typing, keys do not steer
  client->PostKey("W", false);
  client->PostText("e");
  client->PostKey("Backspace", true);
  client->PostKey("Backspace", false);
  Frames(1);
  EXPECT_EQ(engine.Find("Name")->GetComponent<InputField>()->text(), "Ann");
  EXPECT_EQ(client->soundsPlayed(), 0);
  Click(play.rect.centerX(), play.rect.centerY());
  Frames(1);
  EXPECT_EQ(client->soundsPlayed(), 1) << "the button's sound source played through the client";
  EXPECT_EQ(engine.activeSceneName(), "Arena");
}

TEST_F(ClientTest, ArenaShowsTeamsNameTagsAndClockAndTheBlueButtonMovesTheAvatar) {
  engine.LoadScene("Arena");
  Frames(2);
  Shot("arena.png");
  const DrawnItem& red = Drawn("object", "Red 1");
  const DrawnItem& blue1 = Drawn("object", "Blue 1");
  EXPECT_LT(red.rect.x, 640) << "Red's half is on the left from this camera";
  EXPECT_GT(blue1.rect.x, 640);
  // The bodies around each avatar's origin are in the team's colour.
  ScreenRect around{-12, -12, 24, 24};
  EXPECT_GT(Count({red.rect.x + around.x, red.rect.y + around.y, around.w, around.h}, Reddish),
            250);
  EXPECT_GT(Count({blue1.rect.x + around.x, blue1.rect.y + around.y, around.w, around.h}, Bluish),
            250);

  const DrawnItem* blueTag = nullptr;
  for (const DrawnItem& d : client->drawn()) {
    if (d.kind == "world-label" && d.text == "Blue 1") blueTag = &d;
  }
  ASSERT_NE(blueTag, nullptr);
  EXPECT_LT(blueTag->rect.y, blue1.rect.y) << "the name tag floats over its avatar";
  EXPECT_GT(Count(blueTag->rect, Cyan), 10);
  const DrawnItem& clock = Drawn("label", "Clock");
  EXPECT_EQ(clock.text, "4:59");
  EXPECT_GT(Count(clock.rect, Yellow), 50);
  EXPECT_NE(client->FindDrawn("world-bar", "HealthBar"), nullptr);

  // The joystick and buttons are there; a click on "Blue" sends the avatar to the Blue half.
  EXPECT_NE(client->FindDrawn("control", "Joystick"), nullptr);
  const DrawnItem& blue = Drawn("control", "Blue");
  float before = Drawn("object", "Me").rect.x;
  EXPECT_NEAR(before, 640, 40);
  Click(blue.rect.centerX(), blue.rect.centerY());
  Shot("arena-blue.png");
  EXPECT_FLOAT_EQ(engine.Find("Me")->transform().position().x, 8);
  const DrawnItem& me = Drawn("object", "Me");
  EXPECT_GT(me.rect.x, 800) << "drawn in the Blue half";
  Rgb at = client->PixelAt(static_cast<int>(me.rect.x), static_cast<int>(me.rect.y));
  EXPECT_GT(at[0] + at[1] + at[2], 3 * 100) << "the local avatar's pale body is there";

  // Keys and the right-drag reach the engine's input through the window.
  client->PostKey("W", true);
  Frames(1);
  EXPECT_EQ(engine.input().GetAxisRaw("Vertical"), 1);
  client->PostKey("W", false);
  client->PostMouse(Client::PointerAction::Move, 600, 400);
  client->PostMouse(Client::PointerAction::Down, 600, 400, true);
  client->PostMouse(Client::PointerAction::Move, 620, 400);
  Frames(1);
  EXPECT_GT(engine.input().GetAxisRaw("MouseX"), 0);
  client->PostMouse(Client::PointerAction::Up, 620, 400, true);
  Frames(1);
  EXPECT_EQ(engine.input().GetAxisRaw("Vertical"), 0);
}

TEST_F(ClientTest, FrameTimeLineAndToastsShowOnTop) {
  engine.LoadScene("Arena");
  Frames(2);
  engine.platform().ShowToast("Saved", false, engine.time());
  client->PostKey("F3", true);
  client->PostKey("F3", false);
  Frames(3);
  Shot("overlay.png");
  const DrawnItem& toast = Drawn("toast", "");
  EXPECT_EQ(toast.text, "Saved");
  EXPECT_NE(client->FindDrawn("overlay", "frame-time"), nullptr);
  Frames(150);  // a short toast is gone after two seconds
  EXPECT_EQ(client->FindDrawn("toast", ""), nullptr);
}

// The match camera follows its avatar from 29 m behind; near the back wall it stands outside the
// arena. The wall between it and what it follows is cut away; walls elsewhere stay.
TEST_F(ClientTest, SceneryBetweenAFollowingCameraAndItsTargetIsCutAway) {
  engine.RegisterScene("BehindWall", [](Engine& e) {
    GameObject& target = e.CreateObject("Target");
    target.transform().SetPosition({0, 3, 0});
    auto box = [&e](const char* name, const Vector3& at) {
      GameObject& o = e.CreateObject(name);
      o.transform().SetPosition(at);
      o.AddComponent<BoxCollider>().size = {20, 10, 2};
    };
    box("NearWall", {0, 3, -10});  // between the camera and the target
    box("FarWall", {0, 3, 10});    // beyond the target, in view
    GameObject& cam = e.CreateObject("Camera");
    cam.AddComponent<Camera>().fieldOfView = 60;
    cam.transform().SetPosition({0, 5, -20});
    auto& follow = cam.AddComponent<ParentConstraint>();
    int source = follow.AddSource(Ref<GameObject>(&target));
    follow.SetTranslationOffset(source, {0, 2, -20});
  });
  engine.LoadScene("BehindWall");
  Frames(2);
  EXPECT_EQ(client->FindDrawn("object", "NearWall"), nullptr);
  EXPECT_NE(client->FindDrawn("object", "FarWall"), nullptr);
}

}  // namespace
}  // namespace arena
