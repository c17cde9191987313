#include "engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <exception>

#include "engine/Camera.h"
#include "engine/PhysicsWorld.h"
#include "engine/Platform.h"
#include "engine/PrefStore.h"
#include "engine/Web.h"

namespace arena {

namespace {
// A long hitch must not turn into hundreds of physics steps in one frame.
constexpr int kMaxPhysicsStepsPerFrame = 20;
// Absorbs rounding in summed frame times, so a physics step or delayed call that falls due exactly
// now is not put off by a frame.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// PhysicsWorld receives an engine whose scene lists, declared after it, are not built yet, so its
// constructor must not use them.
Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      prefs_(options_.prefsPath.empty() ? PrefStore::InMemory()
                                        : PrefStore::OpenFile(options_.prefsPath)),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      platform_(std::make_unique<Platform>()),
      web_(std::make_unique<Web>()) {}

Engine::~Engine() {
  UnloadScene();
  calls_.clear();
}

void Engine::SetFixedDeltaTime(float seconds) {
  assert(seconds > 0);
  if (seconds > 0) fixedDeltaTime_ = seconds;
}

std::chrono::system_clock::time_point Engine::UtcNow() const {
  if (!utcBase_) return std::chrono::system_clock::now();
  // Only game time since SetUtcNow is added: set at game second 100 and read at 160, the result is
  // the set instant plus 60 seconds.
  auto since = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(time_ - utcBaseGameTime_));
  return *utcBase_ + since;
}

void Engine::SetUtcNow(std::chrono::system_clock::time_point now) {
  utcBase_ = now;
  utcBaseGameTime_ = time_;
}

int Engine::UtcDayOfMonth() const {
  std::time_t t = std::chrono::system_clock::to_time_t(UtcNow());
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm.tm_mday;
}

int Engine::LocalDayOfMonth() const {
  std::time_t t = std::chrono::system_clock::to_time_t(UtcNow());
  std::tm tm{};
  if (localOffset_) {
    // The offset is in minutes. Shifting the instant and then reading it as UTC yields the local
    // date: with an offset of 120, 23:30 UTC on the 31st becomes 01:30 on the 1st and returns 1.
    t += static_cast<std::time_t>(localOffset_->count()) * 60;
    gmtime_r(&t, &tm);
  } else {
    localtime_r(&t, &tm);
  }
  return tm.tm_mday;
}

// ---------------------------------------------------------------- frame loop

// Component::isActiveAndEnabled, inline for the frame loop's sake.
bool Engine::Live(const Component& c) {
  return c.enabled_ && !c.IsPendingDestroy() && c.owner_->activeInHierarchy();
}

template <class F>
void Engine::Guard(const char* hook, F&& body) {
  // A failing component ends only its own step; the frame goes on.
  try {
    body();
  } catch (const std::exception& e) {
    log_.Exception(std::string(hook) + ": " + e.what());
  } catch (...) {
    log_.Exception(std::string(hook) + ": unknown exception");
  }
}

void Engine::Frame(float dt) {
  if (dt < 0) dt = 0;
  ++frameCount_;
  time_ += dt;
  input_.BeginFrame();
  // First thing in the frame, so whatever a request's frame started is answered in a later one.
  web_->Poll();
  RunStarts();

  physicsAccumulator_ += dt;
  int steps = 0;
  while (physicsAccumulator_ + kTimeEpsilon >= fixedDeltaTime_) {
    physicsAccumulator_ -= fixedDeltaTime_;
    if (++steps > kMaxPhysicsStepsPerFrame) {
      physicsAccumulator_ = 0;
      break;
    }
    deltaTime_ = fixedDeltaTime_;
    physics_->Step(fixedDeltaTime_);
    // Components are freed only at the end of the frame, so the list stays valid while hooks
    // add or destroy some; those added now are not started yet and wait anyway.
    RunHooks(physicsHooks_, "OnPhysicsStep", [](Component& c) { c.OnPhysicsStep(); });
  }

  deltaTime_ = dt;
  RunStarts();
  RunHooks(frameHooks_, "OnFrame", [](Component& c) { c.OnFrame(); });

  RunDelayedCalls();
  EndOfFrame();
  input_.EndFrame(dt);
}

void Engine::RunStarts() {
  // What waits there could only start once it is enabled or its object activated.
  if (!startsDue_ || startQueue_.empty()) return;
  startsDue_ = false;
  // In creation order, as far as the components there were when the pass began; one created by
  // an earlier component's hook starts in this pass if it comes later in that order.
  auto byIndex = [](const Component* a, const Component* b) {
    return a->registryIndex_ < b->registryIndex_;
  };
  std::sort(startQueue_.begin(), startQueue_.end(), byIndex);
  const std::size_t n = components_.size();
  std::size_t reached = 0;
  for (std::size_t k = 0; k < startQueue_.size(); ++k) {
    Component* c = startQueue_[k];
    if (c->started_ || c->registryIndex_ >= n || c->registryIndex_ < reached) continue;
    reached = c->registryIndex_;
    if (!c->isActiveAndEnabled()) continue;
    c->started_ = true;
    WakeHooks(*c);
    const std::size_t queued = startQueue_.size();
    Guard("OnFirstFrame", [c] { c->OnFirstFrame(); });
    if (startQueue_.size() != queued) {
      std::sort(startQueue_.begin() + static_cast<std::ptrdiff_t>(k) + 1, startQueue_.end(),
                byIndex);
    }
  }
  std::erase_if(startQueue_, [](const Component* c) { return c->started_; });
}

void Engine::WakeHooks(Component& c) {
  if (!c.started_) startsDue_ = true;
  for (HookList* list : {&physicsHooks_, &frameHooks_}) {
    if (!(c.*list->listed) && !(c.*list->noHook)) list->woken.push_back(&c);
  }
}

void Engine::StopHooks(Component& c) {
  for (HookList* list : {&physicsHooks_, &frameHooks_}) {
    if (c.*list->listed) list->stopped.push_back(&c);
  }
}

void Engine::UnlistHooks(Component& c) {
  for (HookList* list : {&physicsHooks_, &frameHooks_}) {
    std::erase(list->woken, &c);
    std::erase(list->stopped, &c);
    if (c.*list->listed) {
      std::erase(list->items, &c);
      c.*list->listed = false;
    }
  }
}

void Engine::MergeHooks(HookList& list) {
  auto canRun = [&list](const Component* c) {
    return !(c->*list.noHook) && c->started_ && Live(*c);
  };
  auto byIndex = [](const Component* a, const Component* b) {
    return a->registryIndex_ < b->registryIndex_;
  };
  for (Component* c : list.stopped) {
    if (!(c->*list.listed) || canRun(c)) continue;
    c->*list.listed = false;
    list.items.erase(std::lower_bound(list.items.begin(), list.items.end(), c, byIndex));
  }
  list.stopped.clear();
  // Swapped out first: nothing below runs game code, but the list must not grow under the loop.
  std::vector<Component*> woken;
  woken.swap(list.woken);
  for (Component* c : woken) {
    if (c->*list.listed || !canRun(c)) continue;
    c->*list.listed = true;
    list.items.insert(std::upper_bound(list.items.begin(), list.items.end(), c, byIndex), c);
  }
  woken.clear();
  if (list.woken.empty()) list.woken.swap(woken);  // keep the buffer
}

template <class Call>
void Engine::RunHooks(HookList& list, const char* hook, Call call) {
  if (!list.stopped.empty() || !list.woken.empty()) MergeHooks(list);
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    Component* c = list.items[i];
    // Whatever could stop a listed component from running names it as stopped, so until one is
    // named in this pass every listed component can run.
    const bool mayRun = list.stopped.empty() || (c->started_ && Live(*c));
    assert(mayRun == (c->started_ && Live(*c)));
    if (mayRun) Guard(hook, [c, &call] { call(*c); });
    if (!list.woken.empty()) {
      // Components woken by this hook run later in this pass if they come after it.
      MergeHooks(list);
      auto at = std::lower_bound(
          list.items.begin(), list.items.end(), c->registryIndex_,
          [](const Component* x, std::size_t index) { return x->registryIndex_ < index; });
      i = static_cast<std::size_t>(at - list.items.begin());
      if (at == list.items.end() || *at != c) --i;  // dropped: the next one is at i
    }
  }
}

