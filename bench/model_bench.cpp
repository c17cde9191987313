// Cost of one synced property through each model type: the full-model encode, the whole life of
// one local change (write, measure, delta write, the room's echo read back and acknowledged) and
// the decode of a room value. One property per iteration, so the time per iteration is the time
// per property.

#include <benchmark/benchmark.h>

#include <vector>

#include "net/client/StreamEventDispatcher.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/StreamContext.h"
#include "property_sync/RealtimeBoolModel.h"
#include "property_sync/RealtimeColorModel.h"
#include "property_sync/RealtimeFloatModel.h"
#include "property_sync/RealtimeIntModel.h"
#include "property_sync/RealtimeStringModel.h"
#include "property_sync/RealtimeVector3Model.h"

namespace arena {
namespace {

// Two different values per model and a way to write them.
template <class M>
struct Values;
template <>
struct Values<RealtimeBoolModel> {
  static void Set(RealtimeBoolModel& m, bool second) { m.boolProperty(second); }
};
template <>
struct Values<RealtimeIntModel> {
  static void Set(RealtimeIntModel& m, bool second) { m.intProperty(second ? -123456 : 987); }
};
template <>
struct Values<RealtimeFloatModel> {
  static void Set(RealtimeFloatModel& m, bool second) { m.floatProperty(second ? 1.5f : -2.25f); }
};
template <>
struct Values<RealtimeStringModel> {
  // A hero stats line is the longest text the game sends.
  static void Set(RealtimeStringModel& m, bool second) {
    m.stringProperty(second ? "HP 120 / ATK 35 / DEF 12 / SPD 7"
                            : "HP 95 / ATK 41 / DEF 9 / SPD 8");
  }
};
template <>
struct Values<RealtimeColorModel> {
  static void Set(RealtimeColorModel& m, bool second) {
    m.colorProperty(second ? Color(1, 0.25f, 0, 1) : Color(0, 0.5f, 1, 0.75f));
  }
};
template <>
struct Values<RealtimeVector3Model> {
  static void Set(RealtimeVector3Model& m, bool second) {
    m.vector3Property(second ? Vector3(1, 2, 3) : Vector3(-4, 0.5f, 8));
  }
};

template <class M>
void EncodeFull(benchmark::State& state) {
  M model;
  Values<M>::Set(model, true);
  auto full = net::StreamContext::FullModel();
  std::vector<std::uint8_t> buffer;
  buffer.reserve(64);
  for (auto _ : state) {
    buffer.clear();
    net::WriteStream stream(buffer);
    benchmark::DoNotOptimize(model.WriteLength(full));
    model.Write(stream, full);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations());
}

template <class M>
void SendLocalChange(benchmark::State& state) {
  M model;
  net::StreamEventDispatcher dispatcher;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(64);
  std::uint32_t update = 0;
  for (auto _ : state) {
    Values<M>::Set(model, (update & 1) != 0);
    auto delta = net::StreamContext::ReliableDelta(&dispatcher, ++update);
    buffer.clear();
    net::WriteStream stream(buffer);
    benchmark::DoNotOptimize(model.WriteLength(delta));
    model.Write(stream, delta);
    net::ReadStream echo(buffer);
    model.ReadFromRoom(echo, delta);
    dispatcher.Dispatch(update);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class M>
void Decode(benchmark::State& state) {
  std::vector<std::uint8_t> room[2];
  for (int i = 0; i < 2; ++i) {
    M peer;
    Values<M>::Set(peer, i == 1);
    auto full = net::StreamContext::FullModel();
    net::WriteStream stream(room[i]);
    peer.WriteLength(full);
    peer.Write(stream, full);
  }
  M model;
  auto context = net::StreamContext::ReliableDelta(nullptr, 0);
  std::size_t n = 0;
  for (auto _ : state) {
    net::ReadStream stream(room[n++ & 1]);
    model.ReadFromRoom(stream, context);
    benchmark::DoNotOptimize(&model);
  }
  state.SetItemsProcessed(state.iterations());
}

#define ARENA_MODEL_BENCH(M)              \
  BENCHMARK_TEMPLATE(EncodeFull, M);      \
  BENCHMARK_TEMPLATE(SendLocalChange, M); \
  BENCHMARK_TEMPLATE(Decode, M)

ARENA_MODEL_BENCH(RealtimeBoolModel);
ARENA_MODEL_BENCH(RealtimeIntModel);
ARENA_MODEL_BENCH(RealtimeFloatModel);
ARENA_MODEL_BENCH(RealtimeStringModel);
ARENA_MODEL_BENCH(RealtimeColorModel);
ARENA_MODEL_BENCH(RealtimeVector3Model);

}  // namespace
}  // namespace arena

BENCHMARK_MAIN();
