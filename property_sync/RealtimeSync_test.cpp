/*
 * Runs the six sync families through the same scenarios against a real engine and real models,
 * with bytes encoded by a second model standing in for the room. A kit gives the shared tests one
 * set of names for a family, and the fixture builds one object whose scripts are bound in order by
 * the sync component under test. From there a test changes a script field and runs a frame, or
 * feeds room bytes to the model, and checks the fields, the model's value and the bytes waiting to
 * be sent. Suites for single families follow, covering approximate equality, null and in-place
 * texts, NaN, and binder lists replaced during use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/Engine.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/StreamContext.h"
#include "property_sync/BoolValuePropertyBinder.h"
#include "property_sync/ColorValuePropertyBinder.h"
#include "property_sync/ConnectFloatToFloatPropertyBinder.h"
#include "property_sync/DebugScript.h"
#include "property_sync/IntValuePropertyBinder.h"
#include "property_sync/RealtimeBoolSync.h"
#include "property_sync/RealtimeColorSync.h"
#include "property_sync/RealtimeFloatSync.h"
#include "property_sync/RealtimeIntSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/RealtimeVector3Sync.h"
#include "property_sync/StringValuePropertyBinder.h"
#include "property_sync/Vector3ValuePropertyBinder.h"

namespace arena {

// GoogleTest prints the operands of a failed comparison through these. It finds them by
// argument-dependent lookup, which does not look into the unnamed namespace below, so they stand
// outside it.
std::ostream& operator<<(std::ostream& os, const Color& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
std::ostream& operator<<(std::ostream& os, const Vector3& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

// One sync family as the tests drive it: the DebugScript field it binds, the model's accessor
// and four values (the model's default first, all different).
template <class TSync, class TBinder>
struct KitBase {
  using Sync = TSync;
  using Binder = TBinder;
  using Model = typename TSync::Model;
  using Value = typename TSync::Value;
  using List = std::vector<std::shared_ptr<typename TSync::Binder>>;
};

// A bool has two values, so here v[2] equals v[0] and v[3] equals v[1]. Neighbouring entries still
// differ, so a shared test should step between neighbours: a check that tells v[1] from v[3]
// proves nothing for this family.
struct BoolKit : KitBase<RealtimeBoolSync, BoolValuePropertyBinder> {
  static constexpr const char* kProperty = "booleanProperty";
  // A DebugScript property of a type this family's binder cannot bind. The error test renames a
  // working binder to it to get a "wrong type" failure. The int kit has to name a float property
  // here, since intProperty is its own.
  static constexpr const char* kOtherTypedProperty = "intProperty";
  static Value& Field(DebugScript& d) { return d.booleanProperty; }
  static Value Get(const Model& m) { return m.boolProperty(); }
  static void Set(Model& m, Value v) { m.boolProperty(v); }
  static auto BindersOf(const Sync& s) { return s.PropertyBinders(); }
  static void Bind(Sync& s, List list) { s.PropertyBinders(std::move(list)); }
  static void Update(Sync& s) { s.UpdateBoolProperty(); }
  static void Handle(Sync& s, Model& m, Value v) { s.ModelOnboolPropertyDidChange(m, v); }
  static std::vector<Value> Values() { return {false, true, false, true}; }
};
struct ColorKit : KitBase<RealtimeColorSync, ColorValuePropertyBinder> {
  static constexpr const char* kProperty = "colorProperty";
  static constexpr const char* kOtherTypedProperty = "intProperty";
  static Value& Field(DebugScript& d) { return d.colorProperty; }
  static Value Get(const Model& m) { return m.colorProperty(); }
  static void Set(Model& m, const Value& v) { m.colorProperty(v); }
  static auto BindersOf(const Sync& s) { return s.PropertyBinders(); }
  static void Bind(Sync& s, List list) { s.PropertyBinders(std::move(list)); }
  static void Update(Sync& s) { s.UpdateColorProperty(); }
  static void Handle(Sync& s, Model& m, const Value& v) { s.ModelOnColorPropertyDidChange(m, v); }
  static std::vector<Value> Values() {
    return {Color(), Color::Red(), Color::Blue(), Color(0.5f, 0.5f, 0.5f, 1)};
  }
};
struct FloatKit : KitBase<RealtimeFloatSync, ConnectFloatToFloatPropertyBinder> {
  static constexpr const char* kProperty = "floatProperty";
  static constexpr const char* kOtherTypedProperty = "intProperty";
  static Value& Field(DebugScript& d) { return d.floatProperty; }
  static Value Get(const Model& m) { return m.floatProperty(); }
  static void Set(Model& m, Value v) { m.floatProperty(v); }
  static auto BindersOf(const Sync& s) { return s.FloatPropertyBinders(); }
  static void Bind(Sync& s, List list) { s.FloatPropertyBinders(std::move(list)); }
  static void Update(Sync& s) { s.UpdateFloatProperty(); }
  static void Handle(Sync& s, Model& m, Value v) { s.ModelOnfloatPropertyDidChange(m, v); }
  static std::vector<Value> Values() { return {0.0f, 3.0f, 5.0f, 9.0f}; }
};
struct IntKit : KitBase<RealtimeIntSync, IntValuePropertyBinder> {
  static constexpr const char* kProperty = "intProperty";
  static constexpr const char* kOtherTypedProperty = "floatProperty";
  static Value& Field(DebugScript& d) { return d.intProperty; }
  static Value Get(const Model& m) { return m.intProperty(); }
  static void Set(Model& m, Value v) { m.intProperty(v); }
  static auto BindersOf(const Sync& s) { return s.IntPropertyBinders(); }
  static void Bind(Sync& s, List list) { s.IntPropertyBinders(std::move(list)); }
  static void Update(Sync& s) { s.UpdateIntProperty(); }
  static void Handle(Sync& s, Model& m, Value v) { s.ModelOnintPropertyDidChange(m, v); }
  static std::vector<Value> Values() { return {0, 3, 5, 9}; }
};
// The last value is the empty text, which the pass treats as the same value as the null in v[0].
// Shared tests reach v[3] from v[1] or v[2], so each such step is a visible change; a step from
// v[0] to v[3] would not be.
struct StringKit : KitBase<RealtimeStringSync, StringValuePropertyBinder> {
  static constexpr const char* kProperty = "stringProperty";
  static constexpr const char* kOtherTypedProperty = "intProperty";
  static Value& Field(DebugScript& d) { return d.stringProperty; }
  static Value Get(const Model& m) { return m.stringProperty(); }
  static void Set(Model& m, const Value& v) { m.stringProperty(v); }
  static auto BindersOf(const Sync& s) { return s.PropertyBinders(); }
  static void Bind(Sync& s, List list) { s.PropertyBinders(std::move(list)); }
  static void Update(Sync& s) { s.UpdateStringProperty(); }
  static void Handle(Sync& s, Model& m, const Value& v) { s.ModelOnStringPropertyDidChange(m, v); }
  static std::vector<Value> Values() { return {std::nullopt, Text("red"), Text("blue"), Text("")}; }
};
struct Vector3Kit : KitBase<RealtimeVector3Sync, Vector3ValuePropertyBinder> {
  static constexpr const char* kProperty = "vector3Property";
  static constexpr const char* kOtherTypedProperty = "intProperty";
  static Value& Field(DebugScript& d) { return d.vector3Property; }
  static Value Get(const Model& m) { return m.vector3Property(); }
  static void Set(Model& m, const Value& v) { m.vector3Property(v); }
  static auto BindersOf(const Sync& s) { return s.Vector3PropertyBinders(); }
  static void Bind(Sync& s, List list) { s.Vector3PropertyBinders(std::move(list)); }
  static void Update(Sync& s) { s.UpdateVector3Property(); }
  static void Handle(Sync& s, Model& m, const Value& v) { s.ModelOnvector3PropertyDidChange(m, v); }
  static std::vector<Value> Values() {
    return {Vector3(), Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)};
  }
};

using Bytes = std::vector<std::uint8_t>;

// Bytes the room would send for a model whose value is `value`.
template <class Kit>
Bytes RoomBytes(const typename Kit::Value& value) {
  // A throwaway model encodes the value with its own writer, so the tests hold no byte layout of
  // their own. The context asks for the whole model, not for a change to it.
  typename Kit::Model source;
  Kit::Set(source, value);
  net::StreamContext full;
  full.fullModel = true;
  source.WriteLength(full);
  Bytes bytes;
  net::WriteStream out(bytes);
  source.Write(out, full);
  return bytes;
}

// With the default updateID of 0 the bytes stand for somebody else's change. The echo of an update
// made by SendPending is read with 1, the id given to it there.
template <class Model>
void ReadRoom(Model& model, const Bytes& bytes, std::uint32_t updateID = 0) {
  net::ReadStream in(bytes);
  net::StreamContext context;
  context.reliableChannel = true;
  context.updateID = updateID;
  model.ReadFromRoom(in, context);
}

// What the model would send with the next reliable update; 0 when nothing.
template <class Model>
std::int32_t PendingBytes(Model& model) {
  // Only measures. Without a Write the change stays pending, so a test may check this and still
  // send the change afterwards.
  net::StreamContext delta;
  delta.reliableChannel = true;
  return model.WriteLength(delta);
}

// Sends the model's pending change as reliable update 1, with `dispatcher` to hear its echo; the
// bytes sent.
template <class Model>
Bytes SendPending(Model& model, net::StreamEventDispatcher& dispatcher) {
  // The id 1 ties three steps together: the update goes out as 1, its echo is read as 1, and
  // dispatcher.Dispatch(1) acknowledges it. Until that last step the model shows its own value and
  // hides what the room sends, so the dispatcher has to live until then.
  net::StreamContext delta;
  delta.reliableChannel = true;
  delta.updateID = 1;
  delta.dispatcher = &dispatcher;
  Bytes sent;
  net::WriteStream out(sent);
  model.WriteLength(delta);
  model.Write(out, delta);
  return sent;
}

template <class Kit>
class SyncTest : public ::testing::Test {
 protected:
  using Value = typename Kit::Value;
  using Model = typename Kit::Model;

  // Models outlive the engine's components, as the room's models outlive the scene's objects.
  std::vector<std::unique_ptr<Model>> models;
  // Members are destroyed in reverse order, so the engine and its components go before the models
  // declared above it. Swapping the two would leave components pointing at destroyed models.
  Engine engine;
  // Plain pointers; the engine owns the scripts. A second Build appends here and to `binders`, so
  // its first script has the index that scripts.size() gave before the call.
  std::vector<DebugScript*> scripts;
  std::vector<std::shared_ptr<typename Kit::Binder>> binders;
  typename Kit::Sync* sync = nullptr;
  const std::vector<Value> v = Kit::Values();

  // One networked object: a DebugScript per starting value, each bound by one binder (disabled
  // where `enabled` says so), and the sync component holding the binders in that order.
  void Build(const std::vector<Value>& starting, const std::vector<bool>& enabled = {}) {
    // OnCreate returns at once when it finds no binder, so the list has to be bound before it
    // runs. The scope holds creation back until this function ends, which lets Bind come after
    // AddComponent.
    Engine::BuildScope scope(engine);
    GameObject& object = engine.CreateObject("synced");
    typename Kit::List list;
    for (std::size_t i = 0; i < starting.size(); ++i) {
      DebugScript& script = object.AddComponent<DebugScript>();
      Kit::Field(script) = starting[i];
      auto binder = std::make_shared<typename Kit::Binder>();
      binder->Target = &script;
      binder->PropertyName = Kit::kProperty;
      // A list shorter than `starting` leaves the remaining binders enabled, so the default empty
      // list enables all of them.
      binder->Enabled = i < enabled.size() ? enabled[i] : true;
      scripts.push_back(&script);
      // Kept here as well as in the component's list, so that a test can break or repair a binder
      // after the build. It also means these binders live on when the list is replaced.
      binders.push_back(binder);
      list.push_back(binder);
    }
    sync = &object.AddComponent<typename Kit::Sync>();
    Kit::Bind(*sync, std::move(list));
  }

  // Looks at the script's field directly and not through the binder, so a check does not depend on
  // the code under test.
  Value At(std::size_t i) const { return Kit::Field(*scripts[i]); }
  // Writes the field as game code would, telling nobody. The sync component can notice the change
  // only by reading the binder in a later pass.
  void Change(std::size_t i, const Value& value) { Kit::Field(*scripts[i]) = value; }

  // The sync component keeps a pointer to its model, so each model is allocated on its own and
  // stays put while the vector grows. The log is where a model records a failure thrown by a
  // change handler.
  Model& NewModel() {
    models.push_back(std::make_unique<Model>());
    models.back()->SetLog(&engine.log());
    return *models.back();
  }
  // A model that came with the room's state holding `value`.
  Model& RoomModel(const Value& value) {
    // Reading room bytes ends the model's fresh state, and that decides who wins on assignment:
    // this model is pushed into the binders at once, while one straight from NewModel waits for
    // the binders to fill it in the next pass.
    Model& m = NewModel();
    ReadRoom(m, RoomBytes<Kit>(value));
    return m;
  }
  void Frame() { engine.Frame(1.0f / 60); }
};

using Kits = ::testing::Types<BoolKit, ColorKit, FloatKit, IntKit, StringKit, Vector3Kit>;
// Each typed test below runs once per kit, with TypeParam as the kit. The fixture is a dependent
// base class there, so its members have to be reached through this->.
TYPED_TEST_SUITE(SyncTest, Kits);

// No frame runs here: the values come from OnCreate at the end of the build scope. It reads binder
// 0 without looking at Enabled, in the int family too, and the push then skips disabled binders.
TYPED_TEST(SyncTest, CreationStartsEveryEnabledBinderFromTheFirstBinder) {
  const auto& v = this->v;
  // The first binder is read though disabled; the disabled third one is not written.
  this->Build({v[1], v[2], v[2], v[3]}, {false, true, false, true});
  EXPECT_EQ(this->At(0), v[1]);
  EXPECT_EQ(this->At(1), v[1]);
  EXPECT_EQ(this->At(2), v[2]);
  EXPECT_EQ(this->At(3), v[1]);
}

TYPED_TEST(SyncTest, FreshModelIsFilledOnlyWhenTheBindersDifferFromItsDefault) {
  const auto& v = this->v;
  this->Build({v[0], v[0]});
  auto& quiet = this->NewModel();
  this->sync->AssignModel(&quiet);
  this->Frame();
  EXPECT_EQ(PendingBytes(quiet), 0) << "default property, default model: nothing to send";
  EXPECT_FALSE(quiet.reliableLengthStale());

  // Only binder 0 changes, so binder 1 still holds v[0] when the pass starts. Binder 0 is due,
  // v[1] goes into the model, and the change event writes v[1] to binder 1 before its turn.
  // Without that push binder 1 would read v[0], differ from the local v[1] and set the model back.
  this->Change(0, v[1]);
  auto& filled = this->NewModel();
  this->sync->AssignModel(&filled);
  EXPECT_EQ(TypeParam::Get(filled), v[0]) << "a fresh model waits for the next pass";
  this->Frame();
  EXPECT_EQ(TypeParam::Get(filled), v[1]);
  EXPECT_EQ(this->At(1), v[1]) << "the change event pushed the value into the other binder";
  EXPECT_GT(PendingBytes(filled), 0) << "the next reliable update carries it";
}

// Assignment takes the room's v[2] as the local value too, not just into the binders. The next
// pass therefore finds binder, local value and model equal. Had the local value stayed v[1], both
// binders would look changed and v[2] would be written to the model again.
TYPED_TEST(SyncTest, ModelFromTheRoomOverridesTheBoundPropertiesWithoutBeingWritten) {
  const auto& v = this->v;
  this->Build({v[1], v[1]});
  auto& room = this->RoomModel(v[2]);
  ASSERT_FALSE(room.fresh());
  this->sync->AssignModel(&room);
  EXPECT_EQ(this->At(0), v[2]) << "at once, before any frame";
  EXPECT_EQ(this->At(1), v[2]);
  EXPECT_EQ(PendingBytes(room), 0);
  this->Frame();
  EXPECT_EQ(PendingBytes(room), 0) << "the room's value is not sent back";
  EXPECT_EQ(TypeParam::Get(room), v[2]);
}

TYPED_TEST(SyncTest, ChangesTravelBothWaysOnceAModelIsAssigned) {
  const auto& v = this->v;
  this->Build({v[1], v[1]});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);

  // The change is made in the second binder on purpose. The first has already been read in this
  // pass when the second turns out to be due, so only the model's change event can bring v[2] back
  // to it within the same frame.
  this->Change(1, v[2]);
  this->Frame();
  EXPECT_EQ(TypeParam::Get(model), v[2]) << "a local change reaches the model in that frame";
  EXPECT_EQ(this->At(0), v[2]);
  EXPECT_GT(PendingBytes(model), 0);

  // Send it, and let the room echo it back so nothing local hides the room's next value.
  net::StreamEventDispatcher dispatcher;
  Bytes sent = SendPending(model, dispatcher);
  ReadRoom(model, sent, 1);
  dispatcher.Dispatch(1);

  ReadRoom(model, RoomBytes<TypeParam>(v[3]));
  EXPECT_EQ(this->At(0), v[3]) << "a room value reaches the binders at once";
  EXPECT_EQ(this->At(1), v[3]);
  this->Frame();
  EXPECT_EQ(PendingBytes(model), 0) << "and is not sent back";
}

// Passes that found the model in line say nothing about a value that surfaces later without an
// event: the next pass still compares the model and writes the property back.
TYPED_TEST(SyncTest, QuietPassesDoNotHideASilentChangeOfTheModel) {
  const auto& v = this->v;
  this->Build({v[1]});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);
  this->Change(0, v[2]);
  this->Frame();
  // The first frame writes v[2] to the model; this second one finds everything in line and
  // remembers that agreement, after which passes skip the model. The test turns on that memory
  // being dropped when the room's value surfaces below, or the last pass would stop at the
  // remembered agreement.
  this->Frame();

  net::StreamEventDispatcher dispatcher;
  SendPending(model, dispatcher);
  this->Frame();
  ReadRoom(model, RoomBytes<TypeParam>(v[3]));  // hidden while our value is in flight
  this->Frame();
  dispatcher.Dispatch(1);  // acknowledged: the room's value shows, without an event
  ASSERT_EQ(TypeParam::Get(model), v[3]);
  EXPECT_EQ(this->At(0), v[2]);
  this->Frame();
  EXPECT_EQ(TypeParam::Get(model), v[2]);
  EXPECT_GT(PendingBytes(model), 0);
}

TYPED_TEST(SyncTest, ReplacingTheModelUnsubscribesTheOldOne) {
  const auto& v = this->v;
  this->Build({v[1]});
  auto& old = this->RoomModel(v[1]);
  this->sync->AssignModel(&old);
  auto& current = this->RoomModel(v[2]);
  this->sync->AssignModel(&current);
  EXPECT_EQ(this->At(0), v[2]);
  ReadRoom(current, RoomBytes<TypeParam>(v[3]));
  EXPECT_EQ(this->At(0), v[3]);

  // A local change the next pass will pick up; the old model must not push over it.
  this->Change(0, v[2]);
  // The old model goes from v[1] to v[2] and raises its change event. A handler still subscribed
  // would not read the old model but the current one, and so write v[3] over the v[2] just set.
  ReadRoom(old, RoomBytes<TypeParam>(v[2]));
  EXPECT_EQ(this->At(0), v[2]);
  this->Frame();
  EXPECT_EQ(TypeParam::Get(current), v[2]);
  EXPECT_EQ(TypeParam::Get(old), v[2]);

  // With no model the pass still compares each binder with the local value and takes over the v[1]
  // set here, but there is nothing to write it to.
  this->sync->AssignModel(nullptr);
  this->Change(0, v[1]);
  this->Frame();
  EXPECT_EQ(TypeParam::Get(current), v[2]) << "without a model the pass only tracks the binders";
}

TYPED_TEST(SyncTest, ModelThatOutlivesItsComponentNoLongerReachesIt) {
  const auto& v = this->v;
  this->Build({v[1]});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);
  this->engine.Destroy(this->sync->gameObject());
  this->Frame();
  EXPECT_NO_THROW(ReadRoom(model, RoomBytes<TypeParam>(v[2])));
  EXPECT_NO_THROW(TypeParam::Set(model, v[3]));
  // The log matters as much as the absence of exceptions. A model catches what its handlers throw
  // and logs it, so a handler that reached the destroyed component and failed would show up here
  // and not in the checks above.
  EXPECT_EQ(this->engine.log().entries().size(), 0u);
}

TYPED_TEST(SyncTest, DisabledBindersAreReadByEveryFamilyButInt) {
  const auto& v = this->v;
  this->Build({v[1], v[1]}, {true, false});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);

  this->Change(1, v[2]);
  this->Frame();
  if (TypeParam::Sync::kReadsDisabledBinders) {
    EXPECT_EQ(TypeParam::Get(model), v[2]);
    EXPECT_EQ(this->At(0), v[2]);
  } else {
    EXPECT_EQ(TypeParam::Get(model), v[1]);
    EXPECT_EQ(this->At(0), v[1]);
    EXPECT_EQ(PendingBytes(model), 0);
  }
  // Setting the model raises its event, which pushes v[3] into binder 0 alone. The test stops
  // without another frame because, in the families that read disabled binders, the next pass would
  // find v[2] in binder 1 and put the model back to it.
  TypeParam::Set(model, v[3]);
  EXPECT_EQ(this->At(0), v[3]);
  EXPECT_EQ(this->At(1), v[2]) << "a disabled binder is never written back";
}

// The family's named refresh and change handler: both push the model's visible value into the
// enabled binders, and the handler ignores the value it is handed.
TYPED_TEST(SyncTest, NamedRefreshAndHandlerPushTheModelsValueIntoEnabledBinders) {
  const auto& v = this->v;
  this->Build({v[1], v[1]}, {true, false});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);

  this->Change(0, v[2]);
  this->Change(1, v[2]);
  TypeParam::Update(*this->sync);
  EXPECT_EQ(this->At(0), v[1]);
  EXPECT_EQ(this->At(1), v[2]) << "a disabled binder is not written";

  this->Change(0, v[2]);
  // The model still holds v[1], so a handler that used its argument would leave v[3] in the
  // binder. The bool family cannot show this, as its v[1] and v[3] are equal.
  TypeParam::Handle(*this->sync, model, v[3]);
  EXPECT_EQ(this->At(0), v[1]) << "the handler reads the model again";
  EXPECT_EQ(PendingBytes(model), 0) << "neither writes the model";
}

TYPED_TEST(SyncTest, AbsentAndEmptyBinderListsDoNothing) {
  const auto& v = this->v;
  this->Build({});  // an empty list
  typename TypeParam::Sync* empty = this->sync;
  auto& absent =
      this->engine.CreateObject("absent").template AddComponent<typename TypeParam::Sync>();
  // The two cases take different ways through OnFrame: without a list it returns before the pass,
  // while an empty list runs a pass of zero steps. Each component gets its own model, whose value
  // must survive both the assignment and a frame.
  for (auto* sync : {empty, &absent}) {
    auto& model = this->RoomModel(v[2]);
    sync->AssignModel(&model);
    this->Frame();
    EXPECT_EQ(PendingBytes(model), 0);
    TypeParam::Set(model, v[1]);
    this->Frame();
    EXPECT_EQ(TypeParam::Get(model), v[1]);
  }
  EXPECT_FALSE(TypeParam::BindersOf(absent).has_value());
  EXPECT_EQ(this->engine.log().entries().size(), 0u);
}

TYPED_TEST(SyncTest, BinderErrorsEndThePassAndAreLoggedEachFrame) {
  const auto& v = this->v;
  this->Build({v[1], v[1]});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);

  // The try block in OnFrame surrounds the whole pass, so the failure of binder 0 also keeps
  // binder 1 from being read. Two frames give two log entries, since nothing suppresses repeats,
  // and v[2] waits in binder 1 until binder 0 works again.
  this->binders[0]->PropertyName = TypeParam::kOtherTypedProperty;
  this->Change(1, v[2]);
  this->Frame();
  this->Frame();
  EXPECT_EQ(this->engine.log().Count(LogLevel::Error), 2u);
  EXPECT_TRUE(this->engine.log().Contains(LogLevel::Error, "wrong type"));
  EXPECT_TRUE(this->engine.log().Contains(LogLevel::Error, "\"synced\""))
      << "the entry names the object";
  EXPECT_EQ(TypeParam::Get(model), v[1]) << "the later binder waits for a clean pass";

  this->binders[0]->PropertyName = TypeParam::kProperty;
  this->Frame();
  EXPECT_EQ(TypeParam::Get(model), v[2]);
  EXPECT_EQ(this->engine.log().Count(LogLevel::Error), 2u);
}

TYPED_TEST(SyncTest, BinderErrorsOutsideThePassNeverEscape) {
  const auto& v = this->v;
  // The first binder has no target: creation cannot read it.
  {
    Engine::BuildScope scope(this->engine);
    GameObject& object = this->engine.CreateObject("broken");
    auto& sync = object.AddComponent<typename TypeParam::Sync>();
    TypeParam::Bind(sync, {std::make_shared<typename TypeParam::Binder>()});
  }
  EXPECT_TRUE(this->engine.log().Contains(LogLevel::Error, "missing object"));

  // The second binder names a property DebugScript does not have: its setter never binds.
  this->Build({v[1]});
  auto unbound = std::make_shared<typename TypeParam::Binder>();
  unbound->Target = this->scripts[0];
  unbound->PropertyName = "nope";
  // The list is replaced after creation, so OnCreate saw only the good binder. The push goes in
  // list order: binder 0 gets v[2], then the unbound one throws, which ends the push.
  TypeParam::Bind(*this->sync, {this->binders[0], unbound});
  auto& room = this->RoomModel(v[2]);
  EXPECT_NO_THROW(this->sync->AssignModel(&room));
  EXPECT_EQ(this->At(0), v[2]) << "binders before the failing one are written";
  EXPECT_TRUE(this->engine.log().Contains(LogLevel::Error, "\"nope\""));

  // Cleared so that the count below covers this read alone. Failures during creation and
  // assignment are caught by the component and logged as Error; here the exception leaves the
  // handler and the model logs it, as Exception.
  this->engine.log().Clear();
  EXPECT_NO_THROW(ReadRoom(room, RoomBytes<TypeParam>(v[3])));
  EXPECT_EQ(this->At(0), v[3]);
  EXPECT_EQ(this->engine.log().Count(LogLevel::Exception), 1u)
      << "the model's raise logs the handler's failure";
}

// Moves one component, so the squared distance is about the square of `by`. The vector starts from
// x = 1, where floats lie about 1.2e-7 apart, so a nudge of 5e-6 is roughly 42 steps and survives
// rounding.
Color Nudged(Color c, float by) {
  c.r += by;
  return c;
}
Vector3 Nudged(Vector3 v, float by) {
  v.x += by;
  return v;
}

// GoogleTest ties one list of types to each suite name. The alias gives the same fixture a second
// name, so these tests can run for two kits while the shared ones run for six.
template <class Kit>
using ApproximateSyncTest = SyncTest<Kit>;
using ApproximateKits = ::testing::Types<ColorKit, Vector3Kit>;
TYPED_TEST_SUITE(ApproximateSyncTest, ApproximateKits);

TYPED_TEST(ApproximateSyncTest, ChangesBelowTheThresholdAreNeitherPushedNorSent) {
  const auto& v = this->v;
  this->Build({v[1], v[1]});
  auto& model = this->RoomModel(v[1]);
  this->sync->AssignModel(&model);

  auto nudged = Nudged(v[1], 5e-6f);  // squared difference 2.5e-11, under the threshold
  this->Change(1, nudged);
  this->Frame();
  EXPECT_EQ(PendingBytes(model), 0);
  EXPECT_EQ(this->At(0), v[1]);

  ReadRoom(model, RoomBytes<TypeParam>(nudged));
  EXPECT_EQ(this->At(0), v[1]) << "the room's tiny change raises nothing";

  // A step of 1e-4 has a squared distance of about 1e-8, some hundred times the threshold. It is
  // measured from v[1] and not from the nudged value, and it is over the threshold from either.
  auto moved = Nudged(v[1], 1e-4f);
  this->Change(1, moved);
  this->Frame();
  EXPECT_GT(PendingBytes(model), 0);
  EXPECT_EQ(this->At(0), moved);
}

// A class of its own, so that TEST_F has a suite name for one family. Its base is a concrete type,
// so the members can be used here without this->.
class StringSyncTest : public SyncTest<StringKit> {};

TEST_F(StringSyncTest, NullAndEmptyTextAreOneValueToTheRoom) {
  Build({Text("x")});
  auto& model = RoomModel(Text("x"));
  sync->AssignModel(&model);
  Change(0, std::nullopt);
  Frame();
  EXPECT_EQ(model.stringProperty(), std::nullopt);

  net::StreamEventDispatcher dispatcher;
  Bytes sent = SendPending(model, dispatcher);
  ReadRoom(model, sent, 1);  // the echo reads back as ""
  dispatcher.Dispatch(1);
  ASSERT_EQ(model.stringProperty(), Text(""));

  // This pass meets three spellings of one value: null in the property, null as the local value
  // and "" in the model. If any pair counted as different, the null would be written and sent
  // again after each echo.
  Frame();
  EXPECT_EQ(PendingBytes(model), 0) << "null is not sent again";
  EXPECT_EQ(At(0), std::nullopt) << "and the property keeps its null";
  Change(0, Text(""));
  Frame();
  EXPECT_EQ(PendingBytes(model), 0) << "\"\" would go out as the same bytes";
}

// The pass compares texts read in place by their characters, short ones word by word: an edit of
// any one character, at any length, is a change.
TEST_F(StringSyncTest, EveryCharacterEditedInPlaceIsSeen) {
  Build({Text("")});
  auto& model = RoomModel(Text(""));
  sync->AssignModel(&model);
  // Every position of every length from 1 to 40 gives 820 edits, each made and then undone, and
  // the undoing has to be seen as well. The range covers whole words with all their remainders,
  // and crosses the length at which common std::string implementations move to the heap.
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string base(length, 'a');
    Change(0, Text(base));
    Frame();
    ASSERT_EQ(model.stringProperty(), Text(base));
    for (std::size_t i = 0; i < length; ++i) {
      SCOPED_TRACE(testing::Message() << length << " characters, edit at " << i);
      std::string& held = *scripts[0]->stringProperty;
      held[i] = 'b';  // in place, no setter: the buffer and the length stay
      Frame();
      // The expected text is built apart from `held`, which the pass may rewrite when it pushes
      // the value back.
      std::string edited = base;
      edited[i] = 'b';
      EXPECT_EQ(model.stringProperty(), Text(edited));
      held[i] = 'a';
      Frame();
      EXPECT_EQ(model.stringProperty(), Text(base));
    }
  }
}

// A text published as a never-null field written through a setter, which the pass reads in
// place, and one behind an accessor returning a copy.
class Labels : public Component {
 public:
  std::string plain;
  // Null is stored as "", so after a null is pushed the field never reads back as what was
  // written. The pass accepts that because it takes the two as one value; otherwise this property
  // would be due in every frame.
  void Plain(const Text& value) {
    plain = value.value_or("");
    ++sets;
  }
  Text Copied() const { return copied; }
  void Copied(const Text& value) {
    copied = value;
    ++sets;
  }

  const PropertyTable* properties() const override {
    static const PropertyTable table = [] {
      PropertyTable t;
      // Copied names both a getter and a setter. Spelling out Labels and Text fixes the parameter
      // types, so the same name can resolve to one overload in each place.
      t.Add<Labels, Text>("Plain", &Labels::plain, &Labels::Plain)
          .Add<Labels, Text>("Copied", &Labels::Copied, &Labels::Copied);
      return t;
    }();
    return &table;
  }

  Text copied;
  // Counts setter calls through either property. The test changes the fields directly, so the
  // count rises only when a binder writes.
  int sets = 0;
};

TEST_F(StringSyncTest, PassAgreesWhetherTheTextIsReadInPlaceOrCopied) {
  for (const char* property : {"Plain", "Copied"}) {
    SCOPED_TRACE(property);
    auto binder = std::make_shared<StringValuePropertyBinder>();
    binder->PropertyName = property;
    Labels* built = nullptr;
    RealtimeStringSync* builtSync = nullptr;
    {
      Engine::BuildScope scope(engine);
      GameObject& object = engine.CreateObject(property);
      built = &object.AddComponent<Labels>();
      built->plain = "a";
      built->copied = Text("a");
      binder->Target = built;
      builtSync = &object.AddComponent<RealtimeStringSync>();
      builtSync->PropertyBinders({{binder}});
    }
    Labels& labels = *built;
    RealtimeStringSync& stringSync = *builtSync;
    // Writes both fields, so the same steps serve both rounds of the loop; the one not bound in
    // this round has no effect.
    auto set = [&](const char* text) {
      labels.plain = text;
      labels.copied = Text(text);
    };
    auto& model = RoomModel(Text("from the room"));
    stringSync.AssignModel(&model);
    Frame();
    EXPECT_EQ(binder->stringProperty(), Text("from the room"));

    int sets = labels.sets;
    set("a text long enough to live outside the string object");
    Frame();
    EXPECT_EQ(model.stringProperty(), Text("a text long enough to live outside the string object"));
    // Writing the model raises its event, and the push that follows goes to every enabled binder,
    // including the one the change came from. That is the single extra call; the quiet frame after
    // it adds none.
    EXPECT_EQ(labels.sets, sets + 1) << "the change comes back to the writer through its setter";
    EXPECT_GT(PendingBytes(model), 0);
    Frame();
    EXPECT_EQ(labels.sets, sets + 1) << "nothing changed since";

    set("");
    Frame();
    EXPECT_EQ(model.stringProperty(), Text(""));
    sets = labels.sets;
    // The event pushes null once: Plain stores "" and Copied stores null. In the frame that
    // follows, both agree with a local value of null, so the model keeps its null and the setter
    // is not called again.
    model.stringProperty(std::nullopt);  // null, which is "" to the pass
    Frame();
    EXPECT_EQ(model.stringProperty(), std::nullopt);
    EXPECT_EQ(labels.sets, sets + 1) << "pushed once by the model's change, not by the pass";

    set("b");
    Frame();
    EXPECT_EQ(model.stringProperty(), Text("b"));
    Frame();  // a pass that finds the model in line

    // Once our "b" is acknowledged, a room value that came meanwhile shows without an event;
    // the property, unchanged, still differs from the model and wins on the next pass.
    net::StreamEventDispatcher dispatcher;
    SendPending(model, dispatcher);
    ReadRoom(model, RoomBytes<StringKit>(Text("surfaced")));
    dispatcher.Dispatch(1);
    ASSERT_EQ(model.stringProperty(), Text("surfaced"));
    Frame();
    EXPECT_EQ(model.stringProperty(), Text("b"));
    EXPECT_GT(PendingBytes(model), 0);
  }
}

class FloatSyncTest : public SyncTest<FloatKit> {};

// A game component whose setter, or getter, rebinds the sync component that is working with it,
// and tells whether the binder in hand outlived that.
class Rebinder : public Component {
 public:
  float Level() const {
    // A property getter is const, but rebinding clears `sync` and records the outcome, hence the
    // cast. The component itself is not a const object, so changing it this way is allowed.
    if (rebindOnRead) const_cast<Rebinder*>(this)->Rebind();
    return level;
  }
  void SetLevel(float value) {
    level = value;
    Rebind();
  }
  // Works once: `sync` is cleared, so later reads and writes leave the list alone. The binder is
  // checked immediately after the replacement, while its Read or Write is still on the call stack
  // and only the component's store of replaced lists can be keeping it alive.
  void Rebind() {
    if (sync == nullptr) return;
    sync->FloatPropertyBinders(std::nullopt);
    sync = nullptr;
    binderOutlivedRebind = !binder.expired();
  }
  const PropertyTable* properties() const override {
    static const PropertyTable table = [] {
      PropertyTable t;
      t.Add("Level", &Rebinder::Level, &Rebinder::SetLevel);
      return t;
    }();
    return &table;
  }

  RealtimeFloatSync* sync = nullptr;
  bool rebindOnRead = false;
  float level = 0;
  // Weak, so that watching the binder does not keep it alive and spoil the check.
  std::weak_ptr<FloatPropertyBinder> binder;
  bool binderOutlivedRebind = false;
};

TEST_F(FloatSyncTest, AGameSetterOrGetterMayReplaceTheBinderListWhileItIsUsed) {
  for (const bool onRead : {false, true}) {
    SCOPED_TRACE(onRead ? "getter, in a pass" : "setter, in a push");
    const std::size_t first = scripts.size();
    Build({1.0f});
    Rebinder& rebinder = sync->gameObject().AddComponent<Rebinder>();
    auto binder = std::make_shared<ConnectFloatToFloatPropertyBinder>();
    binder->Target = &rebinder;
    binder->PropertyName = "Level";
    sync->FloatPropertyBinders({{binder, binders[first]}});
    rebinder.binder = binder;
    binder.reset();  // the list is its only owner now
    rebinder.rebindOnRead = onRead;
    // Armed last, once the list and the weak pointer are in place. In the setter round the push
    // writes 5 to the rebinder, the list becomes absent, the loop sees a count of 0 and stops, and
    // the script keeps its 1. In the getter round the same happens after the read, with the level
    // 0 taken as the local value.
    rebinder.sync = sync;

    if (onRead) {
      Frame();
    } else {
      sync->AssignModel(&RoomModel(5.0f));
      EXPECT_EQ(rebinder.level, 5.0f);
    }
    EXPECT_TRUE(rebinder.binderOutlivedRebind) << "the binder in hand is kept";
    EXPECT_FALSE(sync->FloatPropertyBinders().has_value());
    EXPECT_EQ(At(first), 1.0f) << "binders of the replaced list are not written further";
    // OnFrame releases replaced lists before it checks whether there is a list at all, so this
    // works although the component no longer has one.
    Frame();
    EXPECT_TRUE(rebinder.binder.expired()) << "and let go once nothing works with it";
  }
}

TEST_F(FloatSyncTest, FirstBinderWinsOverARoomValueThatSurfacedSilently) {
  Build({3.0f});
  auto& model = RoomModel(3.0f);
  sync->AssignModel(&model);
  Change(0, 4.0f);
  Frame();

  net::StreamEventDispatcher dispatcher;
  SendPending(model, dispatcher);
  ReadRoom(model, RoomBytes<FloatKit>(8.0f));  // hidden while our 4 is in flight
  EXPECT_EQ(At(0), 4.0f);
  dispatcher.Dispatch(1);  // 4 acknowledged: the confirmed 8 shows, without an event
  EXPECT_EQ(model.floatProperty(), 8.0f);
  EXPECT_EQ(At(0), 4.0f);

  // The property and the local value are both 4, so comparing those two alone would find nothing
  // to do. The binder is due because the model now shows 8, and its 4 is written again.
  Frame();
  EXPECT_EQ(model.floatProperty(), 4.0f) << "the local property wins over the silent value";
  EXPECT_GT(PendingBytes(model), 0);
}

// The float family compares as IEEE does: -0 is 0, so nothing is due, and NaN equals nothing,
// so a NaN property is written into the model on every pass.
TEST_F(FloatSyncTest, PassComparesFloatsAsIEEEDoes) {
  Build({0.0f});
  auto& model = RoomModel(0.0f);
  sync->AssignModel(&model);
  Change(0, -0.0f);
  Frame();
  EXPECT_EQ(PendingBytes(model), 0);

  // The local value becomes NaN as well, yet the comparison of the two is still false, so each
  // pass adopts and writes it afresh.
  Change(0, std::numeric_limits<float>::quiet_NaN());
  Frame();
  ASSERT_GT(PendingBytes(model), 0);
  // Sent by hand without a dispatcher, as no echo is read here. Nothing is pending afterwards, so
  // any bytes found after the next frame must come from that frame's pass.
  net::StreamContext delta;
  delta.reliableChannel = true;
  delta.updateID = 1;
  Bytes sent;
  net::WriteStream out(sent);
  model.WriteLength(delta);
  model.Write(out, delta);
  ASSERT_EQ(PendingBytes(model), 0);
  Frame();
  EXPECT_GT(PendingBytes(model), 0) << "due again on the next pass";
}

// Clearing the returned vector leaves the component's list at two entries. The copy holds shared
// pointers, though, so the binders themselves are the same objects, and changing one through the
// copy would reach the component.
TEST_F(FloatSyncTest, ListAccessorHandsOutACopy) {
  Build({1.0f, 2.0f});
  auto list = sync->FloatPropertyBinders();
  ASSERT_TRUE(list.has_value());
  list->clear();
  EXPECT_EQ(sync->FloatPropertyBinders()->size(), 2u);
  sync->FloatPropertyBinders(std::nullopt);
  EXPECT_FALSE(sync->FloatPropertyBinders().has_value());
  // The second script started at 2; creation pushed the first binder's 1 into it. Replacing the
  // list neither restores the 2 nor pushes anything.
  EXPECT_EQ(At(1), 1.0f) << "replacing the list changes nothing else";
}

}  // namespace
}  // namespace arena
