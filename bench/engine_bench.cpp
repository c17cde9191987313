// Cost of the engine's frame loop: component hooks in a large scene, and physics steps of a
// match-sized scene (six avatars on a floor).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/BoxCollider.h"
#include "engine/CapsuleCollider.h"
#include "engine/Collision.h"
#include "engine/Engine.h"
#include "engine/PhysicsWorld.h"
#include "engine/Rigidbody.h"
#include "engine/SphereCollider.h"

namespace arena {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// Time per `perIteration` events: an inverted rate, printed as seconds with an SI prefix
// ("6.6ns").
benchmark::Counter TimePer(double perIteration) {
  return benchmark::Counter(
      perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Ticker : Component {
  int ticks = 0;
  void OnFrame() override { ++ticks; }
};

// 1,000 objects with 5 components each; every frame runs one physics step (the physics-step
// hook of every component) and the per-frame hook of every component.
void BM_FrameHooks(benchmark::State& state) {
  constexpr int kObjects = 1000;
  constexpr int kComponentsPerObject = 5;
  Engine engine;
  engine.SetFixedDeltaTime(kDt);
  std::vector<Ticker*> tickers;
  for (int i = 0; i < kObjects; ++i) {
    GameObject& o = engine.CreateObject("Object");
    for (int k = 0; k < kComponentsPerObject; ++k) tickers.push_back(&o.AddComponent<Ticker>());
  }
  engine.Frame(kDt);  // first-frame hooks out of the way
  for (auto _ : state) engine.Frame(kDt);
  benchmark::DoNotOptimize(tickers.front()->ticks);
  double hooksPerFrame = 2.0 * kObjects * kComponentsPerObject;
  state.counters["hooks_per_frame"] = hooksPerFrame;
  state.counters["ns_per_hook"] = TimePer(hooksPerFrame);
  state.counters["ns_per_frame"] = TimePer(1);
}
BENCHMARK(BM_FrameHooks);

// Steers like an avatar: sets the horizontal velocity every step and notes ground contact.
struct Runner : Component {
  Rigidbody* body = nullptr;
  float angle = 0;
  float speed = 0;
  bool grounded = false;
  int triggerStays = 0;
  void OnPhysicsStep() override {
    angle += 2 * kDt;
    Vector3 v = body->velocity();
    body->SetVelocity({speed * std::cos(angle), v.y, speed * std::sin(angle)});
  }
  void OnCollisionStay(const Collision&) override { grounded = true; }
  void OnTriggerStay(Collider&) override { ++triggerStays; }
};

// Six capsule avatars (rotation locked, each with a child hit trigger) on a 200 m floor with
// two team zones; state.range(0) is their speed in m/s (0: at rest). One frame is one step; the
// figure includes the frame around it and the contact hooks.
void BM_PhysicsStep(benchmark::State& state) {
  Engine engine;
  engine.SetFixedDeltaTime(kDt);
  GameObject& floor = engine.CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {200, 1, 200};
  for (float z : {-50.0f, 50.0f}) {
    GameObject& zone = engine.CreateObject("Zone");
    zone.transform().SetPosition({0, 1, z});
    auto& box = zone.AddComponent<BoxCollider>();
    box.size = {180, 2, 60};
    box.isTrigger = true;
  }
  std::vector<Runner*> runners;
  for (int i = 0; i < 6; ++i) {
    GameObject& avatar = engine.CreateObject("Avatar");
    avatar.transform().SetPosition({-30.0f + 12 * i, 0, i < 3 ? -50.0f : 50.0f});
    avatar.AddComponent<CapsuleCollider>().center = {0, 1, 0};
    auto& body = avatar.AddComponent<Rigidbody>();
    body.mass = 70;
    body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
    GameObject& hitbox = engine.CreateObject("Hitbox", &avatar);
    auto& hit = hitbox.AddComponent<SphereCollider>();
    hit.center = {0, 1, 0};
    hit.radius = 1;
    hit.isTrigger = true;
    auto& runner = avatar.AddComponent<Runner>();
    runner.body = &body;
    runner.speed = static_cast<float>(state.range(0));
    runner.angle = static_cast<float>(i);
    runners.push_back(&runner);
  }
  for (int i = 0; i < 60; ++i) engine.Frame(kDt);  // settle on the floor
  for (auto _ : state) engine.Frame(kDt);
  int grounded = 0;
  int triggerStays = 0;
  for (Runner* r : runners) {
    grounded += r->grounded ? 1 : 0;
    triggerStays += r->triggerStays;
  }
  if (grounded != 6 || triggerStays == 0) state.SkipWithError("avatars lost the floor or zones");
  state.counters["ns_per_step"] = TimePer(1);
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(45);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
