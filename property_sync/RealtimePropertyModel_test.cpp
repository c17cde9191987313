#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "property_sync/RealtimeBoolModel.h"
#include "property_sync/RealtimeColorModel.h"
#include "property_sync/RealtimeFloatModel.h"
#include "property_sync/RealtimeIntModel.h"
#include "property_sync/RealtimeStringModel.h"
#include "property_sync/RealtimeVector3Model.h"

namespace arena {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the tests need to drive each family member through its own public names, with three
// values that differ from each other and from the start value.
template <class M>
struct Family;

template <>
struct Family<RealtimeBoolModel> {
  using Value = bool;
  static Value Start() { return false; }
  static Value A() { return true; }
  // Only two values: B and C are both the start value, which still differs from A.
  static Value B() { return false; }
  static Value C() { return false; }
  static Value Get(const RealtimeBoolModel& m) { return m.boolProperty(); }
  static void Set(RealtimeBoolModel& m, Value v) { m.boolProperty(v); }
  static auto& Event(RealtimeBoolModel& m) { return m.boolPropertyDidChange; }
  static constexpr auto kId = RealtimeBoolModel::PropertyID::BoolProperty;
  static constexpr std::uint8_t kKey = 0x09;
};

template <>
struct Family<RealtimeIntModel> {
  using Value = std::int32_t;
  static Value Start() { return 0; }
  static Value A() { return 4; }
  static Value B() { return -9; }
  static Value C() { return 300; }
  static Value Get(const RealtimeIntModel& m) { return m.intProperty(); }
  static void Set(RealtimeIntModel& m, Value v) { m.intProperty(v); }
  static auto& Event(RealtimeIntModel& m) { return m.intPropertyDidChange; }
  static constexpr auto kId = RealtimeIntModel::PropertyID::IntProperty;
  static constexpr std::uint8_t kKey = 0x09;
};

template <>
struct Family<RealtimeFloatModel> {
  using Value = float;
  static Value Start() { return 0; }
  static Value A() { return 1.5f; }
  static Value B() { return -7.25f; }
  static Value C() { return 1e-20f; }
  static Value Get(const RealtimeFloatModel& m) { return m.floatProperty(); }
  static void Set(RealtimeFloatModel& m, Value v) { m.floatProperty(v); }
  static auto& Event(RealtimeFloatModel& m) { return m.floatPropertyDidChange; }
  static constexpr auto kId = RealtimeFloatModel::PropertyID::FloatProperty;
  static constexpr std::uint8_t kKey = 0x0A;
};

template <>
struct Family<RealtimeStringModel> {
  using Value = Text;
  static Value Start() { return std::nullopt; }
  static Value A() { return "red"; }
  static Value B() { return "blue team"; }
  static Value C() { return ""; }
  static Value Get(const RealtimeStringModel& m) { return m.stringProperty(); }
  static void Set(RealtimeStringModel& m, Value v) { m.stringProperty(v); }
  static auto& Event(RealtimeStringModel& m) { return m.stringPropertyDidChange; }
  static constexpr auto kId = RealtimeStringModel::PropertyID::StringProperty;
  static constexpr std::uint8_t kKey = 0x0C;
};

template <>
struct Family<RealtimeColorModel> {
  using Value = Color;
  static Value Start() { return {0, 0, 0, 0}; }
  static Value A() { return Color::Red(); }
  static Value B() { return {0.25f, 0.5f, 0.75f, 1}; }
  static Value C() { return Color::White(); }
  static Value Get(const RealtimeColorModel& m) { return m.colorProperty(); }
  static void Set(RealtimeColorModel& m, Value v) { m.colorProperty(v); }
  static auto& Event(RealtimeColorModel& m) { return m.colorPropertyDidChange; }
  static constexpr auto kId = RealtimeColorModel::PropertyID::ColorProperty;
  static constexpr std::uint8_t kKey = 0x0C;
};

template <>
struct Family<RealtimeVector3Model> {
  using Value = Vector3;
  static Value Start() { return {0, 0, 0}; }
  static Value A() { return {1, 2, 3}; }
  static Value B() { return {-4, 0.5f, 8}; }
  static Value C() { return {0, -1, 0}; }
  static Value Get(const RealtimeVector3Model& m) { return m.vector3Property(); }
  static void Set(RealtimeVector3Model& m, Value v) { m.vector3Property(v); }
  static auto& Event(RealtimeVector3Model& m) { return m.vector3PropertyDidChange; }
  static constexpr auto kId = RealtimeVector3Model::PropertyID::Vector3Property;
  static constexpr std::uint8_t kKey = 0x0C;
};

net::StreamContext Reliable(net::StreamEventDispatcher* d, std::uint32_t updateID) {
  return net::StreamContext::ReliableDelta(d, updateID);
}
net::StreamContext Unreliable(net::StreamEventDispatcher* d) {
  return net::StreamContext::UnreliableDelta(d);
}
net::StreamContext Full(net::StreamEventDispatcher* d) {
  return net::StreamContext::FullModel(d);
}

// WriteLength then Write, as the service does; checks the measure matches what was written.
template <class M>
Bytes Send(M& model, net::StreamContext context) {
  Bytes out;
  net::WriteStream stream(out);
  std::int32_t length = model.WriteLength(context);
  model.Write(stream, context);
  EXPECT_EQ(static_cast<std::size_t>(length), out.size());
  return out;
}

template <class M>
std::int32_t Length(M& model, net::StreamContext context) {
  return model.WriteLength(context);
}

// The room's bytes for `value`: what another client's full-model write carries.
template <class M>
Bytes RoomBytes(const typename Family<M>::Value& value) {
  M peer;
  Family<M>::Set(peer, value);
  return Send(peer, Full(nullptr));
}

template <class M>
void Receive(M& model, const Bytes& bytes, std::uint32_t updateID = 0) {
  net::ReadStream stream(bytes);
  auto context = net::StreamContext::ReliableDelta(nullptr, updateID);
  model.ReadFromRoom(stream, context);
  EXPECT_FALSE(stream.failed()) << stream.error();
}

struct StaleCounter : net::ModelObserver {
  int count = 0;
  void OnModelReliableLengthStale(net::RealtimeModel&) override { ++count; }
};

template <class M>
class ModelFamilyTest : public ::testing::Test {
 protected:
  using F = Family<M>;
  using V = typename F::Value;