void Engine::RunDelayedCalls() {
  if (earliestCall_ > time_ + kTimeEpsilon) return;
  // Calls scheduled while these run (even with no delay) wait for the next frame.
  std::uint64_t seqLimit = nextCallSeq_;
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const DelayedCall& c = calls_[i];
    if (!c.cancelled && c.seq < seqLimit && c.due <= time_ + kTimeEpsilon) due.push_back(i);
  }
  if (!due.empty()) {
    // Earlier due time first, then lower seq: calls due at 1.0 with seq 7, at 1.0 with seq 5 and
    // at 0.5 with seq 9 run as 9, 5, 7.
    std::sort(due.begin(), due.end(), [this](std::size_t a, std::size_t b) {
      const DelayedCall& x = calls_[a];
      const DelayedCall& y = calls_[b];
      return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    // Take the calls out first: a call may schedule or cancel others, which grows calls_.
    std::vector<std::uint64_t> seqs;
    seqs.reserve(due.size());
    for (std::size_t i : due) seqs.push_back(calls_[i].seq);
    runningCalls_ = true;
    for (std::uint64_t seq : seqs) {
      auto it = std::find_if(calls_.begin(), calls_.end(),
                             [seq](const DelayedCall& c) { return c.seq == seq; });
      if (it == calls_.end() || it->cancelled) continue;
      it->cancelled = true;  // consumed
      Component* target = it->target.get();
      if (target == nullptr || target->IsPendingDestroy()) continue;
      // Move the function out before running it: if the call schedules another, calls_ may
      // reallocate and free the storage of the function being run.
      std::function<void()> call = std::move(it->call);
      Guard("delayed call", call);
    }
    runningCalls_ = false;
  }
  std::erase_if(calls_, [](const DelayedCall& c) { return c.cancelled || !c.target; });
  earliestCall_ = std::numeric_limits<double>::infinity();
  for (const DelayedCall& c : calls_) earliestCall_ = std::min(earliestCall_, c.due);
}

void Engine::EndOfFrame() {
  // Destruction may destroy more (an OnDestroy destroying something): loop until quiet.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (GameObject* o : objects) DestroyNow(*o);
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (Component* c : comps) DestroyNow(*c);
  }
  if (!pendingScene_.empty()) {
    std::string next = std::move(pendingScene_);
    pendingScene_.clear();
    UnloadScene();
    activeScene_ = next;
    {
      BuildScope scope(*this);
      scenes_.at(next)(*this);
    }
  }
  // Every pass over the lists skips the holes, and closing them touches every object and
  // component there is: that waits until holes make up an eighth of a list.
  if (holes_ > 0 && holes_ * 8 >= objects_.size() + components_.size()) Compact();
}

