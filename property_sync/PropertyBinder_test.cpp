/*
 * Checks binders that read and write component properties by name, against a DebugScript and small
 * components that publish getters, setters and fields through property tables. A harness hides the
 * binder's type, so one failure table can run over seven binder classes with a fresh binder for
 * each operation. Other tests keep one binder alive while its target and name change, because its
 * two memories behave differently there: a read repeats its look-up after such a change, while a
 * write keeps the first setter it resolved. Counters in the components show how often a getter or
 * setter ran, and addresses show whether a text was read in place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "property_sync/BinderError.h"
#include "property_sync/BoolValuePropertyBinder.h"
#include "property_sync/ColorValuePropertyBinder.h"
#include "property_sync/ConnectFloatToFloatPropertyBinder.h"
#include "property_sync/ConnectFloatToVector3PropertyBinder.h"
#include "property_sync/DebugScript.h"
#include "property_sync/IntValuePropertyBinder.h"
#include "property_sync/StringValuePropertyBinder.h"
#include "property_sync/Vector3ValuePropertyBinder.h"

namespace arena {
namespace {

// A property behind a getter and setter, plus a read-only one, as game components publish them.
class Gauge : public Component {
 public:
  float Level() const { return level_; }
  void SetLevel(float level) {
    level_ = level;
    // Counting the calls lets a test prove that a write reached the setter, or that it went to
    // another component.
    ++sets;
  }
  std::int32_t Ticks() const { return 12; }

  const PropertyTable* properties() const override {
    // Built once and shared by the whole class. Binders keep pointers to entries of this table, so
    // it has to outlive them and must not change after it is returned.
    static const PropertyTable table = [] {
      PropertyTable t;
      // Ticks is published without a setter, so a binder can read it but fails with NoSetter when
      // it tries to bind a write.
      t.Add("Level", &Gauge::Level, &Gauge::SetLevel).AddReadOnly("Ticks", &Gauge::Ticks);
      return t;
    }();
    return &table;
  }

  int sets = 0;

 private:
  float level_ = 0;
};

// Text published every way a table takes it: a never-null std::string field written through a
// setter, a Text field, an accessor returning a reference, and one returning a copy.
class Caption : public Component {
 public:
  std::string plain;
  Text owned;
  const Text& Shared() const { return shared_; }
  void Shared(Text value) {
    shared_ = std::move(value);
    ++sets;
  }
  Text Copied() const { return copied_; }
  void Copied(const Text& value) {
    copied_ = value;
    ++sets;
  }
  void Plain(const Text& value) {
    // A std::string has no null state, so writing null text here stores an empty string and reads
    // back as empty, not null.
    plain = value.value_or("");
    ++sets;
  }

  const PropertyTable* properties() const override {
    static const PropertyTable table = [] {
      PropertyTable t;
      // Text is spelled out because plain is a std::string, and because Shared and Copied each
      // name both a getter and a setter.
      t.Add<Caption, Text>("Plain", &Caption::plain, &Caption::Plain)
          .AddField("Owned", &Caption::owned)
          .Add<Caption, Text>("Shared", &Caption::Shared, &Caption::Shared)
          .Add<Caption, Text>("Copied", &Caption::Copied, &Caption::Copied);
      return t;
    }();
    return &table;
  }

  int sets = 0;
  // Public so that a test can store a value without the setter and compare the address of the held
  // text with the one a binder hands out.
  Text shared_;
  Text copied_;
};

// Prints the bindable fields as one line, so that comparing the line before and after an operation
// reveals a change in any of them, not just in the bound one. Null text prints as a bare null and
// other text in quotes, which keeps null apart from the word 'null'.
std::string Show(const DebugScript& d) {
  std::ostringstream out;
  out << d.intProperty << ' ' << d.floatProperty << ' ' << d.colorProperty.r << ','
      << d.colorProperty.g << ',' << d.colorProperty.b << ',' << d.colorProperty.a << ' '
      << (d.stringProperty ? "'" + *d.stringProperty + "'" : "null") << ' ' << d.booleanProperty
      << ' ' << d.vector3Property.x << ',' << d.vector3Property.y << ',' << d.vector3Property.z;
  return out.str();
}

// What one binder operation did: the error kind it threw, or the value it read.
struct Outcome {
  // Empty when the operation did not throw; access and message are meaningful only when this is
  // set.
  std::optional<BinderError::Kind> error;
  std::optional<BinderError::Access> access;
  std::string message;
  bool readNull = false;  // text family: read a null text
};

// Runs one operation on a binder made for it alone, so that no setter or look-up kept by an
// earlier operation can hide a failure. Only BinderError becomes an outcome; any other exception
// escapes and fails the test.
template <class Binder>
Outcome Run(Component* target, const std::string& name,
            const std::function<void(Binder&)>& operation) {
  Binder binder;
  binder.Target = target;
  binder.PropertyName = name;
  Outcome outcome;
  try {
    operation(binder);
  } catch (const BinderError& e) {
    outcome.error = e.kind();
    outcome.access = e.access();
    outcome.message = e.what();
  }
  return outcome;
}

// One binder class, with a property it can bind on DebugScript and one of another type.
struct Family {
  std::string binder;
  std::string property;
  // The name must exist on DebugScript. A name that does not exist would give MissingProperty
  // instead of the WrongType this field is there to provoke.
  std::string otherTypedProperty;
  bool isText;
  // Both operations hide the concrete binder class, which lets families with different value types
  // share one vector and one loop.
  std::function<Outcome(Component*, const std::string&)> read;
  std::function<Outcome(Component*, const std::string&)> write;
};

// Wraps the reads and writes of one binder class through the shared Read and Write, so the
// differently named accessors don't matter here. The sample must differ from what a new
// DebugScript holds, since the table test expects a bound write to change the printed fields.
template <class Binder>
Family MakeFamily(std::string binder, std::string property, std::string other,
                  typename Binder::Value sample) {
  Family f{std::move(binder),
           std::move(property),
           std::move(other),
           std::is_same_v<typename Binder::Value, Text>,
           {},
           {}};
  f.read = [](Component* target, const std::string& name) {
    // Set only once a read has returned, so a read that throws leaves readNull false.
    bool isNull = false;
    Outcome o = Run<Binder>(target, name, [&](Binder& b) {
      if constexpr (std::is_same_v<typename Binder::Value, Text>) {
        isNull = !b.Read().has_value();
      } else {
        // The value is dropped: for families other than text, the table only asks whether the read
        // throws.
        b.Read();
      }
    });
    o.readNull = isNull;
    return o;
  };
  // The sample is captured by copy because the stored function runs after MakeFamily has returned.
  f.write = [sample](Component* target, const std::string& name) {
    return Run<Binder>(target, name, [&](Binder& b) { b.Write(sample); });
  };
  return f;
}

// The wrong-typed names are near misses where possible. ConnectFloatToVector3, for example, takes
// a float as its own value yet must reject floatProperty, since the type that counts is that of
// the target property, Vector3.
std::vector<Family> Families() {
  return {
      MakeFamily<BoolValuePropertyBinder>("BoolValue", "booleanProperty", "intProperty", true),
      MakeFamily<ColorValuePropertyBinder>("ColorValue", "colorProperty", "vector3Property",
                                           Color(1, 0, 0, 1)),
      MakeFamily<ConnectFloatToFloatPropertyBinder>("ConnectFloatToFloat", "floatProperty",
                                                    "intProperty", 2.0f),
      MakeFamily<ConnectFloatToVector3PropertyBinder>("ConnectFloatToVector3", "vector3Property",
                                                      "floatProperty", 2.0f),
      MakeFamily<IntValuePropertyBinder>("IntValue", "intProperty", "floatProperty", 3),
      MakeFamily<StringValuePropertyBinder>("StringValue", "stringProperty", "booleanProperty",
                                            Text("x")),
      MakeFamily<Vector3ValuePropertyBinder>("Vector3Value", "vector3Property", "colorProperty",
                                             Vector3(1, 2, 3)),
  };
}

class BinderTest : public ::testing::Test {
 protected:
  // Declared first because the two components below are created from it, and members are
  // initialised in order of declaration. Each test gets a new fixture, so values and counters
  // start afresh.
  Engine engine;
  DebugScript& debug = engine.CreateObject("debug").AddComponent<DebugScript>();
  Gauge& gauge = engine.CreateObject("gauge").AddComponent<Gauge>();
};

using Kind = BinderError::Kind;
using Access = BinderError::Access;

TEST_F(BinderTest, FailureTableForEveryBinderClass) {
  enum class Situation { UnsetTarget, EmptyName, MissingProperty, WrongType };
  struct Expect {
    // An empty optional in these columns means that no error is expected.
    std::optional<Kind> valueRead;  // bool, colour, float, int, vector
    std::optional<Kind> textRead;   // text: nullopt with a null result
    std::optional<Kind> write;
  };
  struct Row {
    Situation situation;
    const char* label;
    Expect expect;
  };
  // An empty name is where the columns differ most. The look-up finds nothing, so a value read
  // throws MissingProperty and a text read gives null, while a write returns before any look-up
  // and does nothing. A name that is set but unknown makes the write throw as well, because the
  // binder then has a target and a name to resolve.
  const std::vector<Row> rows = {
      {Situation::UnsetTarget, "unset target", {Kind::MissingObject, Kind::MissingObject, {}}},
      {Situation::EmptyName, "empty name", {Kind::MissingProperty, {}, {}}},
      {Situation::MissingProperty,
       "missing property",
       {Kind::MissingProperty, {}, Kind::MissingProperty}},
      {Situation::WrongType, "wrong type", {Kind::WrongType, Kind::WrongType, Kind::WrongType}},
  };

  for (const Family& family : Families()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(family.binder + " / " + row.label);
      Component* target = row.situation == Situation::UnsetTarget ? nullptr : &debug;
      // The missing name differs from floatProperty only in the case of its first letter, so these
      // rows also fail if names are matched without regard to case.
      std::string name = row.situation == Situation::EmptyName         ? ""
                         : row.situation == Situation::MissingProperty ? "FloatProperty"
                         : row.situation == Situation::WrongType       ? family.otherTypedProperty
                                                                       : family.property;
      const std::string before = Show(debug);

      Outcome read = family.read(target, name);
      std::optional<Kind> expectedRead = family.isText ? row.expect.textRead : row.expect.valueRead;
      EXPECT_EQ(read.error, expectedRead);
      if (read.error) {
        EXPECT_EQ(read.access, Access::Read);
      } else {
        // Only a text family can get here, with an empty or missing name, as the value families
        // are expected to throw in all four rows.
        EXPECT_TRUE(read.readNull) << "a text binder reads a missing property as null";
      }

      Outcome write = family.write(target, name);
      EXPECT_EQ(write.error, row.expect.write);
      if (write.error) {
        // Writes fail while the setter is being resolved, before a value is passed on, hence Bind.
        EXPECT_EQ(write.access, Access::Bind);
      }
      EXPECT_EQ(Show(debug), before) << "a failed or skipped write changes nothing";

      for (const Outcome* o : {&read, &write}) {
        if (!o->error) continue;
        // The name is quoted even when empty, so the message for an empty name has to contain a
        // pair of quotes with nothing between them.
        EXPECT_NE(o->message.find('"' + name + '"'), std::string::npos) << o->message;
        // Without a target there is no component class to report; the other kinds know the target
        // and must name its class.
        if (*o->error == Kind::MissingObject) {
          EXPECT_NE(o->message.find("missing object"), std::string::npos) << o->message;
        } else {
          EXPECT_NE(o->message.find("arena::DebugScript"), std::string::npos) << o->message;
        }
      }
    }
    // The counterpart to the failure rows: the same binder classes must succeed with a proper
    // name, or a binder that did nothing on every write could pass part of the table.
    SCOPED_TRACE(family.binder + " / bound");
    EXPECT_EQ(family.read(&debug, family.property).error, std::nullopt);
    const std::string before = Show(debug);
    EXPECT_EQ(family.write(&debug, family.property).error, std::nullopt);
    EXPECT_NE(Show(debug), before) << "the bound property takes the written value";
  }
}

TEST_F(BinderTest, NoNumericConversionAndReadOnlyPropertiesCannotBind) {
  ConnectFloatToFloatPropertyBinder onInt;
  onInt.Target = &gauge;
  onInt.PropertyName = "Ticks";  // int32 behind a getter
  // The value read is an int32, which does not match the float the binder asks for. It is refused
  // with WrongType rather than converted to 12.0.
  EXPECT_THROW(onInt.floatProperty(), BinderError);

  IntValuePropertyBinder ticks;
  ticks.Target = &gauge;
  ticks.PropertyName = "Ticks";
  // An int binder's accessor is called floatProperty too; the value stays an int32 throughout.
  EXPECT_EQ(ticks.floatProperty(), 12);
  try {
    // The type check comes before the setter check, so this write gets past the matching int32
    // type and fails only for want of a setter. A float binder would have stopped at WrongType.
    ticks.floatProperty(3);
    FAIL() << "a read-only property cannot take a setter";
  } catch (const BinderError& e) {
    EXPECT_EQ(e.kind(), Kind::NoSetter);
    EXPECT_EQ(e.componentType(), "arena::(anonymous namespace)::Gauge");
    EXPECT_EQ(e.propertyName(), "Ticks");
  }
}

TEST_F(BinderTest, ValuesRoundTripThroughGettersSettersAndFields) {
  ConnectFloatToFloatPropertyBinder level;
  level.Target = &gauge;
  level.PropertyName = "Level";
  level.floatProperty(0.75f);
  EXPECT_EQ(gauge.Level(), 0.75f);
  EXPECT_EQ(level.floatProperty(), 0.75f);

  StringValuePropertyBinder text;
  text.Target = &debug;
  text.PropertyName = "stringProperty";
  text.stringProperty(Text(""));
  EXPECT_EQ(debug.stringProperty, Text("")) << "empty text is not null";
  text.stringProperty(std::nullopt);
  EXPECT_EQ(debug.stringProperty, std::nullopt);
  EXPECT_EQ(text.stringProperty(), std::nullopt);

  ColorValuePropertyBinder color;
  color.Target = &debug;
  color.PropertyName = "colorProperty";
  color.colorProperty(Color(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(debug.colorProperty, Color(0.1f, 0.2f, 0.3f, 0.4f));

  EXPECT_EQ(level.propertyType(), "float");
  ConnectFloatToVector3PropertyBinder spread;
  // The binder has no target here: the name depends only on the template argument, so it can be
  // read before anything is bound.
  EXPECT_EQ(spread.propertyType(), "arena::Vector3") << "the target's type, not the binder's";

  // The static look-ups need no binder object, and report an unknown name as an empty result
  // instead of throwing.
  EXPECT_EQ(GenericIntPropertyBinder<std::int32_t>::GetTargetProperty(gauge, "Ticks"),
            PropertyValue(std::int32_t{12}));
  EXPECT_EQ(GenericFloatPropertyBinder<float>::GetProperty(gauge, "level"), std::nullopt)
      << "names are case-sensitive";
}

TEST_F(BinderTest, DisabledBinderIgnoresWritesButStillReads) {
  IntValuePropertyBinder binder;
  binder.Target = &debug;
  binder.PropertyName = "intProperty";
  debug.intProperty = 5;
  binder.Enabled = false;
  // Enabled is tested in Write before the call reaches the concrete binder, so a disabled write
  // does not resolve the setter either. The write after re-enabling is the first to bind.
  binder.floatProperty(9);
  EXPECT_EQ(debug.intProperty, 5);
  EXPECT_EQ(binder.floatProperty(), 5);
  binder.Enabled = true;
  binder.floatProperty(9);
  EXPECT_EQ(debug.intProperty, 9);
}

TEST_F(BinderTest, FloatDrivesAllThreeAxesAndReadsX) {
  ConnectFloatToVector3PropertyBinder binder;
  binder.Target = &debug;
  binder.PropertyName = "vector3Property";
  binder.floatProperty(2.5f);
  EXPECT_EQ(debug.vector3Property, Vector3(2.5f, 2.5f, 2.5f));
  // Three different components, so a result of 1 can only have come from x.
  debug.vector3Property = {1, 4, 9};
  EXPECT_EQ(binder.floatProperty(), 1.0f);
}

TEST_F(BinderTest, SetterStaysBoundWhileReadsFollowTheCurrentName) {
  ConnectFloatToFloatPropertyBinder binder;
  binder.Target = &debug;
  binder.PropertyName = "floatProperty";
  // This first write resolves the setter and fixes it to floatProperty of debug for the rest of
  // the binder's life.
  binder.floatProperty(1);
  EXPECT_EQ(debug.floatProperty, 1);

  binder.PropertyName = "Level";
  binder.Target = &gauge;
  EXPECT_EQ(binder.floatProperty(), 0) << "reads look the new name up on the new target";
  // Target and name now say Level on gauge, but the setter is already resolved and neither is
  // consulted: 2 lands in debug, and gauge counts no setter call.
  binder.floatProperty(2);
  EXPECT_EQ(debug.floatProperty, 2) << "writes keep the setter bound first";
  EXPECT_EQ(gauge.sets, 0);

  binder.PropertyName = "nope";
  EXPECT_THROW(binder.floatProperty(), BinderError);
  // The same unknown name that makes a read throw is never looked up by a write whose setter is
  // kept.
  EXPECT_NO_THROW(binder.floatProperty(3));
  EXPECT_EQ(debug.floatProperty, 3);
}

// Each read keeps its look-up; every step changes what it names and must read the new property.
TEST_F(BinderTest, ReadsNeverAnswerFromAnEarlierTargetOrName) {
  // An object of its own, so that it can be destroyed later while the fixture's components live
  // on.
  GameObject& holder = engine.CreateObject("holder");
  DebugScript* doomed = &holder.AddComponent<DebugScript>();
  DebugScript& other = engine.CreateObject("other").AddComponent<DebugScript>();
  debug.stringProperty = "debug";
  debug.intProperty = 7;
  other.stringProperty = "other";
  doomed->stringProperty = "doomed";

  StringValuePropertyBinder binder;
  binder.Target = &debug;
  binder.PropertyName = "stringProperty";
  EXPECT_EQ(binder.stringProperty(), Text("debug"));
  debug.stringProperty = "changed";
  EXPECT_EQ(binder.stringProperty(), Text("changed")) << "the value is read afresh";

  // The name and the class are unchanged, so only the target's life token tells the binder to look
  // again.
  binder.Target = &other;
  EXPECT_EQ(binder.stringProperty(), Text("other")) << "another component of the same class";
  binder.Target = &gauge;
  EXPECT_EQ(binder.stringProperty(), std::nullopt) << "a class without the property";
  binder.Target = doomed;
  EXPECT_EQ(binder.stringProperty(), Text("doomed"));

  // The string keeps its length and its buffer, so the change shows only because the binder holds
  // its own copy of the name and compares characters.
  binder.PropertyName[0] = 'S';  // the name edited in place
  EXPECT_EQ(binder.stringProperty(), std::nullopt) << "names are case-sensitive";
  binder.PropertyName[0] = 's';
  EXPECT_EQ(binder.stringProperty(), Text("doomed")) << "found again once the name is right";
  binder.PropertyName = "intProperty";
  // Null stands in for a missing property only; a property that exists with another type still
  // throws.
  EXPECT_THROW(binder.stringProperty(), BinderError) << "an int under the same target";

  // A fresh component may reuse the destroyed one's memory; it is still another target.
  binder.PropertyName = "stringProperty";
  engine.Destroy(holder);
  engine.Frame(0.0f);
  // The look-up for the destroyed component is still kept, but the target is tested first, so the
  // read throws before using it.
  EXPECT_THROW(binder.stringProperty(), BinderError) << "the target is gone";
  Gauge& successor = engine.CreateObject("successor").AddComponent<Gauge>();
  binder.Target = &successor;
  // The binder still holds the old life token, so the successor's token must differ even if the
  // memory is reused. Answering from the old look-up would read a text that is gone, whereas a
  // fresh one finds no such property on a Gauge.
  EXPECT_EQ(binder.stringProperty(), std::nullopt);
}

// One text under names of every length up to 24 characters: the first n of kNames.
class Names : public Component {
 public:
  static constexpr std::string_view kNames = "propertyNamesOfAllSizes!";
  Text text = Text("found");

  const PropertyTable* properties() const override {
    static const PropertyTable table = [] {
      PropertyTable t;
      for (std::size_t n = 1; n <= kNames.size(); ++n) {
        // All the names lead to the same field, from "p" up to the full 24 characters, so a read
        // returns "found" exactly when the look-up accepted the name.
        t.AddField(std::string(kNames.substr(0, n)), &Names::text);
      }
      return t;
    }();
    return &table;
  }
};

// A read keeps its look-up while the name holds the same characters, compared word by word when
// short: an edit of any one character, at any length, must be looked up again.
TEST_F(BinderTest, ReadsSeeTheNameEditedInPlaceAtEveryPosition) {
  Names& names = engine.CreateObject("names").AddComponent<Names>();
  StringValuePropertyBinder binder;
  binder.Target = &names;
  for (std::size_t length = 1; length <= Names::kNames.size(); ++length) {
    binder.PropertyName = std::string(Names::kNames.substr(0, length));
    // Makes the binder keep a look-up for the intact name, which the edit below must then
    // invalidate.
    ASSERT_EQ(binder.stringProperty(), Text("found"));
    for (std::size_t i = 0; i < length; ++i) {
      SCOPED_TRACE(binder.PropertyName + ", edit at " + std::to_string(i));
      const char kept = binder.PropertyName[i];
      // The character does not occur in kNames, so an edited name can never match another
      // published one.
      binder.PropertyName[i] = '#';
      EXPECT_EQ(binder.stringProperty(), std::nullopt) << "no property has that name";
      // The kept answer is now "none" for the edited name, so putting the character back has to
      // trigger another look-up. This tests the change in both directions.
      binder.PropertyName[i] = kept;
      EXPECT_EQ(binder.stringProperty(), Text("found"));
    }
  }
}

TEST_F(BinderTest, WritesThatCannotBindAreRetriedUntilTheyCan) {
  ConnectFloatToFloatPropertyBinder binder;
  binder.PropertyName = "Level";
  binder.floatProperty(1);  // no target yet: nothing, nothing cached
  binder.Target = &gauge;
  binder.PropertyName = "level";
  // The look-up throws before the cache is assigned, so the next write starts again from the
  // current target and name.
  EXPECT_THROW(binder.floatProperty(1), BinderError);
  EXPECT_THROW(binder.floatProperty(1), BinderError) << "a failed binding is not cached";
  binder.PropertyName = "Level";
  binder.floatProperty(4);
  EXPECT_EQ(gauge.Level(), 4);
  // Exactly one call: neither the write without a target nor the two failed ones reached the
  // setter.
  EXPECT_EQ(gauge.sets, 1);
}

TEST_F(BinderTest, CachedSetterOfADestroyedTargetDoesNothing) {
  GameObject& holder = engine.CreateObject("holder");
  DebugScript& doomed = holder.AddComponent<DebugScript>();
  Vector3ValuePropertyBinder binder;
  binder.Target = &doomed;
  binder.PropertyName = "vector3Property";
  binder.vector3Property({1, 1, 1});
  engine.Destroy(holder);
  engine.Frame(0.0f);

  // The kept setter holds its component weakly, finds it gone and drops the value.
  EXPECT_NO_THROW(binder.vector3Property({2, 2, 2}));
  binder.Target = &debug;
  // A setter whose component is gone still counts as resolved, so the new target is not bound and
  // the write is dropped too.
  EXPECT_NO_THROW(binder.vector3Property({3, 3, 3}));
  EXPECT_EQ(debug.vector3Property, Vector3()) << "still bound to the destroyed target";
  EXPECT_EQ(binder.vector3Property(), Vector3()) << "reads follow the new target";

  binder.Target = Ref<Component>();
  try {
    binder.vector3Property();
    FAIL() << "read without a target";
  } catch (const BinderError& e) {
    EXPECT_EQ(e.kind(), Kind::MissingObject);
  }
}

// Reads in place must give what a copy gives, point at the component's own text, and leave
// writes to the setter.
TEST_F(BinderTest, TextsReadInPlaceAgreeWithTheirCopies) {
  Caption& caption = engine.CreateObject("caption").AddComponent<Caption>();
  struct Case {
    std::string property;
    std::function<void(const Text&)> store;    // puts a value in without the setter
    std::function<const std::string*()> held;  // the text the component holds, or null
    bool nullable;
    bool inPlace;
  };
  // Copied returns its text by value, so there is nothing lasting to point at. Its held function
  // returns null and is never compared, since the loop moves on before that check.
  const std::vector<Case> cases = {
      {"Plain", [&](const Text& t) { caption.plain = t.value_or(""); },
       [&] { return &caption.plain; }, false, true},
      {"Owned", [&](const Text& t) { caption.owned = t; },
       [&]() -> const std::string* { return caption.owned ? &*caption.owned : nullptr; }, true,
       true},
      {"Shared", [&](const Text& t) { caption.shared_ = t; },
       [&]() -> const std::string* { return caption.shared_ ? &*caption.shared_ : nullptr; }, true,
       true},
      {"Copied", [&](const Text& t) { caption.copied_ = t; }, [] { return nullptr; }, true, false},
  };
  const std::vector<Text> values = {std::nullopt, Text(""), Text("red"),
                                    Text("a text too long to sit inside the string object")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // One binder serves all the values of a case, so the first peek does the look-up and later
    // ones run on the kept one.
    StringValuePropertyBinder binder;
    binder.Target = &caption;
    binder.PropertyName = c.property;
    for (const Text& value : values) {
      // Plain would turn null into an empty string, and the comparison with null below would then
      // fail.
      if (!value && !c.nullable) continue;
      c.store(value);
      SCOPED_TRACE(value.value_or("(null)"));
      // Peeking only ever sets the flag and never clears it, so it has to start false before each
      // call.
      bool copyOnly = false;
      const TextPeek peek = binder.PeekStringProperty(copyOnly);
      ASSERT_EQ(copyOnly, !c.inPlace);
      EXPECT_EQ(binder.stringProperty(), value);
      if (!c.inPlace) continue;
      EXPECT_EQ(peek, c.held()) << "the component's own text, not a copy";
      EXPECT_EQ(peek ? Text(*peek) : Text(), value);
    }
    const int sets = caption.sets;
    binder.stringProperty(Text("written"));
    bool copyOnly = false;
    const TextPeek peek = binder.PeekStringProperty(copyOnly);
    if (!copyOnly) {
      ASSERT_NE(peek, nullptr);
      EXPECT_EQ(*peek, "written");
    }
    EXPECT_EQ(binder.stringProperty(), Text("written"));
    // Owned is a bare field with no counting setter; for the other three, one write must mean one
    // more call.
    EXPECT_EQ(caption.sets, c.property == "Owned" ? sets : sets + 1) << "writes use the setter";
  }

  StringValuePropertyBinder missing;
  missing.Target = &caption;
  missing.PropertyName = "Nothing";
  bool copyOnly = false;
  EXPECT_EQ(missing.PeekStringProperty(copyOnly), nullptr) << "a missing property reads null";
  // The flag tells two null results apart: with false the text really is null, with true it has to
  // be read as a copy.
  EXPECT_FALSE(copyOnly);
  missing.PropertyName = "Plain";
  missing.Target = Ref<Component>();
  EXPECT_THROW(missing.PeekStringProperty(copyOnly), BinderError);
}

// A text and an int behind getters that compute their value and count their calls.
class Counter : public Component {
 public:
  // The value returned is the call count itself, so a getter run twice for one read would show up
  // as a skipped number.
  std::int32_t Count() const { return ++reads; }
  Text Label() const {
    ++reads;
    return Text("read " + std::to_string(reads));
  }

  const PropertyTable* properties() const override {
    static const PropertyTable table = [] {
      PropertyTable t;
      t.AddReadOnly("Count", &Counter::Count).AddReadOnly("Label", &Counter::Label);
      return t;
    }();
    return &table;
  }

  // Mutable because the getters are const members, yet have to count.
  mutable std::int32_t reads = 0;
};

// A field property is read from the field of the current target, so a read sees the field
// edited in place and follows the binder to another target or name; a computed property runs
// its getter once for every read.
TEST_F(BinderTest, FieldReadsFollowTheTargetAndGettersRunOncePerRead) {
  Caption& first = engine.CreateObject("first").AddComponent<Caption>();
  Caption& second = engine.CreateObject("second").AddComponent<Caption>();
  first.plain = "first";
  second.plain = "second";
  StringValuePropertyBinder text;
  text.Target = &first;
  text.PropertyName = "Plain";
  IntValuePropertyBinder number;
  number.Target = &debug;
  number.PropertyName = "intProperty";
  // Checks that each peek is in place and returns the pointer, which the tests below compare with
  // the address of the field.
  auto peek = [&text] {
    bool copyOnly = false;
    const TextPeek p = text.PeekStringProperty(copyOnly);
    EXPECT_FALSE(copyOnly);
    return p;
  };

  EXPECT_EQ(text.stringProperty(), Text("first"));
  first.plain[0] = 'F';  // in place
  EXPECT_EQ(text.stringProperty(), Text("First"));
  // The characters move to another buffer while the string object stays where it is. The binder
  // keeps the address of the object, so the next read is still right.
  first.plain = "a text too long to sit inside the string object";  // a new buffer
  EXPECT_EQ(text.stringProperty(), Text(first.plain));
  EXPECT_EQ(peek(), &first.plain);
  text.Target = &second;
  EXPECT_EQ(peek(), &second.plain) << "the field of the new target";
  EXPECT_EQ(text.stringProperty(), Text("second"));
  // Moves from a std::string field to a Text field on the same target, so the kept address and the
  // note of which kind of field it is must both be renewed.
  text.PropertyName = "Owned";
  second.owned = Text("owned");
  EXPECT_EQ(peek(), &*second.owned) << "the field of the new name";
  // The kept address is that of the Text itself, not of the string inside, so a text that becomes
  // null is noticed without another look-up.
  second.owned.reset();
  EXPECT_EQ(peek(), nullptr);
  EXPECT_EQ(text.stringProperty(), std::nullopt);

  debug.intProperty = 4;
  EXPECT_EQ(number.floatProperty(), 4);
  debug.intProperty = -9;
  EXPECT_EQ(number.floatProperty(), -9);
  DebugScript& other = engine.CreateObject("other").AddComponent<DebugScript>();
  other.intProperty = 21;
  number.Target = &other;
  EXPECT_EQ(number.floatProperty(), 21);

  Counter& counter = engine.CreateObject("counter").AddComponent<Counter>();
  number.Target = &counter;
  number.PropertyName = "Count";
  text.Target = &counter;
  text.PropertyName = "Label";
  // Both binders share one counter, and each pass adds two: Count takes it to 2 * read - 1 and
  // Label to 2 * read. In the second pass the number is 3 and the text is "read 4"; the peek
  // between them must not move it.
  for (std::int32_t read = 1; read <= 3; ++read) {
    EXPECT_EQ(number.floatProperty(), 2 * read - 1);
    EXPECT_EQ(counter.reads, 2 * read - 1);
    bool copyOnly = false;
    EXPECT_EQ(text.PeekStringProperty(copyOnly), nullptr);
    EXPECT_TRUE(copyOnly) << "a computed text has no text to hand out in place";
    EXPECT_EQ(counter.reads, 2 * read - 1) << "peeking runs no getter";
    EXPECT_EQ(text.stringProperty(), Text("read " + std::to_string(2 * read)));
    EXPECT_EQ(counter.reads, 2 * read);
  }
}

}  // namespace
}  // namespace arena