  void SetUp() override {
    model.SetLog(&log);
    model.SetObserver(&stale);
    F::Event(model).AddHandler(&owner, [this](M& m, const V& v) {
      EXPECT_EQ(&m, &model);
      events.push_back(v);
    });
  }

  Log log;
  net::StreamEventDispatcher dispatcher{&log};
  Object owner;  // the fixture's handler belongs to it
  M model;
  StaleCounter stale;
  std::vector<V> events;
};

using Models = ::testing::Types<RealtimeBoolModel, RealtimeIntModel, RealtimeFloatModel,
                                RealtimeStringModel, RealtimeColorModel, RealtimeVector3Model>;
TYPED_TEST_SUITE(ModelFamilyTest, Models);

TYPED_TEST(ModelFamilyTest, WritingTheVisibleValueAgainChangesNothing) {
  using F = Family<TypeParam>;
  EXPECT_EQ(static_cast<std::uint32_t>(F::kId), 1u);
  EXPECT_TRUE(this->model.fresh());
  EXPECT_EQ(F::Get(this->model), F::Start());
  F::Set(this->model, F::Start());
  EXPECT_TRUE(this->events.empty());
  EXPECT_EQ(this->stale.count, 0);
  auto context = Reliable(&this->dispatcher, 1);
  EXPECT_EQ(this->model.WriteLength(context), 0);
  EXPECT_TRUE(Send(this->model, context).empty());
  EXPECT_EQ(this->dispatcher.registrationCount(), 0u);
}

// A local value shows at once, leaves on the reliable channel only, hides room values while it
// is in flight, and gives way to the confirmed value once the room echoed its update.
TYPED_TEST(ModelFamilyTest, LifeOfALocalValue) {
  using F = Family<TypeParam>;
  auto& model = this->model;
  auto& dispatcher = this->dispatcher;

  F::Set(model, F::A());
  EXPECT_EQ(F::Get(model), F::A());
  ASSERT_EQ(this->events.size(), 1u);
  EXPECT_EQ(this->events[0], F::A());
  EXPECT_EQ(this->stale.count, 1);
  EXPECT_TRUE(model.cache().pending().*TypeParam::Traits::kSet);

  // The unreliable channel never carries it, however often it is asked.
  auto unreliable = Unreliable(&dispatcher);
  EXPECT_EQ(model.WriteLength(unreliable), 0);
  EXPECT_TRUE(Send(model, unreliable).empty());
  EXPECT_EQ(dispatcher.registrationCount(), 0u);

  // Sent under update 7: in flight, still visible, ClearCache registered for 7.
  Bytes sent = Send(model, Reliable(&dispatcher, 7));
  EXPECT_EQ(sent, RoomBytes<TypeParam>(F::A()));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], F::kKey);
  EXPECT_EQ(this->stale.count, 2);
  EXPECT_TRUE(dispatcher.HasRegistrations(7));
  EXPECT_EQ(model.cache().inFlightCount(), 1u);
  EXPECT_EQ(Length(model, Reliable(&dispatcher, 8)), 0);
  EXPECT_EQ(F::Get(model), F::A());

  // Another client's value arrives meanwhile: confirmed, silent, hidden.
  Receive(model, RoomBytes<TypeParam>(F::B()));
  EXPECT_EQ(F::Get(model), F::A());
  EXPECT_EQ(this->events.size(), 1u);
  EXPECT_FALSE(model.fresh());

  // A second local value goes out under update 8.
  F::Set(model, F::C());
  EXPECT_EQ(this->events.size(), 2u);
  Send(model, Reliable(&dispatcher, 8));
  EXPECT_EQ(model.cache().inFlightCount(), 2u);

  // Echo of 7 read and acknowledged: 8 stays in flight and keeps showing.
  Receive(model, RoomBytes<TypeParam>(F::A()), 7);
  dispatcher.Dispatch(7);
  EXPECT_EQ(model.cache().inFlightCount(), 1u);
  EXPECT_EQ(F::Get(model), F::C());
  EXPECT_TRUE(dispatcher.HasRegistrations(8));

  // Another value lands before our echo of 8 is acknowledged; after the ack the confirmed value
  // shows, without an event.
  Receive(model, RoomBytes<TypeParam>(F::B()));
  dispatcher.Dispatch(8);
  EXPECT_EQ(model.cache().inFlightCount(), 0u);
  EXPECT_EQ(F::Get(model), F::B());
  EXPECT_EQ(this->events.size(), 2u);
  EXPECT_EQ(dispatcher.registrationCount(), 0u);

  // Nothing local any more: a changed room value raises the event, an unchanged one does not.
  Receive(model, RoomBytes<TypeParam>(F::A()));
  Receive(model, RoomBytes<TypeParam>(F::A()));
  ASSERT_EQ(this->events.size(), 3u);
  EXPECT_EQ(this->events[2], F::A());
  EXPECT_EQ(this->log.Count(LogLevel::Exception), 0u);
}

