#pragma once
// One Engine per player: clock, frame loop, delayed calls, scenes and templates, preferences,
// input, physics, log, random source and the small platform services. No globals, so tests and
// `arena match` run several players in one process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"

namespace arena {

class Camera;
class PrefStore;
class PhysicsWorld;
class Platform;
class Web;

struct EngineOptions {
  std::string name = "player";
  std::uint64_t seed = 1;
  // Preference file of this player's profile; empty keeps preferences in memory.
  std::string prefsPath;
};

// Builds a scene's objects into the engine (the scene being loaded is current while it runs).
using SceneBuilder = std::function<void(Engine&)>;
// Builds one object from a template, at the template's own pose, and returns its root.
using TemplateBuilder = std::function<GameObject&(Engine&)>;

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const std::string& name() const { return options_.name; }

  // Advances one frame by `dt` seconds: physics steps for the accumulated time (each followed by
  // its contact callbacks and physics-step hooks), per-frame hooks, due delayed calls, then
  // end-of-frame work (deferred destruction, a pending scene load).
  void Frame(float dt);

  // --- time
  double time() const { return time_; }           // game seconds since the engine started
  float deltaTime() const { return deltaTime_; }  // the fixed step inside physics hooks
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float seconds);
  std::uint64_t frameCount() const { return frameCount_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  // UTC now: the system clock, or, once set, the set instant plus the game time since.
  std::chrono::system_clock::time_point UtcNow() const;
  void SetUtcNow(std::chrono::system_clock::time_point now);
  // Local time zone offset; unset uses the machine's zone.
  void SetLocalUtcOffset(std::optional<std::chrono::minutes> offset) { localOffset_ = offset; }
  int LocalDayOfMonth() const;  // 1..31
  int UtcDayOfMonth() const;    // 1..31

  // --- objects
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Defers destruction to the end of the frame; children go with the object.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  // Active objects only, in creation order.
  GameObject* Find(const std::string& name) const;
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindAllWithTag(const std::string& tag) const;
  // The same objects into `out` (cleared first), for callers that look every frame and keep
  // their list; and only how many there are.
  void FindAllWithTag(const std::string& tag, std::vector<GameObject*>& out) const;
  std::size_t CountWithTag(const std::string& tag) const;
  // Changes whenever a tag look-up or a component look-up could answer differently: objects
  // created, retagged, destroyed or marked for it, components added or destroyed or marked for
  // it, active states and parents changed. Game code may keep what it found while it holds.
  std::uint64_t sceneStamp() const { return hierarchyStamp_ + lookupStamp_; }
  // Every live object of the scene in creation order, active or not.
  std::vector<GameObject*> AllObjects() const;
  template <class T>
  T* FindComponent() const {
    for (GameObject* o : objects_) {
      if (o == nullptr || !o->activeInHierarchy()) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }

  // --- scenes and templates
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return scenes_.count(name) != 0; }
  // Replaces the current scene at the end of this frame. An unknown name is logged and ignored.
  void LoadScene(const std::string& name);
  const std::string& activeSceneName() const { return activeScene_; }
  const std::string& pendingSceneName() const { return pendingScene_; }

  void RegisterTemplate(const std::string& name, TemplateBuilder builder);
  bool HasTemplate(const std::string& name) const { return templates_.count(name) != 0; }
  // Builds an object from a template; `configure` runs after the build and before the new
  // components' creation hooks. Returns null (and logs) for an unknown template.
  GameObject* Instantiate(const std::string& name,
                          const std::function<void(GameObject&)>& configure = {});
  GameObject* Instantiate(const std::string& name, const Vector3& position,
                          const Quaternion& rotation,
                          const std::function<void(GameObject&)>& configure = {});

  // While a build scope is open, new components wait for its end before their creation hooks,
  // so builders can fill in scene data first. Scopes nest.
  class BuildScope {
   public:
    explicit BuildScope(Engine& engine);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    Engine& engine_;
  };

  // --- facilities
  Log& log() { return log_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  PrefStore& prefs() { return *prefs_; }
  PhysicsWorld& physics() { return *physics_; }
  Platform& platform() { return *platform_; }
  // HTTP requests; finished ones are delivered at the start of a later frame.
  Web& web() { return *web_; }

 private:
  friend class Camera;
  friend class Component;
  friend class GameObject;

  struct DelayedCall {
    double due;
    std::uint64_t seq;
    Ref<Component> target;
    MethodKey key;
    std::function<void()> call;
    bool cancelled = false;
  };

  // Runs one hook; an exception it throws is logged as an exception entry.
  template <class F>
  void Guard(const char* hook, F&& body);
  static bool Live(const Component& component);
  void Register(Component& component);
  void Register(GameObject& object);
  // Keeps the per-tag lists in step with an object's tag; called around every change of it.
  void Tag(GameObject& object);
  void Untag(GameObject& object);
  // Runs OnCreate (and OnEnable) once the object is active; deferred inside a build scope.
  void Create(Component& component);
  void RunStarts();
  struct HookList;
  // Calls every component of the list that may run the hook now, in creation order. One that
  // comes to life during the pass runs in it when it comes after the component that woke it.
  template <class Call>
  void RunHooks(HookList& list, const char* hook, Call call);
  // Takes the woken components into the list (and drops the ones that can no longer run).
  void MergeHooks(HookList& list);
  // A component that may have become able to run its hooks: started, enabled, or its object
  // made active in the hierarchy.
  void WakeHooks(Component& component);
  // A component that may no longer be able to run its hooks: disabled, destroyed, its object
  // made inactive in the hierarchy, or its class found to have no such hook.
  void StopHooks(Component& component);
  void UnlistHooks(Component& component);
  void RunDelayedCalls();
  void EndOfFrame();
  void DestroyNow(GameObject& object);
  void DestroyNow(Component& component);
  void UnloadScene();
  void Compact();

  EngineOptions options_;
  Log log_;
  Random random_;
  Input input_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Web> web_;

  double time_ = 0;
  float deltaTime_ = 0;
  float fixedDeltaTime_ = 0.02f;
  double physicsAccumulator_ = 0;
  std::uint64_t frameCount_ = 0;
  int targetFrameRate_ = 60;
  std::optional<std::chrono::system_clock::time_point> utcBase_;
  double utcBaseGameTime_ = 0;
  std::optional<std::chrono::minutes> localOffset_;

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<GameObject*> objects_;    // creation order; null where destroyed
  std::vector<Component*> components_;  // creation order; null where destroyed
  // Every live object under its tag, in creation order, so tag look-ups skip the rest of the scene.
  std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
  // Every camera component until it is destroyed, so finding the main one scans a handful.
  std::vector<Camera*> cameras_;
  // The last answer of Camera::Main and what it was worked out at: the scene stamp and the count
  // of enabled-state changes, which together cover every input of the choice.
  mutable Camera* mainCamera_ = nullptr;
  mutable std::uint64_t mainCameraScene_ = 0;
  mutable std::uint64_t mainCameraEnables_ = 0;
  // Counts the components enabled or disabled.
  std::uint64_t enableStamp_ = 0;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  std::size_t holes_ = 0;  // null entries in objects_ and components_
  // Components created but not yet started, in creation order, and whether any of them may be
  // able to start now (one joined, or one was enabled or had its object activated since).
  std::vector<Component*> startQueue_;
  bool startsDue_ = false;
  // The components that may run a physics-step or frame hook, in creation order: the frame loop
  // visits only these. A component is listed once it has started, is enabled and its object is
  // active in the hierarchy, unless its class turned out to have no such hook; it is dropped at
  // the next pass after any of that stops being so, and at once when it is destroyed.
  struct HookList {
    HookList(bool Component::*hook, bool Component::*flag) : noHook(hook), listed(flag) {}
    bool Component::*noHook;
    bool Component::*listed;  // in items
    std::vector<Component*> items;
    std::vector<Component*> woken;    // may have come to life since the last merge
    std::vector<Component*> stopped;  // listed, and may no longer be able to run
  };
  HookList physicsHooks_{&Component::noPhysicsHook_, &Component::listedPhysics_};
  HookList frameHooks_{&Component::noFrameHook_, &Component::listedFrame_};
  // Bumped whenever an object's active state or parent changes; objects cache their
  // active-in-hierarchy state against it.
  std::uint64_t hierarchyStamp_ = 1;
  // Bumped whenever an object is tagged or untagged (created, retagged, destroyed) and whenever
  // an object's components come, go or are marked for destruction.
  std::uint64_t lookupStamp_ = 0;

  int buildDepth_ = 0;
  std::vector<Ref<Component>> awaitingCreate_;

  std::vector<DelayedCall> calls_;
  // No call in calls_ is due before this; a frame before it looks at none of them.
  double earliestCall_ = std::numeric_limits<double>::infinity();
  std::uint64_t nextCallSeq_ = 0;
  bool runningCalls_ = false;

  std::map<std::string, SceneBuilder> scenes_;
  std::map<std::string, TemplateBuilder> templates_;
  std::string activeScene_;
  std::string pendingScene_;
};

}  // namespace arena
