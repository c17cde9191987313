/*
 * Checks which camera Camera::Main picks and that its kept answer follows the scene. The first
 * test builds a fresh engine for each table row and compares one answer with the camera that row's
 * builder returned. The second test changes a single engine step by step and asks after each step,
 * so a stale answer fails wherever the expected camera differs from the previous one.
 */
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
  // The tag is set before the camera is added; a row below covers the opposite order.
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
         // No live camera is tagged now, so the two untagged ones compete and the earlier object
         // wins.
         add(e, "Main", "MainCamera").gameObject().SetActive(false);
         add(e, "Late", "Untagged");
         return overview;
       }},
      {"tagged but disabled camera",
       [&](Engine& e) {
         add(e, "Main", "MainCamera").SetEnabled(false);
         return &add(e, "Overview", "Untagged");
       }},
      {"a camera added later to an earlier object still comes first",
       [&](Engine& e) {
         // Early has the lower scene index but its camera is registered second, so taking the
         // first entry of the engine's camera list would wrongly give Late.
         GameObject& early = e.CreateObject("Early");
         add(e, "Late", "Untagged");
         return &early.AddComponent<Camera>();
       }},
      {"object tagged after its camera was added",
       [&](Engine& e) {
         add(e, "Overview", "Untagged");
         Camera* late = &add(e, "Late", "Untagged");
         late->gameObject().SetTag("MainCamera");
         return late;
       }},
      {"tagged camera under a deactivated parent",
       [&](Engine& e) {
         GameObject& rig = e.CreateObject("Rig");
         GameObject& head = e.CreateObject("Head", &rig);
         head.SetTag("MainCamera");
         head.AddComponent<Camera>();
         // Head's own active flag is untouched; its camera must drop out because of the parent
         // alone.
         rig.SetActive(false);
         return &add(e, "Overview", "Untagged");
       }},
      {"tagged camera's object waiting for destruction",
       [&](Engine& e) {
         // Destroy only marks the object. No frame runs before the ask, so the camera is still
         // listed and has to be skipped by its mark.
         e.Destroy(add(e, "Main", "MainCamera").gameObject());
         return &add(e, "Overview", "Untagged");
       }},
      {"tagged camera's object destroyed at the end of a frame",
       [&](Engine& e) {
         e.Destroy(add(e, "Main", "MainCamera").gameObject());
         Camera* overview = &add(e, "Overview", "Untagged");
         // A frame of zero length takes no physics step but still frees what was marked.
         e.Frame(0);
         return overview;
       }},
      {"tagged camera component destroyed, its object kept",
       [&](Engine& e) {
         // The object stays alive and keeps its MainCamera tag, which must not count without a
         // camera.
         e.Destroy(add(e, "Main", "MainCamera"));
         e.Frame(0);
         Camera* overview = &add(e, "Overview", "Untagged");
         e.Frame(0);
         return overview;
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

// The billboards ask every frame, so the answer is kept: each change below must show at once.
TEST(Camera, MainFollowsEveryChangeBetweenTwoAsks) {
  Engine e;
  auto add = [&e](const char* name, const char* tag) -> Camera& {
    GameObject& o = e.CreateObject(name);
    o.SetTag(tag);
    return o.AddComponent<Camera>();
  };
  Camera& overview = add("Overview", "Untagged");
  EXPECT_EQ(Camera::Main(e), &overview);
  Camera& main = add("Main", "MainCamera");
  EXPECT_EQ(Camera::Main(e), &main) << "a tagged camera added";
  main.SetEnabled(false);
  EXPECT_EQ(Camera::Main(e), &overview) << "the tagged one disabled";
  main.SetEnabled(true);
  EXPECT_EQ(Camera::Main(e), &main) << "enabled again";
  main.gameObject().SetTag("Untagged");
  EXPECT_EQ(Camera::Main(e), &overview) << "retagged: the first live one";
  // Main's object lost its tag above, so the same camera is expected again, now by tag instead of
  // as the fallback.
  overview.gameObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(e), &overview);
  overview.gameObject().SetActive(false);
  EXPECT_EQ(Camera::Main(e), &main) << "the tagged one's object deactivated";
  overview.gameObject().SetActive(true);
  EXPECT_EQ(Camera::Main(e), &overview);
  // This picks the component overload: the object and its tag survive, only the camera goes.
  e.Destroy(overview);
  EXPECT_EQ(Camera::Main(e), &main) << "marked for destruction";
  // The camera is really freed here, so a kept pointer to it would now dangle.
  e.Frame(0);
  EXPECT_EQ(Camera::Main(e), &main);
  main.SetEnabled(false);
  EXPECT_EQ(Camera::Main(e), nullptr) << "none live";
}

}  // namespace
}  // namespace arena