// Every step that changes the visible value is noticed by a watcher first, the silent ones
// included; a watcher that stopped watching, or whose owner is gone, hears nothing.
TYPED_TEST(ModelFamilyTest, WatchersNoticeEveryChangeOfTheVisibleValue) {
  using F = Family<TypeParam>;
  using V = typename F::Value;
  auto& model = this->model;
  auto& dispatcher = this->dispatcher;
  int notices = 0;
  Object watcher;
  model.WatchVisibleValue(watcher, [&] { ++notices; });
  int noticesAtEvent = -1;
  F::Event(model).AddHandler([&](TypeParam&, const V&) { noticesAtEvent = notices; });

  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"local write", [&] { F::Set(model, F::A()); }},
      {"sent", [&] { Send(model, Reliable(&dispatcher, 7)); }},
      {"room value hidden", [&] { Receive(model, RoomBytes<TypeParam>(F::B())); }},
      {"acknowledged: the room value surfaces", [&] { dispatcher.Dispatch(7); }},
      {"room value", [&] { Receive(model, RoomBytes<TypeParam>(F::A())); }},
      {"local write again", [&] { F::Set(model, F::C()); }},
      {"full-model write flattens", [&] { Send(model, Full(&dispatcher)); }},
      {"room value after the flatten", [&] { Receive(model, RoomBytes<TypeParam>(F::B())); }},
  };
  int changes = 0;
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    const V before = F::Get(model);
    const int noticesBefore = notices;
    const std::size_t eventsBefore = this->events.size();
    noticesAtEvent = -1;
    step();
    if (F::Get(model) == before) continue;
    ++changes;
    EXPECT_GT(notices, noticesBefore);
    if (this->events.size() > eventsBefore) {
      EXPECT_GT(noticesAtEvent, noticesBefore) << "the notice comes before the change event";
    }
  }
  EXPECT_GE(changes, 3) << "the steps must change the value, the silent surfacing among them";

  model.UnwatchVisibleValue(watcher);
  const int stopped = notices;
  F::Set(model, F::A());
  EXPECT_EQ(notices, stopped) << "no notice once unwatched";

  auto gone = std::make_unique<Object>();
  int late = 0;
  model.WatchVisibleValue(*gone, [&] { ++late; });
  gone.reset();
  F::Set(model, F::C());
  EXPECT_EQ(late, 0) << "no notice once the owner is destroyed";
}