void Engine::Compact() {
  std::erase(objects_, nullptr);
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->sceneIndex_ = i;
  std::erase(components_, nullptr);
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
  holes_ = 0;
}

// ---------------------------------------------------------------- objects

void Engine::Register(Component& component) {
  component.registryIndex_ = components_.size();
  components_.push_back(&component);
  if (auto* camera = dynamic_cast<Camera*>(&component)) cameras_.push_back(camera);
}

void Engine::Register(GameObject& object) {
  object.sceneIndex_ = objects_.size();
  objects_.push_back(&object);
  Tag(object);
}

void Engine::Tag(GameObject& object) {
  ++lookupStamp_;
  std::vector<GameObject*>& list = tagged_[object.tag_];
  // A fresh object has the highest index and lands at the end, while a retagged older one is
  // inserted at its place by age, so look-ups keep creation order.
  auto at = std::lower_bound(list.begin(), list.end(), object.sceneIndex_,
                             [](const GameObject* o, std::size_t i) { return o->sceneIndex_ < i; });
  list.insert(at, &object);
}

void Engine::Untag(GameObject& object) {
  ++lookupStamp_;
  auto it = tagged_.find(object.tag_);
  if (it != tagged_.end()) std::erase(it->second, &object);
}

void Engine::Create(Component& c) {
  if (c.created_ || c.IsPendingDestroy()) return;
  if (buildDepth_ > 0) {
    if (!c.awaitingBuild_) {
      c.awaitingBuild_ = true;
      awaitingCreate_.emplace_back(&c);
    }
    return;
  }
  c.awaitingBuild_ = false;
  if (!c.gameObject().activeInHierarchy()) return;  // created on first activation
  c.created_ = true;
  startQueue_.push_back(&c);
  startsDue_ = true;
  Guard("OnCreate", [&c] { c.OnCreate(); });
  if (c.enabled_ && !c.enableHooked_ && !c.IsPendingDestroy() &&
      c.gameObject().activeInHierarchy()) {
    c.enableHooked_ = true;
    Guard("OnEnable", [&c] { c.OnEnable(); });
  }
}

