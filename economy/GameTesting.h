#pragma once
// Test support for the front end, economy and training components: an engine whose scene names
// all exist (so a load can be seen), and a way to add a component with its scene data filled in
// before its creation hook runs, as a scene builder does. Included by tests only.

#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PrefStore.h"

namespace arena::testing {

class GameWorld {
 public:
  explicit GameWorld(std::uint64_t seed = 1) : engine(Options(seed)) {
    for (const char* scene : {"Tutorial", "MainMenu", "SampleScene", "Train", "Lag", "Full", "wl",
                              "Name", "Shop", "Reward"}) {
      engine.RegisterScene(scene, [](Engine&) {});
    }
  }

  // Adds T to a new object; `setup` fills in its fields before OnCreate runs.
  template <class T>
  T& Add(const std::function<void(T&)>& setup = {}, const std::string& name = "Object") {
    Engine::BuildScope scope(engine);
    GameObject& o = engine.CreateObject(name);
    T& t = o.AddComponent<T>();
    if (setup) setup(t);
    return t;
  }

  GameObject& Object(const std::string& name, bool active = true) {
    GameObject& o = engine.CreateObject(name);
    o.SetActive(active);
    return o;
  }

  // Runs one frame and returns the scene it loaded ("" for none).
  std::string FrameLoads(float dt = 0.02f) {
    engine.Frame(dt);
    std::string loaded = loadedScene_ == engine.activeSceneName() ? "" : engine.activeSceneName();
    loadedScene_ = engine.activeSceneName();
    return loaded;
  }
  // Runs frames for `seconds` of game time.
  void Run(double seconds, float dt = 0.02f) {
    double end = engine.time() + seconds - 1e-9;
    while (engine.time() < end) engine.Frame(dt);
  }

  PrefStore& prefs() { return engine.prefs(); }

  static EngineOptions Options(std::uint64_t seed) {
    EngineOptions o;
    o.seed = seed;
    return o;
  }

  Engine engine;

 private:
  std::string loadedScene_;
};

}  // namespace arena::testing