TYPED_TEST(ModelFamilyTest, AFullModelWriteFlattensAndRegistersNothing) {
  using F = Family<TypeParam>;
  auto& model = this->model;
  F::Set(model, F::A());
  Send(model, Reliable(&this->dispatcher, 1));
  F::Set(model, F::C());

  Bytes full = Send(model, Full(&this->dispatcher));
  EXPECT_EQ(full, RoomBytes<TypeParam>(F::C()));
  EXPECT_EQ(model.cache().inFlightCount(), 0u);
  EXPECT_FALSE(model.cache().pending().*TypeParam::Traits::kSet);
  EXPECT_EQ(F::Get(model), F::C());
  EXPECT_EQ(Length(model, Reliable(nullptr, 2)), 0);
  // Only the earlier delta registered; the full write added nothing.
  EXPECT_EQ(this->dispatcher.registrationCount(), 1u);
  EXPECT_TRUE(this->dispatcher.HasRegistrations(1));

  // The override is over: the next room value shows and fires.
  Receive(model, RoomBytes<TypeParam>(F::B()));
  EXPECT_EQ(F::Get(model), F::B());
  EXPECT_EQ(this->events.back(), F::B());
}

TYPED_TEST(ModelFamilyTest, WritingANewValueThenTheOldOneSendsTheOldOne) {
  using F = Family<TypeParam>;
  F::Set(this->model, F::A());
  F::Set(this->model, F::Start());
  EXPECT_EQ(this->events, (std::vector<typename F::Value>{F::A(), F::Start()}));
  EXPECT_EQ(Send(this->model, Reliable(&this->dispatcher, 3)), RoomBytes<TypeParam>(F::Start()));
}

TYPED_TEST(ModelFamilyTest, UnknownPropertiesBeforeAndAfterPropertyOneAreSkipped) {
  using F = Family<TypeParam>;
  Bytes bytes;
  net::WriteStream out(bytes);
  out.WriteStringProperty(2, "not ours");
  out.WriteVarintProperty(3, 99);
  out.WriteFloatProperty(4, 2.0f);
  Bytes value = RoomBytes<TypeParam>(F::A());
  bytes.insert(bytes.end(), value.begin(), value.end());
  out.WriteVarintProperty(2, 5);
  Receive(this->model, bytes);
  EXPECT_EQ(F::Get(this->model), F::A());
  EXPECT_EQ(this->events.size(), 1u);
}

