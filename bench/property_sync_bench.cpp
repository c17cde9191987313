// Cost of the sync components' per-frame pass: 1,000 bound properties, each a DebugScript
// property bound by one binder of one sync component that holds a model. Items are binders, so
// the per-item time is the cost per binder per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "property_sync/ConnectFloatToFloatPropertyBinder.h"
#include "property_sync/DebugScript.h"
#include "property_sync/RealtimeFloatSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/RealtimeVector3Sync.h"
#include "property_sync/StringValuePropertyBinder.h"
#include "property_sync/Vector3ValuePropertyBinder.h"

namespace arena {
namespace {

constexpr int kProperties = 1000;

struct FloatFamily {
  using Sync = RealtimeFloatSync;
  using Binder = ConnectFloatToFloatPropertyBinder;
  static constexpr const char* kProperty = "floatProperty";
  static void Bind(Sync& s, std::shared_ptr<Binder> b) { s.FloatPropertyBinders({{b}}); }
  static void Change(DebugScript& d, int frame) { d.floatProperty = static_cast<float>(frame); }
};
struct StringFamily {
  using Sync = RealtimeStringSync;
  using Binder = StringValuePropertyBinder;
  static constexpr const char* kProperty = "stringProperty";
  static void Bind(Sync& s, std::shared_ptr<Binder> b) { s.PropertyBinders({{b}}); }
  static void Change(DebugScript& d, int frame) {
    d.stringProperty = frame % 2 == 0 ? "Red team scores" : "Blue team scores";
  }
};
struct Vector3Family {
  using Sync = RealtimeVector3Sync;
  using Binder = Vector3ValuePropertyBinder;
  static constexpr const char* kProperty = "vector3Property";
  static void Bind(Sync& s, std::shared_ptr<Binder> b) { s.Vector3PropertyBinders({{b}}); }
  static void Change(DebugScript& d, int frame) {
    d.vector3Property = Vector3(static_cast<float>(frame), 1, 2);
  }
};

template <class Family>
struct Scene {
  std::vector<std::unique_ptr<typename Family::Sync::Model>> models;
  Engine engine;
  std::vector<DebugScript*> scripts;
  std::vector<typename Family::Sync*> syncs;

  Scene() {
    for (int i = 0; i < kProperties; ++i) {
      Engine::BuildScope scope(engine);
      GameObject& object = engine.CreateObject("synced" + std::to_string(i));
      DebugScript& script = object.AddComponent<DebugScript>();
      auto binder = std::make_shared<typename Family::Binder>();
      binder->Target = &script;
      binder->PropertyName = Family::kProperty;
      auto& sync = object.AddComponent<typename Family::Sync>();
      Family::Bind(sync, binder);
      scripts.push_back(&script);
      syncs.push_back(&sync);
    }
    for (auto* sync : syncs) {
      models.push_back(std::make_unique<typename Family::Sync::Model>());
      sync->AssignModel(models.back().get());
      sync->OnFrame();
    }
  }
};

// Nothing changed: one by-name read and one model read per binder. The counters give the size
// of one sync component, binder and model, without heap parts (texts, the binder list).
template <class Family>
void BM_PassNothingDue(benchmark::State& state) {
  Scene<Family> scene;
  for (auto _ : state) {
    for (auto* sync : scene.syncs) sync->OnFrame();
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
  state.counters["sync_bytes"] = sizeof(typename Family::Sync);
  state.counters["binder_bytes"] = sizeof(typename Family::Binder);
  state.counters["model_bytes"] = sizeof(typename Family::Sync::Model);
}

// Every property changed since the last frame: two by-name reads, a model write, its change
// event and the push back through the cached setter, per binder.
template <class Family>
void BM_PassAllDue(benchmark::State& state) {
  Scene<Family> scene;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    state.PauseTiming();
    for (auto* script : scene.scripts) Family::Change(*script, frame);
    state.ResumeTiming();
    for (auto* sync : scene.syncs) sync->OnFrame();
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

// The by-name read alone, for comparison with the whole pass.
template <class Family>
void BM_ByNameRead(benchmark::State& state) {
  Scene<Family> scene;
  typename Family::Binder binder;
  binder.Target = scene.scripts[0];
  binder.PropertyName = Family::kProperty;
  for (auto _ : state) {
    for (int i = 0; i < kProperties; ++i) benchmark::DoNotOptimize(binder.Read());
  }
  state.SetItemsProcessed(state.iterations() * kProperties);
}

BENCHMARK_TEMPLATE(BM_PassNothingDue, FloatFamily);
BENCHMARK_TEMPLATE(BM_PassNothingDue, StringFamily);
BENCHMARK_TEMPLATE(BM_PassNothingDue, Vector3Family);
BENCHMARK_TEMPLATE(BM_PassAllDue, FloatFamily);
BENCHMARK_TEMPLATE(BM_PassAllDue, StringFamily);
BENCHMARK_TEMPLATE(BM_PassAllDue, Vector3Family);
BENCHMARK_TEMPLATE(BM_ByNameRead, FloatFamily);
BENCHMARK_TEMPLATE(BM_ByNameRead, StringFamily);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