Engine::BuildScope::BuildScope(Engine& engine) : engine_(engine) {
  ++engine_.buildDepth_;
}

Engine::BuildScope::~BuildScope() {
  if (--engine_.buildDepth_ > 0) return;
  // Creation hooks may build more objects; those are created in the same pass.
  for (std::size_t i = 0; i < engine_.awaitingCreate_.size(); ++i) {
    Component* c = engine_.awaitingCreate_[i].get();
    if (c != nullptr) engine_.Create(*c);
  }
  engine_.awaitingCreate_.clear();
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& obj = *owned;
  obj.parent_ = parent;
  if (parent != nullptr) {
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  Register(obj);
  return obj;
}

void Engine::Destroy(GameObject& object) {
  if (object.pendingDestroy_ || !object.IsAlive()) return;
  destroyObjects_.push_back(&object);
  // The whole subtree stops taking part now; it goes at the end of the frame.
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->pendingDestroy_ = true;
    for (auto& c : o->components_) {
      c->pendingDestroy_ = true;
      StopHooks(*c);
    }
    o->ForgetLookups();
    for (auto& k : o->children_) stack.push_back(k.get());
  }
}

void Engine::Destroy(Component& component) {
  if (component.pendingDestroy_ || !component.IsAlive()) return;
  component.pendingDestroy_ = true;
  StopHooks(component);
  component.owner_->ForgetLookups();
  destroyComponents_.push_back(&component);
}

void Engine::DestroyNow(Component& c) {
  if (!c.IsAlive()) return;
  if (c.enableHooked_) {
    c.enableHooked_ = false;
    Guard("OnDisable", [&c] { c.OnDisable(); });
  }
  if (c.created_) Guard("OnDestroy", [&c] { c.OnDestroy(); });
  c.MarkDead();
  std::erase(cameras_, &c);
  if (c.created_ && !c.started_) std::erase(startQueue_, &c);
  components_[c.registryIndex_] = nullptr;
  ++holes_;
  UnlistHooks(c);
  auto& list = c.owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&c](auto& p) { return p.get() == &c; });
  c.owner_->ForgetLookups();
  if (it != list.end()) list.erase(it);  // deletes the component
}