TYPED_TEST(ModelFamilyTest, MalformedRoomDataStopsReadAndKeepsTheConfirmedValue) {
  using F = Family<TypeParam>;
  Receive(this->model, RoomBytes<TypeParam>(F::A()));
  ASSERT_EQ(this->events.size(), 1u);

  const Bytes wrongKind = F::kKey == 0x09 ? Bytes{0x0A, 0, 0, 0x80, 0x3F} : Bytes{0x09, 0x01};
  Bytes truncated = RoomBytes<TypeParam>(F::B());
  truncated.pop_back();
  Bytes goodThenBad = RoomBytes<TypeParam>(F::B());
  goodThenBad.push_back(0x0B);
  std::vector<std::pair<const char*, Bytes>> cases = {
      {"truncated payload", truncated},
      {"wrong kind for property 1", wrongKind},
      {"six-byte varint", {0x09, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {"length past end", {0x0C, 0x10, 0x00}},
      {"unknown kind", {0x0F, 0x00}},
  };
  if constexpr (std::is_same_v<TypeParam, RealtimeColorModel> ||
                std::is_same_v<TypeParam, RealtimeVector3Model>) {
    cases.push_back({"one float instead of all components", {0x0C, 0x04, 0, 0, 0x80, 0x3F}});
  }
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    net::ReadStream stream(bytes);
    net::StreamContext context;
    this->model.ReadFromRoom(stream, context);
    EXPECT_TRUE(stream.failed());
    EXPECT_FALSE(stream.error().empty());
    EXPECT_EQ(F::Get(this->model), F::A());
    EXPECT_EQ(this->events.size(), 1u);
  }

  // A good property 1 ahead of the fault is applied; the read stops at the fault.
  net::ReadStream stream(goodThenBad);
  net::StreamContext context;
  this->model.ReadFromRoom(stream, context);
  EXPECT_TRUE(stream.failed());
  EXPECT_EQ(F::Get(this->model), F::B());
}

TYPED_TEST(ModelFamilyTest, AThrowingHandlerIsLoggedAndLaterHandlersAreSkipped) {
  using F = Family<TypeParam>;
  using V = typename F::Value;
  int later = 0;
  int removed = 0;
  auto& event = F::Event(this->model);
  auto removedId = event.AddHandler([&](TypeParam&, const V&) { ++removed; });
  event.AddHandler([](TypeParam&, const V&) { throw std::runtime_error("binder failed"); });
  event.AddHandler([&](TypeParam&, const V&) { ++later; });
  event.RemoveHandler(removedId);
  event.RemoveHandler(removedId);  // not there: nothing happens
  Object stranger;
  event.RemoveHandler(&stranger);       // an owner that never subscribed: nothing happens
  EXPECT_EQ(event.handlerCount(), 3u);  // the fixture's, the thrower, `later`

  EXPECT_NO_THROW(F::Set(this->model, F::A()));
  EXPECT_EQ(F::Get(this->model), F::A());  // state was updated before the raise
  EXPECT_EQ(this->events.size(), 1u);      // added first, still ran
  EXPECT_EQ(later, 0);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(this->log.Count(LogLevel::Exception), 1u);
  EXPECT_TRUE(this->log.Contains(LogLevel::Exception, TypeParam::Traits::kEventName));
  EXPECT_TRUE(this->log.Contains(LogLevel::Exception, "binder failed"));

  // The same holds when the change comes from the room.
  Send(this->model, Full(nullptr));
  EXPECT_NO_THROW(Receive(this->model, RoomBytes<TypeParam>(F::B())));
  EXPECT_EQ(this->log.Count(LogLevel::Exception), 2u);

  // The owner's handler is removed by owner.
  event.RemoveHandler(&this->owner);
  Receive(this->model, RoomBytes<TypeParam>(F::C()));
  EXPECT_EQ(this->events.size(), 2u);
}

TYPED_TEST(ModelFamilyTest, AWriteThroughAnotherDispatcherMovesTheRegistration) {
  using F = Family<TypeParam>;
  net::StreamEventDispatcher other;
  F::Set(this->model, F::A());
  Send(this->model, Reliable(&this->dispatcher, 1));
  F::Set(this->model, F::C());
  Send(this->model, Reliable(&other, 2));
  EXPECT_EQ(this->dispatcher.registrationCount(), 0u);
  EXPECT_TRUE(other.HasRegistrations(2));
  other.Dispatch(2);  // clears update 1 too: it is older
  EXPECT_EQ(this->model.cache().inFlightCount(), 0u);
}

TYPED_TEST(ModelFamilyTest, ReplacingTheParentUnsubscribesAndKeepsTheOverride) {
  using F = Family<TypeParam>;
  TypeParam newParent;
  F::Set(this->model, F::A());
  Send(this->model, Reliable(&this->dispatcher, 1));
  this->model.SetParent(&newParent);
  EXPECT_EQ(this->dispatcher.registrationCount(), 0u);
  this->dispatcher.Dispatch(1);
  EXPECT_EQ(this->model.cache().inFlightCount(), 1u);
  EXPECT_EQ(F::Get(this->model), F::A());
}

TYPED_TEST(ModelFamilyTest, ModelAndDispatcherMayGoInEitherOrder) {
  using F = Family<TypeParam>;
  {
    auto model = std::make_unique<TypeParam>();
    F::Set(*model, F::A());
    Send(*model, Reliable(&this->dispatcher, 1));
    model.reset();
    EXPECT_EQ(this->dispatcher.registrationCount(), 0u);
    this->dispatcher.Dispatch(1);
  }
  {
    TypeParam model;
    auto dispatcher = std::make_unique<net::StreamEventDispatcher>();
    F::Set(model, F::A());
    Send(model, Reliable(dispatcher.get(), 1));
    dispatcher.reset();
    F::Set(model, F::C());
    Send(model, Reliable(&this->dispatcher, 2));  // the old one is gone: not touched
    EXPECT_TRUE(this->dispatcher.HasRegistrations(2));
  }
}

// Room bytes of any shape never break a model: the read ends (cleanly or failed) and the model
// still sends and receives afterwards.
TYPED_TEST(ModelFamilyTest, ArbitraryRoomBytesNeverBreakTheModel) {
  using F = Family<TypeParam>;
  // Mostly bytes that make plausible keys and lengths, so reads get past the first byte.
  const std::uint8_t alphabet[] = {0x09, 0x0A, 0x0C, 0x10, 0x04, 0x00, 0x01, 0x7F,
                                   0x80, 0xFF, 0x3F, 0x0B, 0x12, 0x1C, 0x0F, 0xC0};
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int i = 0; i < 3000; ++i) {
    Bytes bytes(static_cast<std::size_t>(length(rng)));
    for (auto& b : bytes) b = alphabet[pick(rng)];
    net::ReadStream stream(bytes);
    net::StreamContext context;
    this->model.ReadFromRoom(stream, context);
    ASSERT_LE(stream.position(), bytes.size());
  }
  F::Set(this->model, F::A());
  F::Set(this->model, F::B());
  EXPECT_EQ(Send(this->model, Reliable(&this->dispatcher, 1)), RoomBytes<TypeParam>(F::B()));
  Receive(this->model, RoomBytes<TypeParam>(F::A()), 1);
  this->dispatcher.Dispatch(1);
  EXPECT_EQ(F::Get(this->model), F::A());
}

