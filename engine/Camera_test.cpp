#include "engine/Camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Engine.h"

namespace arena {
namespace {

TEST(Camera, MainPrefersTheFirstLiveCameraTaggedMainCamera) {
  struct Case {
    const char* name;
    // Builds the cameras and returns the one expected as main (null for none).
    std::function<Camera*(Engine&)> build;
  };
  auto add = [](Engine& e, const char* name, const char* tag) -> Camera& {
    GameObject& o = e.CreateObject(name);
    o.SetTag(tag);
    return o.AddComponent<Camera>();
  };
  const std::vector<Case> cases = {
      {"no camera", [](Engine&) { return nullptr; }},
      {"tagged one after an untagged one",
       [&](Engine& e) {
         add(e, "Overview", "Untagged");
         return &add(e, "Main", "MainCamera");
       }},
      {"first of two tagged",
       [&](Engine& e) {
         Camera* first = &add(e, "A", "MainCamera");
         add(e, "B", "MainCamera");
         return first;
       }},
      {"tagged but inactive object falls back to the first live camera",
       [&](Engine& e) {
         Camera* overview = &add(e, "Overview", "Untagged");
         add(e, "Main", "MainCamera").gameObject().SetActive(false);
         add(e, "Late", "Untagged");
         return overview;
       }},
      {"tagged but disabled camera",
       [&](Engine& e) {
         add(e, "Main", "MainCamera").SetEnabled(false);
         return &add(e, "Overview", "Untagged");
       }},
      {"only dead cameras",
       [&](Engine& e) {
         add(e, "Main", "MainCamera").SetEnabled(false);
         add(e, "Other", "Untagged").gameObject().SetActive(false);
         return nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Camera* expected = c.build(engine);
    EXPECT_EQ(Camera::Main(engine), expected);
  }
}

}  // namespace
}  // namespace arena