void Engine::DestroyNow(GameObject& object) {
  if (!object.IsAlive()) return;
  object.pendingDestroy_ = true;
  // Children first, then this object's components, then the object itself.
  std::vector<Ref<GameObject>> kids;
  for (auto& k : object.children_) kids.emplace_back(k.get());
  for (auto& k : kids) {
    if (GameObject* g = k.get()) DestroyNow(*g);
  }
  std::vector<Ref<Component>> comps;
  for (auto& c : object.components_) comps.emplace_back(c.get());
  for (auto& r : comps) {
    if (Component* c = r.get()) {
      c->pendingDestroy_ = true;
      object.ForgetLookups();
      DestroyNow(*c);
    }
  }
  object.MarkDead();
  Untag(object);
  objects_[object.sceneIndex_] = nullptr;
  ++holes_;
  auto& list = object.parent_ ? object.parent_->children_ : roots_;
  auto it =
      std::find_if(list.begin(), list.end(), [&object](auto& p) { return p.get() == &object; });
  if (it != list.end()) list.erase(it);  // deletes the object
}

void Engine::UnloadScene() {
  std::vector<Ref<GameObject>> roots;
  for (auto& r : roots_) roots.emplace_back(r.get());
  for (auto& r : roots) {
    if (GameObject* g = r.get()) DestroyNow(*g);
  }
  // The queues hold raw pointers into the scene just freed, so drop them before EndOfFrame can
  // walk them again.
  destroyObjects_.clear();
  destroyComponents_.clear();
  Compact();
}

GameObject* Engine::Find(const std::string& name) const {
  for (GameObject* o : objects_) {
    if (o != nullptr && !o->IsPendingDestroy() && o->name() == name && o->activeInHierarchy()) {
      return o;
    }
  }
  return nullptr;
}

GameObject* Engine::FindWithTag(const std::string& tag) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return nullptr;
  for (GameObject* o : it->second) {
    if (!o->IsPendingDestroy() && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

std::vector<GameObject*> Engine::FindAllWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  FindAllWithTag(tag, out);
  return out;
}

void Engine::FindAllWithTag(const std::string& tag, std::vector<GameObject*>& out) const {
  out.clear();
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return;
  for (GameObject* o : it->second) {
    if (!o->IsPendingDestroy() && o->activeInHierarchy()) out.push_back(o);
  }
}

std::size_t Engine::CountWithTag(const std::string& tag) const {
  auto it = tagged_.find(tag);
  if (it == tagged_.end()) return 0;
  std::size_t n = 0;
  for (const GameObject* o : it->second) {
    if (!o->IsPendingDestroy() && o->activeInHierarchy()) ++n;
  }
  return n;
}

std::vector<GameObject*> Engine::AllObjects() const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_) {
    if (o != nullptr && !o->IsPendingDestroy()) out.push_back(o);
  }
  return out;
}

// ---------------------------------------------------------------- scenes and templates

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  scenes_[name] = std::move(builder);
}

void Engine::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    log_.Error("LoadScene: no scene named \"" + name + "\"");
    return;
  }
  pendingScene_ = name;
}

void Engine::RegisterTemplate(const std::string& name, TemplateBuilder builder) {
  templates_[name] = std::move(builder);
}

GameObject* Engine::Instantiate(const std::string& name,
                                const std::function<void(GameObject&)>& configure) {
  auto it = templates_.find(name);
  if (it == templates_.end()) {
    log_.Error("Instantiate: no template named \"" + name + "\"");
    return nullptr;
  }
  // The scope closes on return, so configure has run before OnCreate. Inside an outer scope, such
  // as a scene being built, the hooks wait until that one ends, and the caller gets an object
  // whose hooks have not run.
  BuildScope scope(*this);
  GameObject& obj = it->second(*this);
  if (configure) configure(obj);
  return &obj;
}

GameObject* Engine::Instantiate(const std::string& name, const Vector3& position,
                                const Quaternion& rotation,
                                const std::function<void(GameObject&)>& configure) {
  return Instantiate(name, [&](GameObject& obj) {
    // The pose is set before the caller's configure, which may therefore replace it, and before
    // the new object's creation hooks.
    obj.transform().SetPositionAndRotation(position, rotation);
    if (configure) configure(obj);
  });
}

}  // namespace arena
