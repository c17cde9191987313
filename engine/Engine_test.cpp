/*
 * Exercises the engine by building small scenes, advancing them frame by frame and comparing the
 * exact sequence of events with the expected one. Probe components write their hooks and delayed
 * calls into a journal held by the fixture, and taking the journal empties it, so a comparison
 * covers just what happened since the previous take. Time moves only through the dt handed to
 * Frame, which lets a test choose how many physics steps and due calls a frame contains. A frame
 * of zero length still does the end-of-frame work, so it serves to carry out deferred destruction
 * and scene loads. Transforms, quaternions, random ranges, input and the clock are checked by
 * value instead.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace arena {
namespace {

// Records every hook it sees, tagged with its own label, into a shared journal.
class Probe : public Component {
 public:
  // The journal is borrowed, not owned: it has to outlive the probe, because hooks write to it
  // right up to the probe's destruction.
  Probe(std::vector<std::string>* journal, std::string label)
      : journal_(journal), label_(std::move(label)) {}

  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstFrame() override { Note("first"); }
  void OnPhysicsStep() override { Note("step"); }
  void OnFrame() override { Note("frame"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }

  void Tick() { Note("tick"); }
  void Other() { Note("other"); }

  // Written by a template builder after the component has been added, and read back in the
  // configure callback to show which of the two runs first.
  int hint = 0;

 private:
  // Entries have the form label:event, so the probe labelled "a" records "a:frame". The expected
  // lists and the filters that look for a suffix or a colon depend on this form.
  void Note(const char* what) { journal_->push_back(label_ + ":" + what); }
  std::vector<std::string>* journal_;
  std::string label_;
};

// Members are destroyed in reverse order of declaration, so the journal has to stay declared
// before the engine. Each test gets a fresh fixture, so time, accumulated physics time and the
// scene start from nothing.
class EngineTest : public ::testing::Test {
 protected:
  std::vector<std::string> journal;  // outlives the engine, whose teardown still reports
  Engine engine;

  // Without a host object the probe gets a new root object named after its label, which is why
  // tests can look it up with Find(label). With a host, the label appears only in the journal and
  // the object keeps its own name.
  Probe& AddProbe(const std::string& label, GameObject* on = nullptr) {
    GameObject& obj = on ? *on : engine.CreateObject(label);
    return obj.AddComponent<Probe>(&journal, label);
  }
  // Leaves an empty journal behind. Calling it and ignoring the result is how tests drop setup
  // events they don't want to compare.
  std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

TEST_F(EngineTest, HookOrderWithinFrames) {
  engine.SetFixedDeltaTime(0.5f);
  Probe& p = AddProbe("a");
  p.Invoke(&Probe::Tick, 0.0f);
  // Creation and enabling happen inside AddComponent, before any frame, since the object is active
  // and no build scope is open. The zero-delay call has not run yet: calls are run by Frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:create", "a:enable"}));

  // One frame of 1 s: first-frame hook, two physics steps, per-frame hook, due call.
  engine.Frame(1.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:first", "a:step", "a:step", "a:frame", "a:tick"}));

  engine.Frame(0.25f);  // not enough for a physics step
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:frame"}));
  // Time too short for a step is carried over: 0.25 s from the previous frame plus 0.25 s now
  // makes one step of 0.5 s. Both values are exact in binary, so the sum reaches the step exactly.
  engine.Frame(0.25f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:step", "a:frame"}));

  engine.Destroy(p.gameObject());
  EXPECT_TRUE(Take().empty()) << "destruction waits for the end of the frame";
  engine.Frame(0.0f);
  // No "a:frame" appears here: an object marked for destruction gets no more frame hooks, although
  // it exists until the end of this frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"a:disable", "a:destroy"}));
}

TEST_F(EngineTest, BuilderFieldsAreSetBeforeCreationHooks) {
  // The builder runs inside the build scope that Instantiate opens, so adding the component does
  // not run its creation hook on the spot. That leaves room to set hint afterwards and still have
  // it in place when OnCreate runs.
  engine.RegisterTemplate("thing", [this](Engine& e) -> GameObject& {
    GameObject& obj = e.CreateObject("thing");
    Probe& p = obj.AddComponent<Probe>(&journal, "t");
    journal.push_back("built");
    p.hint = 7;
    return obj;
  });
  // Starts at a value the builder never writes, so a configure callback that did not run, or ran
  // before the build, could not pass for success.
  int hintAtConfigure = -1;
  GameObject* obj =
      engine.Instantiate("thing", {1, 2, 3}, Quaternion::Euler(0, 90, 0), [&](GameObject& o) {
        hintAtConfigure = o.GetComponent<Probe>()->hint;
        journal.push_back("configured");
      });
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(hintAtConfigure, 7);
  EXPECT_EQ(Take(), (std::vector<std::string>{"built", "configured", "t:create", "t:enable"}));
  // The pose passed to Instantiate replaces the one the template was built with. The rotation is
  // compared with a tolerance because it goes from Euler angles to a quaternion and back.
  EXPECT_EQ(obj->transform().position(), (Vector3{1, 2, 3}));
  EXPECT_NEAR(obj->transform().eulerAngles().y, 90.0f, 1e-3f);

  EXPECT_EQ(engine.Instantiate("nothing"), nullptr);
  EXPECT_TRUE(engine.log().Contains(LogLevel::Error, "nothing"));
}

TEST_F(EngineTest, InactiveObjectsWaitForActivation) {
  GameObject& parent = engine.CreateObject("parent");
  parent.SetActive(false);
  GameObject& child = engine.CreateObject("child", &parent);
  Probe& p = AddProbe("c", &child);
  // The test's frames add up to far less than one second, so a step this long keeps physics
  // entries out of the expected lists. Other tests do the same.
  engine.SetFixedDeltaTime(1.0f);
  engine.Frame(0.1f);
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child.activeInHierarchy());

  parent.SetActive(true);
  // Activating the parent runs the child's held-back creation and enable hooks at once, inside
  // SetActive. The first-frame hook still waits for the next frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:create", "c:enable"}));
  engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:first", "c:frame"}));

  p.SetEnabled(false);
  engine.Frame(0.1f);
  child.SetActive(false);
  p.SetEnabled(true);  // enabled again, but the object is inactive: no hook yet
  // Only one disable is recorded: the component was already off when its object went inactive.
  // Enable and disable hooks report changes of the combined state, enabled and active in the
  // hierarchy, not of either flag alone.
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:disable"}));
  child.SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:enable"}));
}

TEST_F(EngineTest, HooksFollowActiveStatesThroughReparenting) {
  GameObject& grand = engine.CreateObject("grand");
  GameObject& parent = engine.CreateObject("parent", &grand);
  parent.SetActive(false);
  GameObject& obj = engine.CreateObject("obj");
  AddProbe("x", &obj);
  engine.SetFixedDeltaTime(1.0f);
  engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:create", "x:enable", "x:first", "x:frame"}));

  // Moving an active object under an inactive parent disables its components just as deactivating
  // it would, although the object's own active flag is untouched.
  obj.SetParent(&parent);
  EXPECT_FALSE(obj.activeInHierarchy());
  engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:disable"}));
  parent.SetActive(true);
  engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:enable", "x:frame"}));
  grand.SetActive(false);
  EXPECT_FALSE(obj.activeInHierarchy());
  engine.Frame(0.1f);
  // Leaving the inactive branch makes the object active again at once. The list below therefore
  // holds a disable from switching off the grandparent, then an enable and a frame, with nothing
  // from the frame in between.
  obj.SetParent(nullptr);
  EXPECT_TRUE(obj.activeInHierarchy());
  engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:disable", "x:enable", "x:frame"}));
  // The parent's own flag is on; it counts as inactive because its parent, grand, is off.
  EXPECT_FALSE(parent.activeInHierarchy());
}

TEST_F(EngineTest, FirstFramesRunInCreationOrderWithinAPass) {
  // Its first frame wakes two objects: one made before it, which starts in the frame's second
  // pass, and one made after it, which starts in the same pass.
  class Waker : public Component {
   public:
    Waker(std::vector<std::string>* j, GameObject* a, GameObject* b) : journal(j), a(a), b(b) {}
    void OnFirstFrame() override {
      journal->push_back("w:first");
      a->SetActive(true);
      b->SetActive(true);
    }
    std::vector<std::string>* journal;
    GameObject* a;
    GameObject* b;
  };
  GameObject& before = engine.CreateObject("before");
  before.SetActive(false);
  // Components are added in the order b, waker, c, and that order decides the passes. When the
  // waker's first-frame hook runs, the pass is already beyond b but has not reached c.
  AddProbe("b", &before);
  GameObject& waker = engine.CreateObject("waker");
  GameObject& after = engine.CreateObject("after");
  after.SetActive(false);
  waker.AddComponent<Waker>(&journal, &before, &after);
  AddProbe("c", &after);
  engine.SetFixedDeltaTime(1.0f);
  engine.Frame(0.1f);
  // Creation and enabling happen inside the two SetActive calls, so they come as pairs. Then c
  // starts in the running pass and b in the next one. Both have started before the frame hooks
  // begin, so those are back in creation order, b before c.
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"w:first", "b:create", "b:enable", "c:create", "c:enable",
                                      "c:first", "b:first", "b:frame", "c:frame"}));
}

TEST_F(EngineTest, DelayedCallsPendingAndCancel) {
  Probe& p = AddProbe("a");
  Take();
  p.Invoke(&Probe::Tick, 1.0f);
  p.Invoke(&Probe::Tick, 2.0f);
  p.Invoke(&Probe::Other, 1.5f);
  EXPECT_TRUE(p.IsInvoking(&Probe::Tick));

  // The default fixed step of 0.02 s fills these long frames with step entries, so only the
  // entries of delayed calls are kept.
  auto calls = [&] {
    std::vector<std::string> out;
    for (auto& s : Take()) {
      if (s.ends_with("tick") || s.ends_with("other")) out.push_back(s);
    }
    return out;
  };
  engine.Frame(1.0f);
  EXPECT_EQ(calls(), (std::vector<std::string>{"a:tick"}));
  // Cancelling goes by method: the Tick due at 2.0 s is dropped, while Other, due at 1.5 s, stays
  // pending and runs in the frame that reaches 2.0 s.
  p.CancelInvoke(&Probe::Tick);  // cancels the second tick only
  EXPECT_FALSE(p.IsInvoking(&Probe::Tick));
  engine.Frame(1.0f);
  EXPECT_EQ(calls(), (std::vector<std::string>{"a:other"}));
  engine.Frame(5.0f);
  EXPECT_TRUE(calls().empty());
}

TEST_F(EngineTest, DelayedCallsRunInDueOrderAndZeroDelayWaitsAFrame) {
  class Chain : public Component {
   public:
    std::vector<std::string> seen;
    void First() {
      seen.push_back("first");
      // A zero delay makes this call due immediately, yet it must not join the pass that is
      // running. Otherwise a method that reschedules itself with no delay would keep the frame
      // from ending.
      Invoke(&Chain::Again, 0.0f);  // scheduled while calls run: next frame
    }
    void Second() { seen.push_back("second"); }
    void Again() { seen.push_back("again"); }
  };
  Chain& c = engine.CreateObject("c").AddComponent<Chain>();
  c.Invoke(&Chain::Second, 0.2f);
  c.Invoke(&Chain::First, 0.1f);
  // Both calls are due within this one frame, so their order comes from the due times, 0.1 s
  // before 0.2 s, and not from the order of scheduling.
  engine.Frame(0.5f);
  EXPECT_EQ(c.seen, (std::vector<std::string>{"first", "second"}));
  engine.Frame(0.0f);
  EXPECT_EQ(c.seen, (std::vector<std::string>{"first", "second", "again"}));
}

// Frames with nothing due skip the calls; a call scheduled later but due sooner, and the calls
// left after a pass, still run on their frames.
TEST_F(EngineTest, DelayedCallsRunOnTimeWhateverOrderTheyWereScheduledIn) {
  class Timer : public Component {
   public:
    std::vector<std::string> seen;
    void Far() { seen.push_back("far@" + std::to_string(engine().time())); }
    void Near() { seen.push_back("near@" + std::to_string(engine().time())); }
    void Chained() { seen.push_back("chained@" + std::to_string(engine().time())); }
    void Rescheduling() {
      seen.push_back("rescheduling@" + std::to_string(engine().time()));
      Invoke(&Timer::Chained, 0.25f);
    }
  };
  Timer& t = engine.CreateObject("t").AddComponent<Timer>();
  t.Invoke(&Timer::Far, 2.0f);
  for (int i = 0; i < 4; ++i) engine.Frame(0.25f);  // 1.0 s: nothing due yet
  EXPECT_TRUE(t.seen.empty());
  // Due at 1.25 s, ahead of Far at 2.0 s, which was the earliest call known so far. The engine has
  // to lower its earliest-due bound here, or the frames before 2.0 s would skip this call.
  t.Invoke(&Timer::Near, 0.25f);
  t.Invoke(&Timer::Rescheduling, 0.5f);
  for (int i = 0; i < 6; ++i) engine.Frame(0.25f);  // to 2.5 s
  // Chained is scheduled during the pass at 1.5 s and is due at 1.75 s, so the bound worked out
  // after that pass has to include calls added while it ran. Steps of 0.25 s are exact in binary,
  // so the printed times are exact too.
  EXPECT_EQ(t.seen, (std::vector<std::string>{"near@1.250000", "rescheduling@1.500000",
                                              "chained@1.750000", "far@2.000000"}));
}

TEST_F(EngineTest, DestroyedComponentsCallsNeverRunAndRefsGoEmpty) {
  Probe& p = AddProbe("a");
  GameObject& obj = p.gameObject();
  GameObject& child = engine.CreateObject("child", &obj);
  Ref<Probe> ref(p);
  Ref<GameObject> childRef(child);
  p.Invoke(&Probe::Tick, 0.5f);

  engine.Destroy(obj);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  EXPECT_EQ(engine.Find("a"), nullptr) << "but no longer found";
  engine.Frame(0.0f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef) << "children go with their parent";
  // An emptied reference still tells that it once had a target, which sets it apart from one that
  // was never assigned.
  EXPECT_TRUE(ref.WasSet());
  Take();
  // Passes the 0.5 s at which the call was due. The call went with its component, so nothing is
  // recorded.
  engine.Frame(1.0f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EngineTest, DestroyingAComponentRemovesItFromItsObject) {
  GameObject& obj = engine.CreateObject("o");
  Probe& p = AddProbe("a", &obj);
  EXPECT_EQ(obj.GetComponent<Probe>(), &p);
  engine.Destroy(p);
  // The look-up stops finding the component as soon as it is marked, while the object's component
  // list drops it only at the end of the frame.
  EXPECT_EQ(obj.GetComponent<Probe>(), nullptr);
  engine.Frame(0.0f);
  EXPECT_TRUE(obj.components().empty());
  EXPECT_TRUE(obj.IsAlive());
}

TEST_F(EngineTest, ComponentLookUpsFollowAddingAndDestroying) {
  GameObject& obj = engine.CreateObject("o");
  EXPECT_EQ(obj.GetComponent<Probe>(), nullptr);
  // Asking for the base class matches any component, so this miss shows that the object has none
  // at all.
  EXPECT_EQ(obj.GetComponent<Component>(), nullptr);
  Probe& first = AddProbe("a", &obj);
  EXPECT_EQ(obj.GetComponent<Probe>(), &first) << "an earlier miss is not kept";
  Probe& second = AddProbe("b", &obj);
  EXPECT_EQ(obj.GetComponent<Component>(), &first) << "the first one of the type or a subtype";
  engine.Destroy(first);
  EXPECT_EQ(obj.GetComponent<Probe>(), &second);
  engine.Frame(0.0f);
  EXPECT_EQ(obj.GetComponent<Component>(), &second);
  engine.Destroy(obj);
  EXPECT_EQ(obj.GetComponent<Probe>(), nullptr) << "a dying object's components are gone";
}

TEST_F(EngineTest, HooksFollowActiveAndEnabledChangesMadeDuringAPass) {
  // Its frame hook runs this frame's script, between x's hook (made before it) and y's and z's.
  class Switch : public Component {
   public:
    std::function<void()> script;
    void OnFrame() override {
      // The script is moved out before it runs, so it runs in one frame only and the member is
      // already empty while it does.
      if (script) std::exchange(script, {})();
    }
  };
  AddProbe("x");
  Switch& s = engine.CreateObject("s").AddComponent<Switch>();
  Probe& y = AddProbe("y");
  AddProbe("z");
  GameObject& x = *engine.Find("x");
  GameObject& z = *engine.Find("z");
  engine.SetFixedDeltaTime(1.0f);
  // Leaves half a second accumulated. With a step of 1 s and frames of 0.5 s, every second frame
  // from here on contains one physics step, which explains the step entries below.
  engine.Frame(0.5f);
  Take();

  s.script = [&] {
    x.SetActive(false);
    y.gameObject().SetActive(false);
  };
  engine.Frame(0.5f);
  // x had already run its frame hook when the switch turned it off, so it shows both a frame and a
  // disable. y was still to come and is skipped.
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:step", "y:step", "z:step", "x:frame", "x:disable",
                                              "y:disable", "z:frame"}));

  // Woken mid-pass: y comes after the switch and runs now, x waits for the next frame; z, off
  // and on twice over, runs once.
  s.script = [&] {
    x.SetActive(true);
    y.gameObject().SetActive(true);
    for (int i = 0; i < 2; ++i) {
      z.SetActive(false);
      z.SetActive(true);
    }
  };
  engine.Frame(0.5f);
  // No component may be listed twice by being woken twice: z goes through two off and on cycles
  // and still gets a single frame hook.
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:enable", "y:enable", "z:disable", "z:enable",
                                              "z:disable", "z:enable", "y:frame", "z:frame"}));
  engine.Frame(0.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:step", "y:step", "z:step", "x:frame", "y:frame",
                                              "z:frame"}));

  // A component turned off and on again, or off, or moved under an inactive parent and back.
  s.script = [&] {
    y.SetEnabled(false);
    y.SetEnabled(true);
    z.SetActive(false);
  };
  engine.Frame(0.5f);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"x:frame", "y:disable", "y:enable", "z:disable", "y:frame"}));
  GameObject& hidden = engine.CreateObject("hidden");
  hidden.SetActive(false);
  s.script = [&] {
    z.SetActive(true);
    y.gameObject().SetParent(&hidden);
  };
  engine.Frame(0.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:step", "y:step", "x:frame", "z:enable",
                                              "y:disable", "z:frame"}));
  s.script = [&] { y.gameObject().SetParent(nullptr); };
  engine.Frame(0.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:frame", "y:enable", "y:frame", "z:frame"}));
  s.script = [&] { y.SetEnabled(false); };
  // The first frame switches y off after its physics step, and the second runs without it. In the
  // third, y misses the physics step, which comes before the frame hooks, but is enabled in time
  // for its own frame hook.
  engine.Frame(0.5f);
  engine.Frame(0.5f);
  s.script = [&] { y.SetEnabled(true); };
  engine.Frame(0.5f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"x:step", "y:step", "z:step", "x:frame", "y:disable",
                                              "z:frame", "x:frame", "z:frame", "x:step", "z:step",
                                              "x:frame", "y:enable", "y:frame", "z:frame"}));
}

TEST_F(EngineTest, AComponentWaitingToStartStartsOnceEnabledOrActivated) {
  // Both are created at once but wait to start: one disabled, one whose object went inactive.
  engine.SetFixedDeltaTime(1.0f);
  Probe& off = AddProbe("off");
  off.SetEnabled(false);
  GameObject& hidden = engine.CreateObject("hidden");
  AddProbe("below", &hidden);
  hidden.SetActive(false);
  for (int i = 0; i < 3; ++i) engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"off:create", "off:enable", "off:disable",
                                              "below:create", "below:enable", "below:disable"}));
  off.SetEnabled(true);
  engine.Frame(0.1f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"off:enable", "off:first", "off:frame"}));
  hidden.SetActive(true);
  engine.Frame(0.1f);
  // First-frame hooks run before all frame hooks, so "below" starts ahead of the frame hook of
  // "off", which was created earlier.
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"below:enable", "below:first", "off:frame", "below:frame"}));
}

TEST_F(EngineTest, CreationOrderHoldsAcrossTheGapsDestructionLeaves) {
  // Destroying leaves gaps in the engine's lists that are closed only now and then; hooks and
  // look-ups must keep creation order with gaps, after closing them, and for what came since.
  std::vector<Probe*> probes;
  for (int i = 0; i < 40; ++i) {
    probes.push_back(&AddProbe("p" + std::to_string(i)));
    probes.back()->gameObject().SetTag("probe");
  }
  engine.Frame(0.1f);
  Take();
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    // Picks 1, 4, 7 and so on up to 37: 13 of the 40 are destroyed and 27 remain. With the four
    // added later, 31 are expected.
    if (i % 3 == 1) {
      engine.Destroy(probes[static_cast<std::size_t>(i)]->gameObject());
    } else {
      expected.push_back("p" + std::to_string(i));
    }
    engine.Frame(0.1f);  // one destruction a frame, so the gaps build up before any closing
  }
  for (int i = 40; i < 44; ++i) {
    AddProbe("p" + std::to_string(i)).gameObject().SetTag("probe");
    expected.push_back("p" + std::to_string(i));
  }
  // The newcomers start in this frame. Its entries are dropped so that the comparison sees one
  // ordinary frame.
  engine.Frame(0.1f);
  Take();
  engine.Frame(0.1f);
  std::vector<std::string> framed;
  for (const std::string& entry : Take()) {
    const std::size_t colon = entry.find(':');
    if (entry.substr(colon) == ":frame") framed.push_back(entry.substr(0, colon));
  }
  EXPECT_EQ(framed, expected);
  std::vector<std::string> tagged;
  for (GameObject* o : engine.FindAllWithTag("probe")) tagged.push_back(o->name());
  EXPECT_EQ(tagged, expected);
  ASSERT_NE(engine.Find("p41"), nullptr);
  EXPECT_EQ(engine.Find("p41")->name(), "p41");
  EXPECT_EQ(engine.Find("p1"), nullptr);
}

TEST_F(EngineTest, DispatchSurvivesHooksThatAddAndDestroy) {
  // A component that destroys its neighbour and adds a new one during its frame hook.
  class Meddler : public Component {
   public:
    Meddler(std::vector<std::string>* j, Component* victim) : journal(j), victim(victim) {}
    void OnFrame() override {
      if (victim) engine().Destroy(*victim.get());
      victim.Reset();
      if (!added) {
        added = true;
        gameObject().AddComponent<Probe>(journal, "late");
      }
    }
    std::vector<std::string>* journal;
    Ref<Component> victim;
    bool added = false;
  };
  Meddler& m = engine.CreateObject("m").AddComponent<Meddler>(&journal, nullptr);
  Probe& b = AddProbe("b");
  // The victim is set only now because b has to be created after the meddler: its frame hook must
  // still lie ahead in the pass when it is destroyed.
  m.victim = &b;
  Take();
  engine.Frame(0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"b:first", "late:create", "late:enable", "b:disable",
                                              "b:destroy"}))
      << "b is skipped once destroyed; late starts next frame";
  engine.Frame(0.0f);
  EXPECT_EQ(Take(), (std::vector<std::string>{"late:first", "late:frame"}));
}

TEST_F(EngineTest, AThrowingHookIsLoggedAndTheFrameGoesOn) {
  class Thrower : public Component {
   public:
    void OnFrame() override { throw std::runtime_error("bad scene data"); }
  };
  // Created before the probe, so the exception is thrown while the probe's frame hook is still to
  // come.
  engine.CreateObject("t").AddComponent<Thrower>();
  AddProbe("after");
  Take();
  engine.Frame(0.0f);
  EXPECT_TRUE(engine.log().Contains(LogLevel::Exception, "bad scene data"));
  EXPECT_EQ(Take(), (std::vector<std::string>{"after:first", "after:frame"}));
}

TEST_F(EngineTest, SceneLoadReplacesTheSceneAtEndOfFrame) {
  engine.RegisterScene("One", [this](Engine& e) {
    AddProbe("one");
    (void)e;
  });
  engine.RegisterScene("Two", [this](Engine& e) {
    e.CreateObject("marker").SetTag("Finish");
    AddProbe("two");
  });
  engine.LoadScene("One");
  EXPECT_EQ(engine.activeSceneName(), "");
  engine.Frame(0.0f);
  EXPECT_EQ(engine.activeSceneName(), "One");
  // The scene is built in the end-of-frame work, after that frame's hooks, so its components are
  // created and enabled but have their first frame in the next one.
  EXPECT_EQ(Take(), (std::vector<std::string>{"one:create", "one:enable"}));

  Ref<GameObject> one(engine.Find("one"));
  engine.LoadScene("Two");
  engine.Frame(0.0f);
  EXPECT_FALSE(one);
  EXPECT_EQ(engine.activeSceneName(), "Two");
  // The old scene gets its whole frame first. Its teardown is complete before the new scene is
  // built, so the objects of the two never mix.
  EXPECT_EQ(Take(), (std::vector<std::string>{"one:first", "one:frame", "one:disable",
                                              "one:destroy", "two:create", "two:enable"}));
  ASSERT_NE(engine.FindWithTag("Finish"), nullptr);
  EXPECT_EQ(engine.FindWithTag("Finish")->name(), "marker");

  engine.LoadScene("Nowhere");
  // An unknown name is reported by LoadScene itself, before any frame runs, and leaves the active
  // scene in place.
  EXPECT_TRUE(engine.log().Contains(LogLevel::Error, "Nowhere"));
  engine.Frame(0.0f);
  EXPECT_EQ(engine.activeSceneName(), "Two");
}

TEST_F(EngineTest, FindByTagInCreationOrderAndByName) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  GameObject& c = engine.CreateObject("c");
  c.SetTag("Player");
  a.SetTag("Player");
  b.SetTag("Bot");
  EXPECT_EQ(engine.FindAllWithTag("Player"), (std::vector<GameObject*>{&a, &c}));
  a.SetActive(false);
  EXPECT_EQ(engine.FindWithTag("Player"), &c) << "inactive objects are not found";
  b.SetName("renamed");
  EXPECT_EQ(engine.Find("renamed"), &b);
  EXPECT_EQ(engine.Find("b"), nullptr);
}

TEST_F(EngineTest, TagLookUpsFollowRetaggingAndDestruction) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  GameObject& c = engine.CreateObject("c");
  GameObject& kid = engine.CreateObject("kid", &b);
  // Tagged in an order unlike that of creation, so a list that merely appended would come out as
  // c, kid, b, a.
  for (GameObject* o : {&c, &kid, &b, &a}) o->SetTag("Player");
  EXPECT_EQ(engine.FindAllWithTag("Player"), (std::vector<GameObject*>{&a, &b, &c, &kid}));
  b.SetTag("Bot");
  // Setting the tag it already has must not list the object a second time.
  b.SetTag("Bot");
  EXPECT_EQ(engine.FindAllWithTag("Player"), (std::vector<GameObject*>{&a, &c, &kid}));
  EXPECT_EQ(engine.FindAllWithTag("Bot"), (std::vector<GameObject*>{&b}));
  EXPECT_EQ(engine.FindAllWithTag("Untagged"), (std::vector<GameObject*>{})) << "all retagged";
  std::vector<GameObject*> kept{&b};
  engine.FindAllWithTag("Player", kept);
  EXPECT_EQ(kept, (std::vector<GameObject*>{&a, &c, &kid})) << "the caller's list is replaced";
  c.SetActive(false);
  EXPECT_EQ(engine.CountWithTag("Player"), 2u) << "inactive objects do not count";
  c.SetActive(true);
  engine.Destroy(b);  // takes its child along
  // kid vanishes from the look-up together with its parent as soon as b is marked, before any
  // frame has run.
  EXPECT_EQ(engine.FindAllWithTag("Player"), (std::vector<GameObject*>{&a, &c}));
  EXPECT_EQ(engine.CountWithTag("Player"), 2u);
  EXPECT_EQ(engine.CountWithTag("Nobody"), 0u);
  engine.Frame(0.0f);
  GameObject& late = engine.CreateObject("late");
  late.SetTag("Player");
  EXPECT_EQ(engine.FindWithTag("Bot"), nullptr);
  EXPECT_EQ(engine.FindAllWithTag("Player"), (std::vector<GameObject*>{&a, &c, &late}));
  a.SetTag("Untagged");
  EXPECT_EQ(engine.FindWithTag("Untagged"), &a);
  EXPECT_EQ(engine.FindWithTag("Player"), &c);
}

// Game code keeps tag and component look-ups while the scene stamp holds: every change that
// could alter one of their answers moves it, and frames without such changes leave it.
TEST_F(EngineTest, TheSceneStampMovesWithEveryChangeALookUpCouldSee) {
  class Other : public Component {};
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  Probe& probe = AddProbe("p", &a);
  engine.Frame(0.1f);
  // The entries run in order and build on each other: the zero-length frames carry out the
  // destruction marked just before them, and "activate" undoes "deactivate". Reordering them could
  // leave a step with nothing to change.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"create", [&] { engine.CreateObject("c"); }},
      {"retag", [&] { b.SetTag("Player"); }},
      {"add component", [&] { b.AddComponent<Other>(); }},
      {"mark component", [&] { engine.Destroy(probe); }},
      {"destroy component", [&] { engine.Frame(0.0f); }},
      {"deactivate", [&] { a.SetActive(false); }},
      {"activate", [&] { a.SetActive(true); }},
      {"reparent", [&] { b.SetParent(&a); }},
      {"mark object", [&] { engine.Destroy(b); }},
      {"destroy object", [&] { engine.Frame(0.0f); }},
  };
  for (const auto& [what, change] : changes) {
    const std::uint64_t before = engine.sceneStamp();
    change();
    EXPECT_NE(engine.sceneStamp(), before) << what;
  }
  const std::uint64_t quiet = engine.sceneStamp();
  a.SetTag("Untagged");  // the tag it has
  for (int i = 0; i < 3; ++i) engine.Frame(0.1f);
  EXPECT_EQ(engine.sceneStamp(), quiet);
}

TEST_F(EngineTest, ChildTransformsFollowTheirParent) {
  GameObject& parent = engine.CreateObject("p");
  GameObject& child = engine.CreateObject("c", &parent);
  child.transform().SetLocalPosition({0, 0, 2});
  parent.transform().SetPosition({1, 0, 0});
  parent.transform().SetRotation(Quaternion::Euler(0, 90, 0));
  // The yaw of 90 degrees turns the child's offset (0, 0, 2) into (2, 0, 0); adding the parent's
  // position (1, 0, 0) gives (3, 0, 0).
  Vector3 p = child.transform().position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  Vector3 f = child.transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-5);

  child.SetParent(nullptr);  // keeps its world pose
  EXPECT_NEAR(child.transform().position().x, 3, 1e-5);
  EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3);
}

TEST(MathTest, EulerRoundTripsAndLookRotation) {
  const Vector3 cases[] = {{0, 0, 0}, {15, 0, 0}, {10, 20, 30}, {350, 45, 5}, {0, 270, 0}};
  for (const Vector3& e : cases) {
    // Different Euler triples can describe the same rotation, so the angles are not compared
    // directly; the test measures the angle between the two quaternions instead.
    Vector3 back = Quaternion::Euler(e).EulerAngles();
    Quaternion q1 = Quaternion::Euler(e), q2 = Quaternion::Euler(back);
    EXPECT_LT(Quaternion::Angle(q1, q2), 0.01f) << e.x << "," << e.y << "," << e.z;
  }
  Quaternion look = Quaternion::LookRotation({1, 0, 0});
  Vector3 f = look * Vector3::Forward();
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR((look * Vector3::Up()).y, 1, 1e-5);
  Quaternion half = Quaternion::Slerp(Quaternion::Identity(), Quaternion::Euler(0, 90, 0), 0.5f);
  EXPECT_NEAR(half.EulerAngles().y, 45, 1e-3);
}

TEST(RandomTest, RangesHonourTheirEnds) {
  Random r(42);
  bool sawLow = false;
  for (int i = 0; i < 2000; ++i) {
    // The integer range excludes its upper end, so only 3, 4 and 5 may come up, while the float
    // range below may return either end. An integer range with equal ends gives that value.
    int v = r.Range(3, 6);
    EXPECT_GE(v, 3);
    EXPECT_LT(v, 6);
    float f = r.Range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
    sawLow = sawLow || v == 3;
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(r.Range(5, 5), 5);
  Random a(7), b(7);
  EXPECT_EQ(a.Range(0, 1000000), b.Range(0, 1000000)) << "same seed, same run";
}

TEST_F(EngineTest, ButtonDownLastsOneFrame) {
  class Reader : public Component {
   public:
    std::vector<bool> downs;
    void OnFrame() override { downs.push_back(engine().input().GetButtonDown("Jump")); }
  };
  Reader& r = engine.CreateObject("r").AddComponent<Reader>();
  engine.input().TapButton("Jump");
  // The tap is made before the frame, so the reader sees it in this frame and no longer in the
  // next.
  engine.Frame(0.1f);
  engine.Frame(0.1f);
  EXPECT_EQ(r.downs, (std::vector<bool>{true, false}));
  engine.input().SetAxis("Horizontal", 1.0f);
  // The raw axis takes the new value at once, without a frame. The smoothed one moves towards it
  // over time and is still on its way after 0.05 s.
  EXPECT_EQ(engine.input().GetAxisRaw("Horizontal"), 1.0f);
  engine.Frame(0.05f);
  float smooth = engine.input().GetAxis("Horizontal");
  EXPECT_GT(smooth, 0.0f);
  EXPECT_LT(smooth, 1.0f);
}

TEST_F(EngineTest, UtcClockIsSettableAndFollowsGameTime) {
  using namespace std::chrono;
  sys_days day = year{2026} / December / 31;
  // 23:00 UTC on 31 December: an offset of 120 minutes gives 01:00 on 1 January locally, while the
  // UTC day ignores the offset and stays 31.
  engine.SetUtcNow(day + hours{23});
  engine.SetLocalUtcOffset(minutes{0});
  EXPECT_EQ(engine.LocalDayOfMonth(), 31);
  engine.SetLocalUtcOffset(minutes{120});  // two hours east: already the first
  EXPECT_EQ(engine.LocalDayOfMonth(), 1);
  EXPECT_EQ(engine.UtcDayOfMonth(), 31);
  // One hour of game time takes the set clock from 23:00 to exactly midnight, which already
  // belongs to the next day.
  engine.Frame(3600.0f);
  EXPECT_EQ(engine.UtcDayOfMonth(), 1);
}

}  // namespace
}  // namespace arena