// The wire bytes of each model, measured, sent and read back. A value equal to the start value is
// not a change, so its delta is empty and only the full-model write carries it.
TEST(ModelWireTest, BytesOfEachModelRoundTrip) {
  struct Case {
    std::string name;
    std::function<Bytes()> delta;
    std::function<Bytes()> full;
    Bytes expected;
    std::function<bool(const Bytes&)> readsBack;
  };
  auto make = []<class M>(std::string name, const typename Family<M>::Value& value,
                          const typename Family<M>::Value& back, Bytes expected, M*) {
    using F = Family<M>;
    return Case{std::move(name),
                [value] {
                  M m;
                  F::Set(m, value);
                  net::StreamEventDispatcher d;
                  return Send(m, Reliable(&d, 1));
                },
                [value] {
                  M m;
                  F::Set(m, value);
                  return Send(m, Full(nullptr));
                },
                std::move(expected),
                [back](const Bytes& bytes) {
                  M m;
                  F::Set(m,
                         F::C());  // confirmed stays start, so the read is a change for most cases
                  Send(m, Full(nullptr));
                  Receive(m, bytes);
                  return F::Get(m) == back;
                }};
  };
  RealtimeBoolModel* b = nullptr;
  RealtimeIntModel* i = nullptr;
  RealtimeFloatModel* f = nullptr;
  RealtimeStringModel* s = nullptr;
  RealtimeColorModel* c = nullptr;
  RealtimeVector3Model* v = nullptr;
  const Case cases[] = {
      make("bool true", true, true, {0x09, 0x01}, b),
      make("bool false", false, false, {0x09, 0x00}, b),
      make("int 0", 0, 0, {0x09, 0x00}, i),
      make("int 1", 1, 1, {0x09, 0x01}, i),
      make("int 127", 127, 127, {0x09, 0x7F}, i),
      make("int 128", 128, 128, {0x09, 0x80, 0x01}, i),
      make("int -1", -1, -1, {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, i),
      make("int min", INT_MIN, INT_MIN, {0x09, 0x80, 0x80, 0x80, 0x80, 0x08}, i),
      make("int max", INT_MAX, INT_MAX, {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}, i),
      make("float 1.5", 1.5f, 1.5f, {0x0A, 0x00, 0x00, 0xC0, 0x3F}, f),
      make("float -inf", -INFINITY, -INFINITY, {0x0A, 0x00, 0x00, 0x80, 0xFF}, f),
      make("string empty", Text(""), Text(""), {0x0C, 0x00}, s),
      make("string null", Text(), Text(""), {0x0C, 0x00}, s),
      make("string h\xC3\xA9llo", Text("h\xC3\xA9llo"), Text("h\xC3\xA9llo"),
           {0x0C, 0x06, 'h', 0xC3, 0xA9, 'l', 'l', 'o'}, s),
      make("colour", Color(1, 0.5f, 0, 1), Color(1, 0.5f, 0, 1),
           {0x0C, 0x10, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x80, 0x3F},
           c),
      make("vector", Vector3(1, -2, 0.5f), Vector3(1, -2, 0.5f),
           {0x0C, 0x0C, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F}, v),
  };
  const std::vector<std::string> startValues = {"bool false", "int 0", "string null"};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.full(), tc.expected);
    bool isStart = std::find(startValues.begin(), startValues.end(), tc.name) != startValues.end();
    EXPECT_EQ(tc.delta(), isStart ? Bytes{} : tc.expected);
    EXPECT_TRUE(tc.readsBack(tc.expected));
  }
}

