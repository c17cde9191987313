// Every scene of the game as the client lays it out: each widget lies on the 1280 x 720 canvas
// (or wholly off it, a panel parked out of view), and no two widgets a player can press share any
// of the screen, so a press always reaches the one the player aimed at.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/UiLayout.h"
#include "content/Content.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Selectable.h"

namespace arena {
namespace {

// Every character 12 canvas units wide: about the client's font at its default size.
Vector3 Measure(const std::string& text, float size) {
  return {static_cast<float>(text.size()) * size / 2, size, 0};
}

std::string PathOf(const GameObject& o) {
  return o.parent() == nullptr ? o.name() : PathOf(*o.parent()) + "/" + o.name();
}

float Overlap(float a0, float a1, float b0, float b1) {
  return std::min(a1, b1) - std::max(a0, b0);
}

struct SceneCase {
  const char* scene;
  // Seconds of play before the check, so what the scene reveals on its own has come up.
  float seconds;
};

TEST(SceneLayout, WidgetsLieOnTheCanvasAndNoTwoPressableWidgetsOverlap) {
  const SceneCase cases[] = {
      {"Start", 40},
      {"Tutorial", 40},
      {"Name", 0.5f},
      {"MainMenu", 0.5f},
      {"Shop", 0.5f},
      {"Reward", 0.5f},
      {"Bonus", 0.5f},
      {"Train", 1},
      {"Full", 0.5f},
      {"Lag", 0.5f},
      {"wl", 0.5f},
      {"RoomBoard", 1},
      {"CloudSaveScreen", 0.5f},
      {"SampleScene", 2},
      {"RemoteConfigScreen", 0.5f},
      {"WebFormScreen", 0.5f},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.scene);
    Engine engine;
    // The match scene in a room of its own, so its controls and HUD are up.
    RoomContentOptions room;
    room.settings.servers = {{"local", "", "udp:127.0.0.1:7450"}};
    room.offlineMode = true;
    RegisterContent(engine, room, ServicesContentSettings::Load());
    ASSERT_TRUE(engine.HasScene(c.scene));
    engine.LoadScene(c.scene);
    for (float t = 0; t < c.seconds; t += 0.1f) engine.Frame(0.1f);
    std::vector<UiElement> widgets;
    for (const UiElement& e : LayoutScreen(engine, kCanvasWidth, kCanvasHeight, Measure)) {
      if (e.widget != nullptr && e.alpha > 0) widgets.push_back(e);
    }
    // The remote configuration screen only shows what it fetched.
    if (engine.activeSceneName() != "RemoteConfigScreen") {
      EXPECT_FALSE(widgets.empty()) << engine.activeSceneName() << " offers nothing to press";
    }
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      const ScreenRect& a = widgets[i].rect;
      bool inside = a.x >= -0.5f && a.y >= -0.5f && a.x + a.w <= kCanvasWidth + 0.5f &&
                    a.y + a.h <= kCanvasHeight + 0.5f;
      bool outside =
          a.x >= kCanvasWidth || a.y >= kCanvasHeight || a.x + a.w <= 0 || a.y + a.h <= 0;
      EXPECT_TRUE(inside || outside)
          << PathOf(*widgets[i].object) << " in " << engine.activeSceneName()
          << " lies partly off the canvas at " << a.x << "," << a.y << " " << a.w << "x" << a.h;
      for (std::size_t j = i + 1; j < widgets.size(); ++j) {
        const ScreenRect& b = widgets[j].rect;
        bool overlap = Overlap(a.x, a.x + a.w, b.x, b.x + b.w) > 0.5f &&
                       Overlap(a.y, a.y + a.h, b.y, b.y + b.h) > 0.5f;
        EXPECT_FALSE(overlap) << PathOf(*widgets[i].object) << " and " << PathOf(*widgets[j].object)
                              << " overlap in " << engine.activeSceneName();
      }
    }
  }
}

}  // namespace
}  // namespace arena