TEST(ModelEqualityTest, NaNIsAlwaysAChange) {
  RealtimeFloatModel model;
  int events = 0;
  model.floatPropertyDidChange.AddHandler([&](RealtimeFloatModel&, float v) {
    EXPECT_TRUE(std::isnan(v));
    ++events;
  });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  model.floatProperty(nan);
  model.floatProperty(nan);
  EXPECT_EQ(events, 2);

  Send(model, Full(nullptr));  // nothing pending any more
  Bytes roomNaN = RoomBytes<RealtimeFloatModel>(nan);
  Receive(model, roomNaN);
  Receive(model, roomNaN);
  EXPECT_EQ(events, 4);
}

TEST(ModelEqualityTest, NullAndEmptyTextAreDifferentLocally) {
  RealtimeStringModel model;
  std::vector<Text> events;
  model.stringPropertyDidChange.AddHandler(
      [&](RealtimeStringModel&, const Text& v) { events.push_back(v); });
  model.stringProperty(Text(""));
  model.stringProperty(std::nullopt);
  model.stringProperty(std::nullopt);
  EXPECT_EQ(events, (std::vector<Text>{Text(""), std::nullopt}));
  EXPECT_EQ(model.stringProperty(), std::nullopt);

  // From the room, count 0 is the empty string, never null.
  Send(model, Full(nullptr));
  Receive(model, {0x0C, 0x00});
  EXPECT_EQ(model.stringProperty(), Text(""));
  EXPECT_EQ(events.back(), Text(""));
}

TEST(ModelEqualityTest, ColourAndVectorChangesBelowTheThresholdAreIgnored) {
  // 3e-6 on each of three components: 2.7e-11 squared in all, below the 1e-10 threshold;
  // 1e-5 on one component is just at it and counts as a change.
  RealtimeVector3Model vector;
  RealtimeColorModel colour;
  int events = 0;
  vector.vector3PropertyDidChange.AddHandler([&](auto&, const Vector3&) { ++events; });
  colour.colorPropertyDidChange.AddHandler([&](auto&, const Color&) { ++events; });

  vector.vector3Property({3e-6f, 3e-6f, -3e-6f});
  colour.colorProperty({3e-6f, 0, 3e-6f, 3e-6f});
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Length(vector, Reliable(nullptr, 1)), 0);
  EXPECT_EQ(Length(colour, Reliable(nullptr, 1)), 0);

  vector.vector3Property({1.1e-5f, 0, 0});
  colour.colorProperty({0, 0, 0, 1.1e-5f});
  EXPECT_EQ(events, 2);

  // A room value within the threshold of the previous confirmed value is not a change either.
  Send(vector, Full(nullptr));
  Receive(vector, RoomBytes<RealtimeVector3Model>({1.1e-5f, 3e-6f, 0}));
  EXPECT_EQ(events, 2);
}

}  // namespace
}  // namespace arena
