#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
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

// Serves as both the frame time and the fixed step, so one Frame call makes one step. Expectations
// such as 30 collisions after Run(30) depend on the two staying equal.
constexpr float kDt = 1.0f / 60.0f;

// Records every contact hook it receives.
struct ContactProbe : Component {
  // The tests set these counters back to zero before a stretch of steps when they want the count
  // for that stretch alone.
  int enters = 0;
  int stays = 0;
  int collisions = 0;
  // The tests compare these pointers by address and do not follow them, as the colliders may be
  // gone by then.
  std::vector<Collider*> enteredBy;
  Collider* lastStayOther = nullptr;
  // Kept so that a test can examine the contacts of the latest step once Run has returned.
  Collision lastCollision;
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    enteredBy.push_back(&other);
  }
  void OnTriggerStay(Collider& other) override {
    ++stays;
    lastStayOther = &other;
  }
  void OnCollisionStay(const Collision& c) override {
    ++collisions;
    lastCollision = c;
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // Without this the step length would be the engine's own setting, and one Run frame would no
  // longer be sure to mean one step.
  PhysicsTest() { engine.SetFixedDeltaTime(kDt); }

  // Drives the fixture's engine; tests that create another engine must loop over its Frame
  // themselves.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.Frame(kDt);
  }

  // Sets the position before the caller adds components, so a collider or body joins the world
  // already in its place.
  GameObject& Object(const std::string& name, const Vector3& position) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(position);
    return o;
  }

  // A 20 m square floor whose top face is at y = 0.
  BoxCollider& Floor() {
    // Centre at -0.5 and half height 0.5 put the top at 0. With no Rigidbody the floor is static.
    auto& box = Object("Floor", {0, -0.5f, 0}).AddComponent<BoxCollider>();
    box.size = {20, 1, 20};
    return box;
  }

  // Returns the body; the collider and object are reached through gameObject(). With the default
  // radius a ball at rest on Floor() has its centre at y = 0.5.
  Rigidbody& Ball(const Vector3& position, float radius = 0.5f) {
    GameObject& o = Object("Ball", position);
    o.AddComponent<SphereCollider>().radius = radius;
    return o.AddComponent<Rigidbody>();
  }

  // A zone has no body of its own, so it reports only colliders that belong to one, unless the
  // test adds a Rigidbody to it.
  BoxCollider& Zone(const Vector3& position, const Vector3& size) {
    auto& box = Object("Zone", position).AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = true;
    return box;
  }

  // A fresh engine of a table case: the test's step, no gravity.
  static void Weightless(Engine& e) {
    e.SetFixedDeltaTime(kDt);
    e.physics().SetGravity({0, 0, 0});
  }

  // gtest builds a new fixture for each test, so each starts with an empty world and default
  // gravity.
  Engine engine;
};

// The tolerance applies to x, y and z separately, not to the length of the difference.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsTest, BallFallsOntoFloorRestsAndReportsContactEveryStep) {
  BoxCollider& floor = Floor();
  auto& floorProbe = floor.gameObject().AddComponent<ContactProbe>();
  Rigidbody& ball = Ball({0, 3, 0});
  auto& ballProbe = ball.gameObject().AddComponent<ContactProbe>();

  Run(20);  // about 0.55 m of fall: still in the air
  // Gravity adds 9.81 / 60 m/s per step, so 20 steps give about 3.27 m/s downwards and a height
  // near 2.43.
  EXPECT_LT(ball.transform().position().y, 2.6f);
  EXPECT_LT(ball.velocity().y, -3.0f);
  EXPECT_EQ(ballProbe.collisions, 0);

  // The 2.5 m fall to contact takes about 0.7 s, or 43 steps; the remaining steps let the ball
  // settle.
  Run(160);
  ExpectNear(ball.transform().position(), {0, 0.5f, 0}, 0.02f);
  EXPECT_LT(ball.velocity().Magnitude(), 0.05f);

  // Clearing after the ball has settled makes the next counts exact: a body at rest must go on
  // reporting its contact in each step.
  ballProbe.collisions = floorProbe.collisions = 0;
  Run(30);
  EXPECT_EQ(ballProbe.collisions, 30);
  EXPECT_EQ(floorProbe.collisions, 30);
  EXPECT_EQ(ballProbe.enters + ballProbe.stays, 0) << "solid contacts are not trigger hooks";

  const Collision& seenByBall = ballProbe.lastCollision;
  // A Collision is told from the receiver's side: collider, gameObject and rigidbody name the
  // other party, thisCollider the receiver's own. The floor has no body, hence the null.
  EXPECT_EQ(seenByBall.collider, &floor);
  EXPECT_EQ(seenByBall.gameObject, &floor.gameObject());
  EXPECT_EQ(seenByBall.rigidbody, nullptr);
  EXPECT_EQ(seenByBall.thisCollider, ball.gameObject().GetComponent<SphereCollider>());
  ASSERT_FALSE(seenByBall.contacts.empty());
  // The normal points from the other collider towards the receiver, so it is up for the ball and
  // down for the floor.
  ExpectNear(seenByBall.contacts[0].normal, {0, 1, 0}, 0.01f);
  ExpectNear(seenByBall.contacts[0].point, {0, 0, 0}, 0.03f);

  const Collision& seenByFloor = floorProbe.lastCollision;
  EXPECT_EQ(seenByFloor.rigidbody, &ball);
  ASSERT_FALSE(seenByFloor.contacts.empty());
  ExpectNear(seenByFloor.contacts[0].normal, {0, -1, 0}, 0.01f);
}

// An impulse changes velocity by push / mass at once; a force by push / mass * dt in the next
// step. The force of 60 on mass 1 gives 60 / 60 = 1 m/s, while the impulse of 10 on mass 1 gives
// 10 m/s.
TEST_F(PhysicsTest, ImpulseActsAtOnceAndForceOverOneStep) {
  struct Case {
    float mass;
    Vector3 push;
    ForceMode mode;
  };
  const Case cases[] = {
      {1, {10, 0, 0}, ForceMode::Impulse},      {2.5f, {0, 5, -5}, ForceMode::Impulse},
      {80, {0, 400, 0}, ForceMode::Impulse},    {1, {60, 0, 0}, ForceMode::Force},
      {2.5f, {0, -9000, 30}, ForceMode::Force}, {80, {-4800, 0, 4800}, ForceMode::Force},
  };
  engine.physics().SetGravity({0, 0, 0});
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mass " << c.mass << " mode " << static_cast<int>(c.mode));
    // Stepping 10 m along x keeps the balls apart: the previous one was marked for destruction
    // between frames, so it is still present during the next case's first step.
    Rigidbody& body = Ball({x += 10, 0, 0});
    body.mass = c.mass;  // before the first step: the new mass must count already
    body.SetVelocity({1, 2, 3});
    body.AddForce(c.push, c.mode);
    // For the 2.5 kg force case this is -9000 / 2.5 / 60 = -60 m/s on y and 30 / 2.5 / 60 = 0.2
    // m/s on z.
    Vector3 dv = c.mode == ForceMode::Impulse ? c.push / c.mass : c.push / c.mass * kDt;
    // Read before any step, which proves the impulse needs none. The force cases skip this check
    // because their change arrives with the step.
    if (c.mode == ForceMode::Impulse) ExpectNear(body.velocity(), Vector3{1, 2, 3} + dv, 1e-4f);
    Run(1);
    ExpectNear(body.velocity(), Vector3{1, 2, 3} + dv, 1e-3f);
    Run(2);  // a force lasts one step only
    ExpectNear(body.velocity(), Vector3{1, 2, 3} + dv, 1e-3f);
    engine.Destroy(body.gameObject());
  }
}

TEST_F(PhysicsTest, ForceAddedEveryStepAddsUpPerStep) {
  struct Thruster : Component {
    // Must be set before the first step, as the hook uses it without a check.
    Rigidbody* body = nullptr;
    void OnPhysicsStep() override { body->AddForce({0, 9000, 0}); }
  };
  engine.physics().SetGravity({0, 0, 0});
  Rigidbody& body = Ball({0, 0, 0});
  body.mass = 3;
  body.gameObject().AddComponent<Thruster>().body = &body;
  // OnPhysicsStep runs after the simulation of its step, so a force added there acts in the
  // following one. Six steps therefore carry five pushes.
  Run(1);  // the first step's force comes from the hook run after it
  EXPECT_NEAR(body.velocity().y, 0, 1e-4f);
  Run(5);
  // One push adds 9000 / 3 / 60 = 50 m/s, so five give 250 m/s.
  EXPECT_NEAR(body.velocity().y, 5 * 9000 / 3.0f * kDt, 1e-2f);
}

TEST_F(PhysicsTest, GravitySettings) {
  struct Case {
    Vector3 worldGravity;
    bool useGravity;
    Vector3 expectedVelocity;  // after 30 steps from rest
  };
  // Expected values are g * 30 / 60: the default gravity gives -4.905 m/s, and (2, -1, 0) gives
  // (1, -0.5, 0). Default drag must not show within the tolerance.
  const Case cases[] = {
      {{0, -9.81f, 0}, true, {0, -9.81f * 30 * kDt, 0}},
      {{0, -9.81f, 0}, false, {0, 0, 0}},
      {{0, 0, 0}, true, {0, 0, 0}},
      {{2, -1, 0}, true, {2 * 30 * kDt, -1 * 30 * kDt, 0}},
  };
  for (const Case& c : cases) {
    // A new engine per case, so the gravity set for one cannot reach the next.
    Engine e;
    e.SetFixedDeltaTime(kDt);
    e.physics().SetGravity(c.worldGravity);
    GameObject& o = e.CreateObject("Ball");
    o.transform().SetPosition({0, 10, 0});
    o.AddComponent<SphereCollider>();
    auto& body = o.AddComponent<Rigidbody>();
    body.useGravity = c.useGravity;
    for (int i = 0; i < 30; ++i) e.Frame(kDt);
    ExpectNear(body.velocity(), c.expectedVelocity, 1e-3f);
    // Zero velocity at the end could hide a push and a pull that cancel, so the position must be
    // unchanged too.
    if (c.expectedVelocity == Vector3::Zero())
      ExpectNear(o.transform().position(), {0, 10, 0}, 1e-5f);
  }
}

TEST_F(PhysicsTest, GravityChangedAtRuntimeReachesBodiesNextStep) {
  Rigidbody& body = Ball({0, 10, 0});
  Run(10);
  engine.physics().SetGravity({0, 0, 0});
  // About -1.6 m/s after ten steps of default gravity. The next two stretches must keep it: one
  // with world gravity at zero, one with useGravity off under a gravity of -20.
  Vector3 v = body.velocity();
  Run(10);
  ExpectNear(body.velocity(), v, 1e-4f);
  body.useGravity = false;
  engine.physics().SetGravity({0, -20, 0});
  Run(10);
  ExpectNear(body.velocity(), v, 1e-4f);
  body.useGravity = true;
  Run(10);
  // Ten steps at -20 take off 20 * 10 / 60 = 3.33 m/s more, with nothing made up for the steps
  // spent with useGravity off.
  EXPECT_NEAR(body.velocity().y, v.y - 20 * 10 * kDt, 1e-3f);
}

TEST_F(PhysicsTest, DragSlowsByOnePlusDragTimesStep) {
  engine.physics().SetGravity({0, 0, 0});
  Rigidbody& body = Ball({0, 0, 0});
  body.drag = 3;
  body.SetVelocity({10, 0, 0});
  Run(4);
  // Each step divides the velocity by 1 + 3 / 60 = 1.05, so 10 m/s becomes 10 / 1.05^4, about 8.23
  // m/s. An exponential decay would give about 8.19 and miss the tolerance.
  EXPECT_NEAR(body.velocity().x, 10 / std::pow(1 + 3 * kDt, 4.0f), 1e-3f);
}

TEST_F(PhysicsTest, RotationLocksKeepTheRotation) {
  struct Case {
    bool x, y, z;
    Vector3 expectedSpin;  // what remains of a (1, 2, 3) rad/s spin
  };
  const Case cases[] = {
      {true, true, true, {0, 0, 0}},
      {true, false, true, {0, 2, 0}},
      {false, false, false, {1, 2, 3}},
  };
  engine.physics().SetGravity({0, 0, 0});
  for (const Case& c : cases) {
    GameObject& o = Object("Box", {0, 10, 0});
    // The starting yaw leaves the box's y axis vertical, so the middle case still spins about a
    // vertical axis.
    o.transform().SetEulerAngles({0, 30, 0});
    o.AddComponent<BoxCollider>().size = {1, 2, 0.5f};
    auto& body = o.AddComponent<Rigidbody>();
    body.freezeRotationX = c.x;
    body.freezeRotationY = c.y;
    body.freezeRotationZ = c.z;
    body.angularDrag = 0;
    // One step with the locks set and no spin, so that the rotation saved next is the one the body
    // really starts from.
    Run(1);
    Quaternion before = o.transform().rotation();
    body.SetAngularVelocity({1, 2, 3});
    // Locked axes are dropped when the spin is set, before any step: (1, 2, 3) with x and z locked
    // reads back as (0, 2, 0).
    ExpectNear(body.angularVelocity(), c.expectedSpin, 1e-5f);
    Run(30);
    // Left out for the free box: its three sides differ, so its spin axis wanders even without
    // torque, and the velocity does not stay at (1, 2, 3).
    if (c.x && c.z) ExpectNear(body.angularVelocity(), c.expectedSpin, 0.01f);
    if (c.x && c.y && c.z) {
      EXPECT_LT(Quaternion::Angle(before, o.transform().rotation()), 0.01f);
    } else if (c.x && c.z) {
      Vector3 up = o.transform().up();
      ExpectNear(up, {0, 1, 0}, 1e-3f);  // turned about y only
      // 2 rad/s for half a second is 1 rad, about 57 degrees, well above the bound.
      EXPECT_GT(Quaternion::Angle(before, o.transform().rotation()), 30.0f);
    } else {
      EXPECT_GT(Quaternion::Angle(before, o.transform().rotation()), 30.0f);
    }
    engine.Destroy(o);
    // Lets the destruction take place before the next box is created at the same spot; otherwise
    // the two would overlap for a step.
    Run(1);
  }
}

TEST_F(PhysicsTest, UprightBodiesRunOnALargeFloorTouchingItEveryStep) {
  struct Runner : Component {
    Rigidbody* body = nullptr;
    float speed = 0;
    int grounded = 0;
    // Sets the forward speed anew after each step and keeps the vertical part, so gravity and the
    // floor still decide the height.
    void OnPhysicsStep() override {
      Vector3 v = body->velocity();
      body->SetVelocity({speed, v.y, 0});
    }
    void OnCollisionStay(const Collision&) override { ++grounded; }
  };
  struct Case {
    bool capsule;  // else a ball
    float speed;
  };
  auto& floor = Object("Floor", {0, -0.5f, 0}).AddComponent<BoxCollider>();
  // Room for the fastest run: 375 m/s is 6.25 m per step, so 150 steps cover at most about 940 m,
  // and a start at x = -490 ends short of the edge at 500.
  floor.size = {1000, 1, 40};
  float z = -18;
  // Walking, the base speed, a sprint.
  for (const Case& c :
       {Case{true, 4}, Case{true, 45}, Case{true, 375}, Case{false, 45}, Case{false, 375}}) {
    SCOPED_TRACE(testing::Message() << (c.capsule ? "capsule" : "ball") << " at " << c.speed);
    // The lanes run from z = -14 to 2, inside the floor's half width of 20, and 4 m apart so that
    // an avatar awaiting destruction is not met by the next.
    GameObject& avatar = Object("Avatar", {-490, 0.05f, z += 4});
    if (c.capsule) {
      avatar.AddComponent<CapsuleCollider>().center = {0, 1, 0};  // the origin at the feet
    } else {
      avatar.AddComponent<SphereCollider>().center = {0, 0.5f, 0};
    }
    auto& body = avatar.AddComponent<Rigidbody>();
    body.mass = 70;
    // Locked upright, or friction at the feet would tip the capsule and roll the ball.
    body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
    auto& runner = avatar.AddComponent<Runner>();
    runner.body = &body;
    runner.speed = c.speed;
    // Time to drop the last 5 cm and reach speed. Counting starts afterwards, so a missed contact
    // later in the run is a real gap.
    Run(30);
    runner.grounded = 0;
    float x0 = avatar.transform().position().x;
    // 120 steps are 2 s, which is why the distance is compared with twice the speed: 750 m for the
    // sprint.
    Run(120);
    // Floor friction takes about 0.04 m/s back in every step.
    EXPECT_NEAR(avatar.transform().position().x - x0, 2 * c.speed, 0.1f + 0.005f * c.speed);
    EXPECT_NEAR(avatar.transform().position().y, 0, 0.01f) << "resting on the floor";
    EXPECT_LT(Quaternion::Angle(Quaternion::Identity(), avatar.transform().rotation()), 0.01f);
    // One contact report per step, even where the body moves many times its own size between
    // steps.
    EXPECT_EQ(runner.grounded, 120);
    engine.Destroy(avatar);
  }
}

// Far more touching pairs than a match ever has at once, solid and trigger, all heard every step.
TEST_F(PhysicsTest, HundredsOfPairsTouchingAtOnceAreAllHeardEveryStep) {
  Floor();
  auto& zone = Zone({0, 0.5f, 0}, {20, 2, 20});
  auto& zoneProbe = zone.gameObject().AddComponent<ContactProbe>();
  std::vector<ContactProbe*> probes;
  for (int i = 0; i < 25; ++i) {
    for (int k = 0; k < 25; ++k) {
      Rigidbody& ball = Ball({-9.0f + 0.75f * i, 0.2f, -9.0f + 0.75f * k}, 0.2f);
      probes.push_back(&ball.gameObject().AddComponent<ContactProbe>());
    }
  }
  Run(10);
  EXPECT_EQ(zoneProbe.enters, 625);
  EXPECT_EQ(zoneProbe.stays, 6250);
  for (const ContactProbe* probe : probes) {
    EXPECT_EQ(probe->enters, 1);
    EXPECT_EQ(probe->stays, 10);
    EXPECT_EQ(probe->collisions, 10);
    EXPECT_NEAR(probe->gameObject().transform().position().y, 0.2f, 0.01f);
  }
}

TEST_F(PhysicsTest, CapsulesAndBoxesRestOnEachOtherAtAnySize) {
  struct Case {
    float floorSize;
    bool lying;  // capsule on its side, free to roll; else upright with rotation locked
  };
  // The lying capsule gets a floor of at least 3 m: centred on x = 0.3 with half length 1, it
  // reaches from -0.7 to 1.3, inside the edge at 1.5.
  for (const Case& c :
       {Case{2, false}, Case{200, false}, Case{2000, false}, Case{3, true}, Case{2000, true}}) {
    SCOPED_TRACE(testing::Message() << "floor " << c.floorSize << (c.lying ? " lying" : ""));
    Engine e;
    e.SetFixedDeltaTime(kDt);
    GameObject& floor = e.CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {c.floorSize, 1, c.floorSize};
    GameObject& log = e.CreateObject("Log");
    log.transform().SetPosition({0.3f, 3, 0.2f});
    // A quarter turn about z lays the capsule's long axis along x.
    if (c.lying) log.transform().SetEulerAngles({0, 0, 90});
    log.AddComponent<CapsuleCollider>();
    auto& body = log.AddComponent<Rigidbody>();
    body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = !c.lying;
    auto& probe = log.AddComponent<ContactProbe>();
    for (int i = 0; i < 240; ++i) e.Frame(kDt);
    // The centre rests one radius (0.5) above the floor when lying and half the height (1.0) when
    // upright.
    EXPECT_NEAR(log.transform().position().y, c.lying ? 0.5f : 1.0f, 0.01f);
    EXPECT_LT(body.velocity().Magnitude(), 0.01f);
    // Looks at the long axis: along x when lying, with either sign accepted, and with no x part
    // when upright.
    EXPECT_NEAR(std::abs(log.transform().up().x), c.lying ? 1.0f : 0.0f, 1e-3f);
    probe.collisions = 0;
    for (int i = 0; i < 30; ++i) e.Frame(kDt);
    EXPECT_EQ(probe.collisions, 30);
    if (c.lying) {
      // With a single contact under a lying capsule nothing would hold the other end up.
      EXPECT_GE(probe.lastCollision.contacts.size(), 2u) << "both ends touch";
    }
  }
}

TEST_F(PhysicsTest, BoxRestsOnALyingStaticCapsule) {
  // The capsule is made first, so it is the first body of the pair this time.
  GameObject& log = Object("Log", {0, 0.5f, 0});
  log.transform().SetEulerAngles({0, 0, 90});
  // Lying at y = 0.5 with the default radius, the capsule has its highest line at y = 1, so the 1
  // m crate must settle with its centre at 1.5.
  log.AddComponent<CapsuleCollider>().height = 4;
  GameObject& crate = Object("Crate", {0, 3, 0});
  crate.AddComponent<BoxCollider>();
  auto& body = crate.AddComponent<Rigidbody>();
  // The crate balances on a line of contact and would tip off the round top if it could turn.
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
  auto& probe = crate.AddComponent<ContactProbe>();
  Run(180);
  EXPECT_NEAR(crate.transform().position().y, 1.5f, 0.01f);
  ASSERT_GT(probe.collisions, 0);
  ASSERT_FALSE(probe.lastCollision.contacts.empty());
  // The crate is the receiver, so the normal still points up at it although the capsule was
  // created first; the order of creation must not flip it.
  ExpectNear(probe.lastCollision.contacts[0].normal, {0, 1, 0}, 1e-3f);
}

TEST_F(PhysicsTest, CapsuleTiltedOverABoxEdgeTouchesAtTheEdgeInEveryPose) {
  // The capsule's core runs from its upper end above the box top down past the box's edge at
  // x = 1, so the core point nearest the box lies inside the core. The capsule turns about that
  // end, slides, and holds some poses for a few steps; each step reports the touch of its pose.
  engine.physics().SetGravity({0, 0, 0});
  GameObject& box = Object("Box", {0, -0.5f, 0});
  box.AddComponent<BoxCollider>().size = {2, 1, 2};
  GameObject& log = Object("Log", {0, 0, 0});
  auto& capsule = log.AddComponent<CapsuleCollider>();
  capsule.radius = 0.25f;
  // Height includes both round ends: 4 - 2 * 0.25 = 3.5 m of core, hence the 1.75 from its end to
  // its centre below.
  capsule.height = 4;  // a core of 3.5 m
  auto& body = log.AddComponent<Rigidbody>();
  auto& probe = log.AddComponent<ContactProbe>();
  const Vector3 edge{1, 0, 0};
  struct Pose {
    float endX;  // the upper end of the core at (endX, 0.6, 0)
    float tilt;  // degrees below the +x direction
  };
  for (Pose pose : {Pose{0, 20}, Pose{0, 20}, Pose{0, 20}, Pose{0, 25}, Pose{0, 25}, Pose{0, 30},
                    Pose{-0.5f, 17}, Pose{-0.5f, 17}, Pose{0.5f, 40}, Pose{0, 22}, Pose{0, 28}}) {
    SCOPED_TRACE(testing::Message() << "end x " << pose.endX << ", tilt " << pose.tilt);
    const float phi = pose.tilt * 3.14159265f / 180;
    const Vector3 end{pose.endX, 0.6f, 0};
    // Direction from the upper end of the core to the lower one; `normal` is at right angles to it
    // and leads from the box edge to the core.
    const Vector3 along{std::cos(phi), -std::sin(phi), 0};
    const Vector3 normal{std::sin(phi), std::cos(phi), 0};  // from the edge towards the core
    // Turning by -90 degrees about z takes the up axis to +x, and the extra tilt dips it below.
    // The assertion after it confirms the sense of the turn before anything is built on it.
    Quaternion q = Quaternion::AngleAxis(-(90 + pose.tilt), Vector3::Forward());
    ASSERT_LT((q * Vector3::Up() - along).Magnitude(), 1e-5f);
    log.transform().SetPositionAndRotation(end + along * 1.75f, q);
    // A move through the transform keeps velocity, so whatever the last step's push-out left must
    // be cleared or it would carry over into this pose.
    body.SetVelocity(Vector3::Zero());
    body.SetAngularVelocity(Vector3::Zero());
    probe.collisions = 0;
    // Emptied so that contacts from the pose before cannot satisfy the search below.
    probe.lastCollision = {};
    Run(1);
    ASSERT_EQ(probe.collisions, 1);
    // Distance from the edge to the core, less the radius. For end x 0 and tilt 20: -1 * 0.342 +
    // 0.6 * 0.940 = 0.222, minus 0.25 gives -0.028, an overlap of 28 mm.
    const float separation = Vector3::Dot(end - edge, normal) - capsule.radius;
    ASSERT_LT(separation, 0) << "the pose must press the capsule onto the edge";
    // The expected contact point lies halfway between the two surfaces: half the separation from
    // the edge along the normal, which is into the box because the separation is negative.
    const Vector3 midway = edge + normal * (separation / 2);
    // The step may report further contacts, so it is enough that one of them matches in depth and
    // place; that one must also have the right normal.
    bool found = false;
    for (const ContactPoint& p : probe.lastCollision.contacts) {
      if (std::abs(p.separation - separation) < 2e-3f && (p.point - midway).Magnitude() < 5e-3f) {
        found = true;
        ExpectNear(p.normal, normal, 1e-3f);
      }
    }
    EXPECT_TRUE(found) << "expected separation " << separation;
  }
}

TEST_F(PhysicsTest, CapsuleAtABoxTopTouchesAtTheCorePointNearestTheBox) {
  // A capsule at the top of a 2 m box (top at y = 0, edge at x = 1), tilted down towards +x.
  // Above the box, near enough for only its nearest core point to touch: over the top that is
  // the lower end; reaching past the edge, a point inside the core just beyond the edge. Sunk
  // into the box with its lower end near the side face, the deepest core point lies between.
  struct Case {
    float fromX, fromY, toX, toY;  // the core's upper and lower ends
    float radius;
    Vector3 nearest;  // the box point nearest the core; unused when sunk
    float distance;   // from the core to the box, negative when sunk
  };
  // Past the edge the core's lowest distance is at x = 2.24 / 2.08, where the height is 0.385.
  const float x = 2.24f / 2.08f, y = 0.6f - 0.2f * x;
  // Sunk, the top and the side face are equally near at t = 0.95 / 1.3 along the core.
  const float t = 0.95f / 1.3f;
  const Case cases[] = {{0, 0.6f, 0.8f, 0.3f, 0.35f, {0.8f, 0, 0}, 0.3f},
                        {0, 0.6f, 1.5f, 0.3f, 0.45f, {1, 0, 0}, std::hypot(x - 1, y)},
                        {0, -0.05f, 0.95f, -0.4f, 0.05f, {}, -(0.05f + 0.35f * t)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lower end at x " << c.toX);
    Engine e;
    Weightless(e);
    GameObject& top = e.CreateObject("Box");
    top.transform().SetPosition({0, -0.5f, 0});
    top.AddComponent<BoxCollider>().size = {2, 1, 2};
    const Vector3 from{c.fromX, c.fromY, 0}, to{c.toX, c.toY, 0};
    const Vector3 along = (to - from).Normalized();
    const float tilt = std::atan2(-along.y, along.x) * 180 / 3.14159265f;
    GameObject& log = e.CreateObject("Log");
    log.transform().SetPositionAndRotation((from + to) * 0.5f,
                                           Quaternion::AngleAxis(-(90 + tilt), Vector3::Forward()));
    ASSERT_LT((log.transform().up() - along).Magnitude(), 1e-5f);
    auto& capsule = log.AddComponent<CapsuleCollider>();
    capsule.radius = c.radius;
    capsule.height = (to - from).Magnitude() + 2 * c.radius;
    log.AddComponent<Rigidbody>();
    auto& probe = log.AddComponent<ContactProbe>();
    e.Frame(kDt);
    ASSERT_EQ(probe.collisions, 1);
    const float separation = c.distance - c.radius;
    const bool sunk = c.distance < 0;
    bool found = false;
    float deepest = 0;
    for (const ContactPoint& p : probe.lastCollision.contacts) {
      deepest = std::min(deepest, p.separation);
      if (sunk) continue;  // the ends touch too
      EXPECT_NEAR(p.separation, separation, 2e-3f) << "no other core point is near enough";
      if ((p.point - (c.nearest + p.normal * (separation / 2))).Magnitude() < 5e-3f) found = true;
    }
    EXPECT_NEAR(deepest, separation, 2e-3f);
    EXPECT_TRUE(found || sunk) << "expected separation " << separation;
  }
}

// Containment counts as overlap although no surfaces cross. The avatar goes from (100, 0) to (120,
// 10) in x and y, far inside the zone's half sizes of 250 and 25.
TEST_F(PhysicsTest, CapsuleWhollyInsideALargeTriggerStaysInside) {
  BoxCollider& zone = Zone({0, 0, 0}, {500, 50, 500});
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  GameObject& avatar = Object("Avatar", {100, 0, -40});
  avatar.AddComponent<CapsuleCollider>();
  avatar.AddComponent<Rigidbody>().isKinematic = true;
  for (int i = 0; i < 20; ++i) {
    avatar.transform().Translate({1, 0.5f, 0});
    engine.Frame(kDt);
  }
  EXPECT_EQ(probe.enters, 1);
  // One stay per step, including the step of the enter.
  EXPECT_EQ(probe.stays, 20);
}

TEST_F(PhysicsTest, TeleportByTransformKeepsVelocity) {
  engine.physics().SetGravity({0, 0, 0});
  Rigidbody& body = Ball({0, 0, 0});
  body.SetVelocity({3, 0, 0});
  Run(1);
  EXPECT_NEAR(body.transform().position().x, 3 * kDt, 1e-4f);
  // Moves the body between steps. The next step starts from the new place and still adds 3 / 60 =
  // 0.05 m of its own motion.
  body.transform().SetPosition({100, 5, 0});
  Run(1);
  ExpectNear(body.transform().position(), {100 + 3 * kDt, 5, 0}, 1e-4f);
  ExpectNear(body.velocity(), {3, 0, 0}, 1e-5f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicBodies) {
  engine.physics().SetGravity({0, 0, 0});
  Rigidbody& ball = Ball({0, 0, 0});
  GameObject& pusher = Object("Pusher", {-3, 0, 0});
  pusher.AddComponent<BoxCollider>();
  auto& kinematic = pusher.AddComponent<Rigidbody>();
  kinematic.isKinematic = true;
  for (int i = 0; i < 60; ++i) {
    // The box is moved only through its transform: 0.1 m per frame for 60 frames takes it from -3
    // to 3.
    pusher.transform().Translate({0.1f, 0, 0});
    engine.Frame(kDt);
  }
  EXPECT_NEAR(pusher.transform().position().x, 3, 1e-4f) << "nothing moves a kinematic body";
  // No velocity was ever set; it comes from the transform's movement, 0.1 m per 1/60 s = 6 m/s,
  // and it is what lets the box push the ball.
  EXPECT_NEAR(kinematic.velocity().x, 0.1f / kDt, 0.01f);
  // The box's front face ends at 3.5, so the ball's centre must be beyond it.
  EXPECT_GT(ball.transform().position().x, 3.5f) << "the ball is pushed ahead of the box";
}

TEST_F(PhysicsTest, KinematicVelocityIsTheMotionOfEveryStepWhetherItMovedOrStoodStill) {
  // Standing still, moving, and standing still again at poses it stood at before: each step's
  // velocity is that step's motion alone.
  struct Move {
    Vector3 by;     // metres
    float turnDeg;  // about y
  };
  const Move moves[] = {{{0, 0, 0}, 0}, {{0, 0, 0}, 0},    {{0.1f, 0, 0}, 0}, {{0, 0, 0}, 0},
                        {{0, 0, 0}, 0}, {{0, 0, 0}, 30},   {{0, 0, 0}, 0},    {{-0.1f, 0, 0}, -30},
                        {{0, 0, 0}, 0}, {{0, 0.2f, 0}, 0}, {{0, 0, 0}, 0},    {{0, -0.2f, 0}, 0},
                        {{0, 0, 0}, 0}};
  engine.physics().SetGravity({0, 0, 0});
  GameObject& mover = Object("Mover", {0, 0, 0});
  mover.AddComponent<BoxCollider>();
  auto& body = mover.AddComponent<Rigidbody>();
  body.isKinematic = true;
  Run(2);
  for (std::size_t i = 0; i < std::size(moves); ++i) {
    mover.transform().Translate(moves[i].by);
    mover.transform().SetRotation(Quaternion::AngleAxis(moves[i].turnDeg, Vector3::Up()) *
                                  mover.transform().rotation());
    engine.Frame(kDt);
    ExpectNear(body.velocity(), moves[i].by / kDt, 0.01f);
    const float spin = moves[i].turnDeg * 3.14159265f / 180 / kDt;  // rad/s about y
    ExpectNear(body.angularVelocity(), {0, spin, 0}, 0.01f);
  }
}

TEST_F(PhysicsTest, BodyWithoutColliderMovesAsAPointThatTouchesNothing) {
  Floor();
  GameObject& o = Object("Point", {0, 1, 0});
  auto& body = o.AddComponent<Rigidbody>();
  auto& probe = o.AddComponent<ContactProbe>();
  Run(60);
  // One second of free fall is about 5 m, from y = 1 to nearly -4, straight through the floor's
  // top at 0.
  EXPECT_LT(o.transform().position().y, -2.0f) << "falls through the floor";
  EXPECT_LT(body.velocity().y, -9.0f);
  EXPECT_EQ(probe.collisions, 0);
}

TEST_F(PhysicsTest, DestroyedBodyStopsTakingPart) {
  BoxCollider& floor = Floor();
  auto& floorProbe = floor.gameObject().AddComponent<ContactProbe>();
  BoxCollider& zone = Zone({0, 0.5f, 0}, {4, 1, 4});
  auto& zoneProbe = zone.gameObject().AddComponent<ContactProbe>();
  // Starts exactly at rest height and inside the zone, so both probes have something to lose when
  // the ball goes.
  Rigidbody& ball = Ball({0, 0.5f, 0});
  Run(10);
  ASSERT_GT(floorProbe.collisions, 0);
  ASSERT_EQ(zoneProbe.stays, 10);
  engine.Destroy(ball.gameObject());
  // The ball still takes part in this step, which is why the counters are cleared only afterwards.
  Run(1);  // destruction runs at the end of this frame
  floorProbe.collisions = zoneProbe.stays = 0;
  Run(10);
  EXPECT_EQ(floorProbe.collisions, 0);
  EXPECT_EQ(zoneProbe.stays, 0);
  // The ball's top at y = 1 would be hit before the floor if its collider were still in the world.
  // The zone is a trigger and is skipped by default.
  auto hit = engine.physics().Raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, &floor);
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
  Floor();
  Rigidbody& ball = Ball({0, 3, 0});
  // Taken before the destruction, since `ball` may not be used once the body is gone, while the
  // object and its sphere live on.
  GameObject& o = ball.gameObject();
  Run(10);
  engine.Destroy(ball);
  Run(1);
  float y = o.transform().position().y;
  Run(30);
  // Compared exactly: without a body nothing writes to the transform, so not even rounding may
  // change it.
  EXPECT_EQ(o.transform().position().y, y);
  auto hit = engine.physics().Raycast({0, 10, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, o.GetComponent<SphereCollider>());
}

// ---------------------------------------------------------------- triggers

enum class Mover { KinematicBody, DynamicBody, StaticIntoBodyTrigger, TriggerBody };

// Runs the same visit for each kind of pair that can report: at least one side has a Rigidbody, on
// either the mover or the zone, and the mover may be a trigger itself.
class TriggerTest : public PhysicsTest, public ::testing::WithParamInterface<Mover> {};

TEST_P(TriggerTest, EnterOnceStayEveryStepAndEnterAgainAfterLeaving) {
  engine.physics().SetGravity({0, 0, 0});
  BoxCollider& zone = Zone({0, 0, 0}, {2, 2, 2});
  GameObject& mover = Object("Mover", {-10, 0, 0});
  auto& sphere = mover.AddComponent<SphereCollider>();
  switch (GetParam()) {
    case Mover::KinematicBody:
      mover.AddComponent<Rigidbody>().isKinematic = true;
      break;
    case Mover::DynamicBody:
      mover.AddComponent<Rigidbody>();
      break;
    case Mover::StaticIntoBodyTrigger:
      // Here the body is on the trigger and the moving sphere is static; the pair must report just
      // the same.
      zone.gameObject().AddComponent<Rigidbody>().isKinematic = true;
      break;
    case Mover::TriggerBody:
      sphere.isTrigger = true;
      mover.AddComponent<Rigidbody>().isKinematic = true;
      break;
  }
  auto& zoneProbe = zone.gameObject().AddComponent<ContactProbe>();
  auto& moverProbe = mover.AddComponent<ContactProbe>();
  // Places the mover again before each frame, so a dynamic body too is at x in each step whatever
  // velocity it has.
  auto stayAt = [&](float x, int frames) {
    for (int i = 0; i < frames; ++i) {
      mover.transform().SetPosition({x, 0, 0});
      engine.Frame(kDt);
    }
  };

  stayAt(-10, 3);
  EXPECT_EQ(zoneProbe.enters + zoneProbe.stays, 0);
  // The zone spans -1 to 1 and the sphere has radius 0.5, so at 0.4 it lies wholly inside. The
  // step of the enter also gives a stay: 7 frames, 1 enter, 7 stays.
  stayAt(0.4f, 7);
  EXPECT_EQ(zoneProbe.enters, 1);
  EXPECT_EQ(zoneProbe.stays, 7);
  EXPECT_EQ(moverProbe.enters, 1);
  EXPECT_EQ(moverProbe.stays, 7);
  // The hook passes the other side's collider, so each side must see its counterpart and not
  // itself.
  EXPECT_EQ(zoneProbe.enteredBy.at(0), &sphere);
  EXPECT_EQ(moverProbe.enteredBy.at(0), &zone);
  EXPECT_EQ(zoneProbe.lastStayOther, &sphere);
  EXPECT_EQ(zoneProbe.collisions + moverProbe.collisions, 0);

  // The sphere's near side is at 1.3 - 0.5 = 0.8, still 0.2 inside the face at 1.
  stayAt(1.3f, 4);  // still overlapping at the edge
  EXPECT_EQ(zoneProbe.enters, 1);
  EXPECT_EQ(zoneProbe.stays, 11);
  // Leaving shows as stays standing still at 11. The pair must be forgotten here, or the return to
  // 0 would not count as a second enter.
  stayAt(10, 5);
  EXPECT_EQ(zoneProbe.stays, 11);
  stayAt(0, 2);
  EXPECT_EQ(zoneProbe.enters, 2);
  EXPECT_EQ(zoneProbe.stays, 13);
  EXPECT_EQ(moverProbe.enters, 2);
  EXPECT_EQ(moverProbe.stays, 13);
}

// Turns each parameter into the suffix of a test name; gtest requires these to be non-empty,
// unique and made of letters and digits.
std::string MoverName(const ::testing::TestParamInfo<Mover>& info) {
  switch (info.param) {
    case Mover::KinematicBody:
      return "KinematicBody";
    case Mover::DynamicBody:
      return "DynamicBody";
    case Mover::StaticIntoBodyTrigger:
      return "StaticIntoBodyTrigger";
    case Mover::TriggerBody:
      return "TriggerBody";
  }
  // Reached only by a value outside the four enumerators; a new Mover needs its own case above and
  // its own entry in the list below.
  return "?";
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerTest,
                         ::testing::Values(Mover::KinematicBody, Mover::DynamicBody,
                                           Mover::StaticIntoBodyTrigger, Mover::TriggerBody),
                         MoverName);

TEST_F(PhysicsTest, PairsComingAndGoingEveryStepHearEachEnterOnceAndStayInTheirOrder) {
  // Balls in lanes swing in and out of one zone at different phases, so the pairs of a step
  // change from step to step: the zone hears the stays of each step in the order the balls were
  // made, and a ball hears an enter exactly when it did not stay in the step before.
  struct Heard : Component {
    std::vector<const Collider*> stays;
    void OnTriggerStay(Collider& other) override { stays.push_back(&other); }
  };
  engine.physics().SetGravity({0, 0, 0});
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 40});
  auto& heard = zone.gameObject().AddComponent<Heard>();
  constexpr int kBalls = 8;
  std::vector<GameObject*> balls;
  std::vector<ContactProbe*> probes;
  for (int i = 0; i < kBalls; ++i) {
    Rigidbody& ball = Ball({5, 0, -14 + 4.0f * i}, 0.5f);
    ball.isKinematic = true;
    balls.push_back(&ball.gameObject());
    probes.push_back(&ball.gameObject().AddComponent<ContactProbe>());
  }
  std::vector<bool> stayedBefore(kBalls, false);
  int changes = 0;
  for (int step = 0; step < 200; ++step) {
    for (int i = 0; i < kBalls; ++i) {
      const float phase = 2 * 3.14159265f * (step / 30.0f + 0.29f * i * i);
      Vector3 p = balls[i]->transform().position();
      balls[i]->transform().SetPosition({4.5f * std::sin(phase), p.y, p.z});
    }
    std::vector<int> enters(kBalls), stays(kBalls);
    for (int i = 0; i < kBalls; ++i) {
      enters[i] = probes[i]->enters;
      stays[i] = probes[i]->stays;
    }
    heard.stays.clear();
    engine.Frame(kDt);
    std::vector<const Collider*> expected;
    for (int i = 0; i < kBalls; ++i) {
      const bool stayed = probes[i]->stays != stays[i];
      if (stayed) expected.push_back(balls[i]->GetComponent<SphereCollider>());
      EXPECT_EQ(probes[i]->enters - enters[i], stayed && !stayedBefore[i] ? 1 : 0)
          << "ball " << i << " at step " << step;
      changes += stayed != stayedBefore[i];
      stayedBefore[i] = stayed;
    }
    EXPECT_EQ(heard.stays, expected) << "at step " << step;
  }
  EXPECT_GT(changes, 50);
}

TEST_F(PhysicsTest, CollidersWithoutABodyNeverMeet) {
  BoxCollider& zone = Zone({0, 0, 0}, {2, 2, 2});
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  Floor();  // crosses the zone
  GameObject& wanderer = Object("Wanderer", {-5, 0, 0});
  wanderer.AddComponent<SphereCollider>();
  // The sphere goes from -4 to 5 and overlaps the zone at x = -1, 0 and 1, yet neither side has a
  // body, so nothing is reported.
  for (int i = 0; i < 10; ++i) {
    wanderer.transform().Translate({1, 0, 0});
    engine.Frame(kDt);
  }
  EXPECT_EQ(probe.enters + probe.stays + probe.collisions, 0);
}

TEST_F(PhysicsTest, DynamicBodyFallingThroughATriggerIsReported) {
  engine.physics().SetGravity({0, -9.81f, 0});
  BoxCollider& zone = Zone({0, 0, 0}, {4, 1, 4});
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  Rigidbody& ball = Ball({0, 2, 0}, 0.25f);
  Run(120);
  EXPECT_LT(ball.transform().position().y, -5.0f) << "a trigger does not hold the ball";
  EXPECT_EQ(probe.enters, 1);
  // The ball overlaps while its centre falls from 0.75 to -0.75, roughly a quarter of a second or
  // about 15 steps; the bound is loose on purpose of timing.
  EXPECT_GT(probe.stays, 3);
}

TEST_F(PhysicsTest, TriggerOnAChildOfABodyReportsToTheChildAndTheBodyObject) {
  engine.physics().SetGravity({0, 0, 0});
  BoxCollider& zone = Zone({5, 0, 0}, {2, 2, 2});
  GameObject& root = Object("Avatar", {0, 0, 0});
  root.AddComponent<CapsuleCollider>();
  auto& body = root.AddComponent<Rigidbody>();
  auto& rootProbe = root.AddComponent<ContactProbe>();
  // The child has no Rigidbody of its own; its collider joins the body of the parent.
  GameObject& hitbox = engine.CreateObject("Hitbox", &root);
  auto& hitTrigger = hitbox.AddComponent<SphereCollider>();
  hitTrigger.isTrigger = true;
  hitTrigger.radius = 1;
  auto& hitProbe = hitbox.AddComponent<ContactProbe>();
  body.SetVelocity({6, 0, 0});
  // 45 steps at 6 m/s cover 4.5 m. The child's sphere reaches the zone's face at 4 when the root
  // is at 3, the capsule when it is at 3.5.
  Run(45);  // moves into the zone: the capsule and the child trigger both overlap it
  EXPECT_EQ(hitTrigger.attachedRigidbody(), &body);
  // The child hears its own collider's enter but not that of the capsule on its parent; hooks go
  // up to the body's object, not down.
  EXPECT_EQ(hitProbe.enters, 1);
  ASSERT_EQ(hitProbe.enteredBy.size(), 1u);
  EXPECT_EQ(hitProbe.enteredBy[0], &zone);
  // The root hears its own capsule's enter and its child trigger's enter.
  EXPECT_EQ(rootProbe.enters, 2);
  EXPECT_EQ(hitProbe.collisions + rootProbe.collisions, 0)
      << "a body's own parts never touch each other";
}

// Each hears one hook only; the engine skips the hooks a class leaves out.
TEST_F(PhysicsTest, EveryPartOfABodyInATriggerStaysOncePerStep) {
  // A zone overlapping a body of two boxes, or of one, each touching it at several points: each
  // part hears one stay a step, and the zone one for each part.
  for (int parts : {1, 2}) {
    SCOPED_TRACE(testing::Message() << parts << " parts");
    Engine e;
    Weightless(e);
    GameObject& zone = e.CreateObject("Zone");
    auto& zoneBox = zone.AddComponent<BoxCollider>();
    zoneBox.isTrigger = true;
    zoneBox.size = {4, 1, 4};
    auto& zoneProbe = zone.AddComponent<ContactProbe>();
    GameObject& cart = e.CreateObject("Cart");
    cart.transform().SetPosition({0, 0.9f, 0});
    cart.AddComponent<Rigidbody>().isKinematic = true;
    std::vector<ContactProbe*> partProbes;
    for (int i = 0; i < parts; ++i) {
      GameObject& part = e.CreateObject("Part", &cart);
      part.transform().SetLocalPosition({i == 0 ? -1.0f : 1.0f, 0, 0});
      part.AddComponent<BoxCollider>();
      partProbes.push_back(&part.AddComponent<ContactProbe>());
    }
    for (int i = 0; i < 10; ++i) e.Frame(kDt);
    EXPECT_EQ(zoneProbe.enters, parts);
    EXPECT_EQ(zoneProbe.stays, 10 * parts);
    for (ContactProbe* probe : partProbes) {
      EXPECT_EQ(probe->enters, 1);
      EXPECT_EQ(probe->stays, 10);
    }
  }
}

// Each hears one hook only; the engine skips the hooks a class leaves out.
struct EnterListener : Component {
  // Compared at the end with the ContactProbe on the same object, whose counts are the reference.
  int heard = 0;
  void OnTriggerEnter(Collider&) override { ++heard; }
};
struct StayListener : Component {
  int heard = 0;
  void OnTriggerStay(Collider&) override { ++heard; }
};
struct CollisionListener : Component {
  int heard = 0;
  void OnCollisionStay(const Collision&) override { ++heard; }
};

TEST_F(PhysicsTest, ListenersOfOneHookHearAsMuchAsAListenerOfAll) {
  // A ball falls through a trigger zone onto the floor inside it, so both sides hear every kind.
  BoxCollider& zone = Zone({0, 1, 0}, {4, 4, 4});
  // The floor's top at y = 0 lies inside the zone, which spans -1 to 3, so the ball keeps
  // overlapping the zone while it rests.
  Floor();
  Rigidbody& ball = Ball({0, 2.5f, 0});
  GameObject& z = zone.gameObject();
  GameObject& b = ball.gameObject();
  // Listeners on both sides of the all-hook probe, and a late one added after the first steps.
  auto& zoneEnter = z.AddComponent<EnterListener>();
  auto& zoneProbe = z.AddComponent<ContactProbe>();
  auto& zoneStay = z.AddComponent<StayListener>();
  auto& ballCollision = b.AddComponent<CollisionListener>();
  auto& ballStay = b.AddComponent<StayListener>();
  auto& ballProbe = b.AddComponent<ContactProbe>();
  auto& ballEnter = b.AddComponent<EnterListener>();
  Run(5);
  auto& lateStay = b.AddComponent<StayListener>();
  // The late listener can only match the stays from here on, so those already counted are
  // subtracted.
  const int staysBefore = ballProbe.stays;
  Run(60);

  EXPECT_EQ(zoneProbe.enters, 1);
  EXPECT_GT(zoneProbe.stays, 60);
  // The 2 m fall takes about 38 of the 65 steps, leaving some 26 with floor contact.
  EXPECT_GT(ballProbe.collisions, 20) << "the ball came to rest on the floor";
  EXPECT_EQ(zoneEnter.heard, zoneProbe.enters);
  EXPECT_EQ(zoneStay.heard, zoneProbe.stays);
  EXPECT_EQ(ballEnter.heard, ballProbe.enters);
  EXPECT_EQ(ballStay.heard, ballProbe.stays);
  EXPECT_EQ(ballCollision.heard, ballProbe.collisions);
  EXPECT_EQ(lateStay.heard, ballProbe.stays - staysBefore);
}

// However many listeners an object has, each hears every event once, and one that a hook adds
// hears from the next event on, nested steps run by a hook included.
TEST_F(PhysicsTest, EveryOneOfManyListenersHearsEachEventOnce) {
  struct Adder : StayListener {
    StayListener* added = nullptr;
    bool nested = false;
    void OnTriggerStay(Collider& other) override {
      StayListener::OnTriggerStay(other);
      if (added != nullptr) return;
      added = &gameObject().AddComponent<StayListener>();
      // A step inside the hook: its own event reaches everyone listed by then, the new one too.
      if (nested) engine().physics().Step(kDt);
    }
  };
  for (int listeners : {2, 8, 9, 20}) {
    for (bool nested : {false, true}) {
      SCOPED_TRACE(testing::Message() << listeners << " listeners, nested " << nested);
      Engine e;
      Weightless(e);
      auto& zone = e.CreateObject("Zone").AddComponent<BoxCollider>();
      zone.size = {4, 4, 4};
      zone.isTrigger = true;
      GameObject& ball = e.CreateObject("Ball");
      ball.AddComponent<SphereCollider>();
      ball.AddComponent<Rigidbody>();
      auto& adder = ball.AddComponent<Adder>();
      adder.nested = nested;
      std::vector<StayListener*> others;
      for (int i = 1; i < listeners; ++i) others.push_back(&ball.AddComponent<StayListener>());
      for (int i = 0; i < 3; ++i) e.Frame(kDt);
      const int events = nested ? 4 : 3;
      EXPECT_EQ(adder.heard, events);
      for (const StayListener* other : others) EXPECT_EQ(other->heard, events);
      ASSERT_NE(adder.added, nullptr);
      EXPECT_EQ(adder.added->heard, events - 1);
    }
  }
}

TEST_F(PhysicsTest, ListenerTakingThePlaceOfAnotherComponentHearsTheNextStep) {
  // In one frame's per-frame hooks a component goes and a listener comes, so the object has as
  // many components at the next step as it had at the last.
  struct Inert : Component {};
  struct Swapper : Component {
    Component* victim = nullptr;
    StayListener* added = nullptr;
    void OnFrame() override {
      // Makes the swap happen once, in the first frame after the test names a victim.
      if (victim == nullptr) return;
      // The victim stays until the end of the frame while the listener joins immediately, so the
      // component count is back at its old value by the next step.
      engine().Destroy(*victim);
      victim = nullptr;
      added = &gameObject().AddComponent<StayListener>();
    }
  };
  engine.physics().SetGravity({0, 0, 0});
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  GameObject& z = zone.gameObject();
  auto& swapper = z.AddComponent<Swapper>();
  Component& early = z.AddComponent<Inert>();
  Component& late = z.AddComponent<Inert>();
  auto& ballProbe = Ball({0, 0, 0}).gameObject().AddComponent<ContactProbe>();
  Run(3);
  // Leaves the zone, the swapper and `late`, three components, the same number as after the swap.
  engine.Destroy(early);  // all of the zone's components have heard a step by now
  Run(2);
  ASSERT_EQ(ballProbe.stays, 5);
  swapper.victim = &late;
  Run(1);
  ASSERT_NE(swapper.added, nullptr);
  EXPECT_EQ(z.components().size(), 3u) << "the zone, the swapper, the listener";
  Run(4);
  // Four and not five: in the frame of the swap the step had already run when OnFrame added the
  // listener.
  EXPECT_EQ(swapper.added->heard, 4);
  EXPECT_EQ(ballProbe.stays, 10);
}

TEST_F(PhysicsTest, ListenerAddedWhereNoneOrOneListenedHearsFromTheNextStep) {
  // A trigger riding a body in a zone: the trigger's object, the body's object and the zone's
  // each start with no listener or one, and get a further one after some steps.
  struct Case {
    const char* where;
    bool listenerBefore;
  };
  for (const Case& c : {Case{"rider", false}, Case{"rider", true}, Case{"body", false},
                        Case{"body", true}, Case{"zone", false}, Case{"zone", true}}) {
    SCOPED_TRACE(std::string(c.where) + (c.listenerBefore ? " with a listener" : " bare"));
    Engine e;
    Weightless(e);
    GameObject& zone = e.CreateObject("Zone");
    auto& box = zone.AddComponent<BoxCollider>();
    box.size = {4, 4, 4};
    box.isTrigger = true;
    GameObject& root = e.CreateObject("Avatar");
    root.AddComponent<Rigidbody>();
    GameObject& rider = e.CreateObject("Rider", &root);
    auto& trigger = rider.AddComponent<SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 0.5f;
    GameObject& target = std::string(c.where) == "zone"   ? zone
                         : std::string(c.where) == "body" ? root
                                                          : rider;
    StayListener* before = c.listenerBefore ? &target.AddComponent<StayListener>() : nullptr;
    for (int i = 0; i < 4; ++i) e.Frame(kDt);
    auto& added = target.AddComponent<StayListener>();
    for (int i = 0; i < 3; ++i) e.Frame(kDt);
    EXPECT_EQ(added.heard, 3);
    if (before != nullptr) {
      EXPECT_EQ(before->heard, 7);
    }
  }
}

// ---------------------------------------------------------------- dispatch under change

// Destroys or disables things from inside its hooks.
struct Saboteur : Component {
  enum Action {
    None,
    DestroyOther,
    DisableOwnCollider,
    DestroyNeighbour,
    DeactivateOther,
    DestroyOwnParentAndAddProbe
  };
  Action action = DestroyOther;
  Component* neighbour = nullptr;
  ContactProbe* added = nullptr;
  int enters = 0;
  void OnTriggerEnter(Collider& other) override {
    ++enters;
    switch (action) {
      case None:
        break;
      case DestroyOther:
        engine().Destroy(other.gameObject());
        break;
      case DisableOwnCollider:
        gameObject().GetComponent<Collider>()->SetEnabled(false);
        break;
      case DestroyNeighbour:
        engine().Destroy(*neighbour);
        break;
      case DeactivateOther:
        other.gameObject().SetActive(false);
        break;
      case DestroyOwnParentAndAddProbe:
        if (added == nullptr) {
          engine().Destroy(*gameObject().parent());
          added = &gameObject().AddComponent<ContactProbe>();
        }
        break;
    }
  }
};

TEST_F(PhysicsTest, HooksDestroyingTheOtherObjectStillSeeEveryEnterOfTheStep) {
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  auto& saboteur = zone.gameObject().AddComponent<Saboteur>();
  saboteur.action = Saboteur::DestroyOther;
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  // A Ref tests false once its object is destroyed, so the check after the frame does not touch
  // freed memory.
  std::vector<Ref<GameObject>> balls;
  for (int i = 0; i < 3; ++i) {
    // Centres at -1, 0 and 1 with radius 0.3 leave gaps of 0.4 m, so the balls meet the zone and
    // not one another.
    Rigidbody& b = Ball({-1.0f + i, 0, 0}, 0.3f);
    b.useGravity = false;
    balls.emplace_back(b.gameObject());
  }
  Run(1);
  // Each enter marks one more ball for destruction, but the remaining enters and the stays of the
  // step still arrive.
  EXPECT_EQ(saboteur.enters, 3);
  EXPECT_EQ(probe.enters, 3);
  EXPECT_EQ(probe.stays, 3) << "a ball about to be destroyed still overlaps in this step";
  for (auto& b : balls) EXPECT_FALSE(b) << "destroyed at the end of the frame";
  Run(3);
  EXPECT_EQ(probe.enters, 3);
  EXPECT_EQ(probe.stays, 3);
}

TEST_F(PhysicsTest, ComponentAddedBelowAnObjectAboutToBeDestroyedHearsNothing) {
  // A hook of a trigger riding a body destroys the body's object and adds a listener to its
  // own object, which the destruction will take too: the later hooks of the same step, from a
  // second zone it overlaps, do not reach that listener.
  Zone({0, 0, 0}, {4, 4, 4});
  Zone({0, 0, 0}, {4, 4, 4});
  Rigidbody& ball = Ball({0, 0, 0}, 0.3f);
  ball.useGravity = false;
  GameObject& rider = engine.CreateObject("Rider", &ball.gameObject());
  auto& trigger = rider.AddComponent<SphereCollider>();
  trigger.isTrigger = true;
  trigger.radius = 0.3f;
  auto& saboteur = rider.AddComponent<Saboteur>();
  saboteur.action = Saboteur::DestroyOwnParentAndAddProbe;
  // A step alone: the destruction waits for the end of a frame, so all are there to look at.
  engine.physics().Step(kDt);
  EXPECT_EQ(saboteur.enters, 1);
  ASSERT_NE(saboteur.added, nullptr);
  EXPECT_EQ(saboteur.added->enters + saboteur.added->stays, 0);
  Ref<GameObject> gone(rider);
  Run(1);
  EXPECT_FALSE(gone) << "taken with the body's object at the end of the frame";
}

TEST_F(PhysicsTest, ColliderDisabledByAHookTakesPartInNothingUntilEnabledAgain) {
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  auto& saboteur = zone.gameObject().AddComponent<Saboteur>();
  saboteur.action = Saboteur::DisableOwnCollider;
  std::vector<ContactProbe*> ballProbes;
  for (int i = 0; i < 2; ++i) {
    Rigidbody& b = Ball({-1.0f + 2 * i, 0, 0}, 0.3f);
    b.useGravity = false;
    ballProbes.push_back(&b.gameObject().AddComponent<ContactProbe>());
  }
  Run(1);
  EXPECT_EQ(saboteur.enters, 1) << "the zone left after its first enter";
  // The zone's side is called first and withdraws; the events still to come for that pair and the
  // other are then dropped for the balls as well.
  EXPECT_EQ(ballProbes[0]->enters + ballProbes[1]->enters, 0);
  EXPECT_EQ(ballProbes[0]->stays + ballProbes[1]->stays, 0);
  Run(5);
  EXPECT_EQ(saboteur.enters, 1);
  // Must come before enabling, or the zone would switch itself off again at its next enter.
  saboteur.action = Saboteur::None;
  zone.SetEnabled(true);
  Run(1);
  // Leaving forgot the pairs, so both balls enter anew: 1 + 2 = 3.
  EXPECT_EQ(saboteur.enters, 3);
  EXPECT_EQ(ballProbes[0]->enters, 1);
  EXPECT_EQ(ballProbes[1]->enters, 1);
}

TEST_F(PhysicsTest, ComponentDestroyedByANeighbourHookHearsNothingMore) {
  // Counts outside itself, so the count survives its destruction.
  struct Victim : Component {
    // Points to the test's local variable, which outlives the component and can be read after it
    // is gone.
    int* heard = nullptr;
    void OnTriggerEnter(Collider&) override { ++*heard; }
    void OnTriggerStay(Collider&) override { ++*heard; }
  };
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  auto& saboteur = zone.gameObject().AddComponent<Saboteur>();
  // Added after the saboteur, so the saboteur's hook runs first and the victim is already marked
  // when its turn comes.
  auto& victim = zone.gameObject().AddComponent<Victim>();
  int heard = 0;
  victim.heard = &heard;
  saboteur.action = Saboteur::DestroyNeighbour;
  saboteur.neighbour = &victim;
  Ball({0, 0, 0}).useGravity = false;
  Ref<Victim> ref(victim);
  Run(3);
  EXPECT_EQ(saboteur.enters, 1);
  // Zero even for the first step: a component marked for destruction stops hearing hooks at once,
  // although it exists until the frame ends.
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(ref);
}

TEST_F(PhysicsTest, ObjectDeactivatedByAHookLeavesAtOnce) {
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  auto& saboteur = zone.gameObject().AddComponent<Saboteur>();
  saboteur.action = Saboteur::DeactivateOther;
  Rigidbody& ball = Ball({0, 0, 0});
  ball.useGravity = false;
  auto& ballProbe = ball.gameObject().AddComponent<ContactProbe>();
  // Added after the saboteur on purpose: by the time this probe would be called the ball has left.
  auto& zoneProbe = zone.gameObject().AddComponent<ContactProbe>();
  Run(3);
  EXPECT_EQ(saboteur.enters, 1);
  EXPECT_EQ(zoneProbe.enters + zoneProbe.stays, 0) << "the saboteur ran first and the ball left";
  EXPECT_EQ(ballProbe.enters + ballProbe.stays, 0);
  ball.gameObject().SetActive(true);
  Run(1);
  // Coming back active is a new enter, and the saboteur deactivates the ball again in that same
  // step.
  EXPECT_EQ(saboteur.enters, 2);
  EXPECT_EQ(ball.transform().position(), Vector3::Zero());
}

TEST_F(PhysicsTest, ThrowingHookIsLoggedAndTheOthersStillRun) {
  struct Thrower : Component {
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("zone broke"); }
  };
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  zone.gameObject().AddComponent<Thrower>();
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  Ball({0, 0, 0}).useGravity = false;
  Run(2);
  // The log entry joins the hook's name and the exception's text.
  EXPECT_TRUE(engine.log().Contains(LogLevel::Exception, "OnTriggerEnter: zone broke"));
  EXPECT_EQ(probe.enters, 1);
  // The failure costs only the throwing hook's own call; the probe after it hears this step and
  // the next in full.
  EXPECT_EQ(probe.stays, 2);
}

// ---------------------------------------------------------------- scene data changes

TEST_F(PhysicsTest, ShapeAndTriggerChangesTakeEffectAtTheNextStep) {
  engine.physics().SetGravity({0, 0, 0});
  BoxCollider& zone = Zone({0, 0, 0}, {1, 1, 1});
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  // The ball's near side is at 1.7. The zone's face is at 0.5 with size 1 and at 2.5 with size 5,
  // so only the larger size reaches it.
  Rigidbody& ball = Ball({2.2f, 0, 0});
  Run(3);
  EXPECT_EQ(probe.enters, 0);
  zone.size = {5, 1, 1};
  Run(1);
  EXPECT_EQ(probe.enters, 1);
  zone.isTrigger = false;  // now a wall the ball overlaps: it is pushed out
  Run(1);
  EXPECT_EQ(probe.collisions, 1);
  Run(60);
  // To be clear of the face at 2.5 the ball's centre must move to about 3.
  EXPECT_GT(ball.transform().position().x, 2.9f);
  // The scale multiplies the size: 5 * 0.1 = 0.5 m wide, so the face falls back to 0.25.
  zone.gameObject().transform().SetLocalScale({0.1f, 1, 1});
  probe.collisions = 0;
  Run(5);
  EXPECT_EQ(probe.collisions, 0) << "scaled down, the wall no longer reaches the ball";
}

// Each shape parameter of each collider class, changed on a trigger that stood still for a few
// steps, reshapes it at the next step: the ball it now reaches enters, the one it still misses
// does not.
TEST_F(PhysicsTest, EveryShapeParameterChangeTakesEffectAtTheNextStep) {
  struct Case {
    const char* name;
    Collider& (*add)(GameObject&);  // the trigger at its default size
    void (*change)(GameObject&);    // one of its parameters, after a few steps
    Vector3 reached;                // where a ball lies that only the changed trigger reaches
    Vector3 missed;                 // and one that it still misses
  };
  static const Case kCases[] = {
      {"sphere radius",
       [](GameObject& o) -> Collider& { return o.AddComponent<SphereCollider>(); },
       [](GameObject& o) { o.GetComponent<SphereCollider>()->radius = 1.2f; },
       {1.2f, 0, 0},
       {3, 0, 0}},
      {"capsule radius",
       [](GameObject& o) -> Collider& { return o.AddComponent<CapsuleCollider>(); },
       [](GameObject& o) { o.GetComponent<CapsuleCollider>()->radius = 1.2f; },
       {1.2f, 0, 0},
       {0, 3, 0}},
      {"capsule height",
       [](GameObject& o) -> Collider& { return o.AddComponent<CapsuleCollider>(); },
       [](GameObject& o) { o.GetComponent<CapsuleCollider>()->height = 3.5f; },
       {0, 1.6f, 0},
       {1.2f, 0, 0}},
      {"box size across",
       [](GameObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); },
       [](GameObject& o) { o.GetComponent<BoxCollider>()->size.z = 3; },
       {0, 0, 1.2f},
       {1.2f, 0, 0}},
      {"box size along",
       [](GameObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); },
       [](GameObject& o) {
         o.GetComponent<BoxCollider>()->size = {3, 1, 1};
       },
       {1.2f, 0, 0},
       {0, 1.2f, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine e;
    Weightless(e);
    GameObject& zone = e.CreateObject("Zone");
    c.add(zone).isTrigger = true;
    auto& probe = zone.AddComponent<ContactProbe>();
    Collider* balls[2] = {};
    const Vector3 at[2] = {c.reached, c.missed};
    for (int i = 0; i < 2; ++i) {
      GameObject& ball = e.CreateObject("Ball");
      ball.transform().SetPosition(at[i]);
      auto& sphere = ball.AddComponent<SphereCollider>();
      sphere.radius = 0.25f;
      ball.AddComponent<Rigidbody>();
      balls[i] = &sphere;
    }
    for (int i = 0; i < 3; ++i) e.Frame(kDt);
    EXPECT_EQ(probe.enters, 0) << "the default size reaches neither ball";
    c.change(zone);
    e.Frame(kDt);
    EXPECT_EQ(probe.enteredBy, std::vector<Collider*>{balls[0]});
  }
}

TEST_F(PhysicsTest, StaticTriggerFollowsEveryChangeAboveIt) {
  // A trigger zone that has stood still for a while is carried onto a resting ball by a change
  // of its own object, of a parent or grandparent, of its parent itself, or of its centre.
  enum Change { MoveGrandparent, MoveParent, TurnParent, ScaleParent, NewParent, Centre };
  for (Change change : {MoveGrandparent, MoveParent, TurnParent, ScaleParent, NewParent, Centre}) {
    SCOPED_TRACE(testing::Message() << "change " << change);
    Engine e;
    e.SetFixedDeltaTime(kDt);
    e.physics().SetGravity({0, 0, 0});
    GameObject& base = e.CreateObject("Base");
    GameObject& stand = e.CreateObject("Stand", &base);
    GameObject& other = e.CreateObject("Other");
    other.transform().SetPosition({5, 0, 0});
    GameObject& zone = e.CreateObject("Zone", &stand);
    // The start is chosen so that each change ends at (5, 0, 0): (0, 0, 5) gets there by the
    // parent's 90 degree turn about y, (1, 0, 0) by its scale of 5, and the origin by the other
    // four.
    zone.transform().SetLocalPosition(change == TurnParent    ? Vector3{0, 0, 5}
                                      : change == ScaleParent ? Vector3{1, 0, 0}
                                                              : Vector3{0, 0, 0});
    auto& box = zone.AddComponent<BoxCollider>();
    box.isTrigger = true;
    GameObject& ball = e.CreateObject("Ball");
    ball.transform().SetPosition({5, 0, 0});
    ball.AddComponent<SphereCollider>().radius = 0.3f;
    ball.AddComponent<Rigidbody>().isKinematic = true;
    auto& probe = ball.AddComponent<ContactProbe>();
    // Lets the zone stand still first, so that a later change has to be noticed in a collider that
    // had none to take in.
    for (int i = 0; i < 3; ++i) e.Frame(kDt);
    ASSERT_EQ(probe.enters, 0);
    switch (change) {
      case MoveGrandparent:
        base.transform().SetPosition({5, 0, 0});
        break;
      case MoveParent:
        stand.transform().SetLocalPosition({5, 0, 0});
        break;
      case TurnParent:
        stand.transform().SetLocalRotation(Quaternion::AngleAxis(90, Vector3::Up()));
        break;
      case ScaleParent:
        stand.transform().SetLocalScale({5, 5, 5});
        break;
      case NewParent:
        // With false the zone keeps its local position of zero, so it lands on the new parent at x
        // = 5.
        zone.SetParent(&other, false);
        break;
      case Centre:
        // The only case in which no transform changes, just a field of the collider.
        box.center = {5, 0, 0};
        break;
    }
    for (int i = 0; i < 2; ++i) e.Frame(kDt);
    EXPECT_EQ(probe.enters, 1);
    // Two stays in two steps mean the change was seen in the very first step after it.
    EXPECT_EQ(probe.stays, 2);
  }
}

TEST_F(PhysicsTest, PartOfABodyGrowsWithEveryScaleAboveIt) {
  // A solid box on a child of a kinematic body that has stood still for a while: scaling its own
  // object, the body's object or one above that makes its shape again at the next step.
  enum Scaled { Part, Body, AboveBody };
  for (Scaled scaled : {Part, Body, AboveBody}) {
    SCOPED_TRACE(testing::Message() << "scaled " << scaled);
    Engine e;
    Weightless(e);
    GameObject& base = e.CreateObject("Base");
    GameObject& cart = e.CreateObject("Cart", &base);
    cart.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& part = e.CreateObject("Part", &cart);
    auto& box = part.AddComponent<BoxCollider>();
    box.size = {1, 1, 1};
    auto top = [&] {
      auto hit = e.physics().Raycast({0, 10, 0}, {0, -1, 0});
      EXPECT_TRUE(hit.has_value() && hit->collider == &box);
      return hit.has_value() ? 10 - hit->distance : 0.0f;
    };
    for (int i = 0; i < 5; ++i) e.Frame(kDt);
    EXPECT_NEAR(top(), 0.5f, 1e-3f);
    GameObject& grown = scaled == Part ? part : scaled == Body ? cart : base;
    grown.transform().SetLocalScale({2, 2, 2});
    e.Frame(kDt);
    EXPECT_NEAR(top(), 1.0f, 1e-3f);
  }
}

TEST_F(PhysicsTest, PairsStandingStillOrApartNoticeTheFirstMoveOfEitherSide) {
  // A trigger capsule riding a kinematic body overlaps a static box while both stand still for
  // a while, then one side moves by a few centimetres: out of the box, away from it and back.
  // Each move counts from the step it is made in, whichever side makes it.
  enum Side { MoveBox, MoveCapsule, GrowBox };
  for (Side side : {MoveBox, MoveCapsule, GrowBox}) {
    SCOPED_TRACE(testing::Message() << "side " << side);
    Engine e;
    e.SetFixedDeltaTime(kDt);
    e.physics().SetGravity({0, 0, 0});
    GameObject& block = e.CreateObject("Block");
    block.transform().SetPosition({0, -0.5f, 0});
    auto& box = block.AddComponent<BoxCollider>();
    box.size = {20, 1, 20};
    auto& boxProbe = block.AddComponent<ContactProbe>();
    GameObject& avatar = e.CreateObject("Avatar");
    avatar.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& hitBox = e.CreateObject("HitBox", &avatar);
    auto& capsule = hitBox.AddComponent<CapsuleCollider>();
    capsule.isTrigger = true;
    capsule.radius = 0.5f;
    capsule.height = 2;
    capsule.center = {0, 1, 0};
    // The capsule's lowest point 2 cm into the box.
    avatar.transform().SetPosition({0, -0.02f, 0});
    // Clears the stays, runs n frames and returns the stays of those frames alone; enters keep
    // adding up over the whole case.
    auto steps = [&](int n) {
      boxProbe.stays = 0;
      for (int i = 0; i < n; ++i) e.Frame(kDt);
      return boxProbe.stays;
    };
    ASSERT_EQ(steps(10), 10);
    // 3 cm apart.
    switch (side) {
      // All three moves leave the same 3 cm gap. Lowering the box puts its top at -0.05 below the
      // capsule's -0.02, raising the capsule puts it at 0.03 above 0, and a height of 0.9 gives a
      // top of -0.5 + 0.45 = -0.05.
      case MoveBox:
        block.transform().SetPosition({0, -0.55f, 0});
        break;
      case MoveCapsule:
        avatar.transform().SetPosition({0, 0.03f, 0});
        break;
      case GrowBox:
        box.size = {20, 0.9f, 20};
        break;
    }
    // Checked for a single step first, so an overlap kept one step too long is not lost among the
    // ten that follow.
    EXPECT_EQ(steps(1), 0);
    EXPECT_EQ(steps(10), 0);
    // Well clear, still within reach of the broadphase's pair, then back in.
    avatar.transform().SetPosition({0, 0.5f, 0});
    EXPECT_EQ(steps(10), 0);
    // Below the box's top in all three cases: 12 cm deep when the top is at 0, 7 cm when it is at
    // -0.05.
    avatar.transform().SetPosition({0, -0.12f, 0});
    EXPECT_EQ(steps(1), 1);
    EXPECT_EQ(steps(10), 10);
    // The first overlap and the return; the small move apart must have ended the first.
    EXPECT_EQ(boxProbe.enters, 2);
  }
}

TEST_F(PhysicsTest, SolidStaticColliderMovedAfterStandingStillIsMetWhereItIsNow) {
  // A floor that has stood still for many steps is moved well clear of where it was: rays and
  // a falling ball find it at its new place, and nothing meets it at the old one.
  BoxCollider& floor = Floor();
  Run(10);
  floor.gameObject().transform().SetPosition({40, -0.5f, 0});
  // No frame runs between the move and this ray, so Raycast has to take in the new transform
  // itself.
  auto hit = engine.physics().Raycast({40, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, &floor);
  EXPECT_NEAR(hit->distance, 5, 1e-3f);
  // The moved floor spans x = 30 to 50, so nothing is left under x = 0.
  EXPECT_FALSE(engine.physics().Raycast({0, 5, 0}, {0, -1, 0}).has_value());

  Rigidbody& landing = Ball({40, 1, 0});
  Rigidbody& falling = Ball({0, 1, 0});
  Run(60);
  EXPECT_NEAR(landing.transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(falling.transform().position().y, -1.0f);
}

TEST_F(PhysicsTest, MoveSeenByAStepTooShortToSimulateCountsAtTheNextStep) {
  // A step too short to simulate still takes in the moves of game code: a floor moved then is
  // met where it went by the steps after, and a zone moved then and disabled before the next
  // step is gone from it.
  BoxCollider& floor = Floor();
  BoxCollider& zone = Zone({0, 5, 0}, {1, 1, 1});
  Run(10);
  floor.gameObject().transform().SetPosition({40, -0.5f, 0});
  zone.gameObject().transform().SetPosition({40, 5, 0});
  engine.physics().Step(1e-9f);
  zone.SetEnabled(false);
  Rigidbody& landing = Ball({40, 1, 0});
  Rigidbody& falling = Ball({0, 1, 0});
  Run(60);
  EXPECT_NEAR(landing.transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(falling.transform().position().y, -1.0f);
  auto hit = engine.physics().Raycast({40, 10, 0}, {0, -1, 0}, 20, true);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, landing.gameObject().GetComponent<SphereCollider>());
}

TEST_F(PhysicsTest, InactiveAndDisabledCollidersTakePartInNothing) {
  BoxCollider& zone = Zone({0, 0, 0}, {4, 4, 4});
  auto& probe = zone.gameObject().AddComponent<ContactProbe>();
  zone.gameObject().SetActive(false);
  Rigidbody& ball = Ball({0, 0, 0});
  ball.useGravity = false;
  Run(3);
  // Triggers are asked for, so the zone's top at y = 2 would be the nearer hit if the inactive
  // zone still took part.
  auto hit = engine.physics().Raycast({0, 10, 0}, {0, -1, 0}, 20, true);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ball.gameObject().GetComponent<SphereCollider>());
  zone.gameObject().SetActive(true);
  // Disabled before a step runs, so the zone passes from inactive to disabled without overlapping
  // in between.
  zone.SetEnabled(false);
  Run(3);
  EXPECT_EQ(probe.enters + probe.stays, 0);
  zone.SetEnabled(true);
  Run(3);
  EXPECT_EQ(probe.enters, 1);
  EXPECT_EQ(probe.stays, 3);
}

// ---------------------------------------------------------------- compound bodies and rays

TEST_F(PhysicsTest, PartOfABodyStandingStillIsFoundWhereItWasMovedTo) {
  // A kinematic body stands still for some steps with a part on a child object; then the part
  // moves within the body, by its object or by its centre, and is found there from the next step.
  for (bool byCentre : {false, true}) {
    SCOPED_TRACE(byCentre ? "by centre" : "by object");
    Engine e;
    Weightless(e);
    GameObject& root = e.CreateObject("Cart");
    root.AddComponent<SphereCollider>().radius = 0.25f;
    root.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& arm = e.CreateObject("Arm", &root);
    arm.transform().SetLocalPosition({2, 0, 0});
    auto& part = arm.AddComponent<BoxCollider>();
    for (int i = 0; i < 5; ++i) e.Frame(kDt);
    auto down = [&](float x) {
      auto hit = e.physics().Raycast({x, 5, 0}, {0, -1, 0});
      return hit.has_value() ? hit->collider : nullptr;
    };
    ASSERT_EQ(down(2), &part);
    if (byCentre) {
      part.center = {-4, 0, 0};
    } else {
      arm.transform().SetLocalPosition({-2, 0, 0});
    }
    e.Frame(kDt);
    EXPECT_EQ(down(-2), &part);
    EXPECT_EQ(down(2), nullptr);
  }
}

TEST_F(PhysicsTest, ChildColliderOfABodyReportsItselfAndReachesTheBodyObject) {
  Floor();
  GameObject& root = Object("Cart", {0, 2, 0});
  root.AddComponent<BoxCollider>().size = {2, 0.5f, 1};
  auto& body = root.AddComponent<Rigidbody>();
  // The cart stands on a single ball and would topple if it could turn.
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
  auto& rootProbe = root.AddComponent<ContactProbe>();
  GameObject& wheel = engine.CreateObject("Wheel", &root);
  wheel.transform().SetLocalPosition({0, -0.75f, 0});
  auto& wheelCollider = wheel.AddComponent<SphereCollider>();
  auto& wheelProbe = wheel.AddComponent<ContactProbe>();
  Run(120);
  // The wheel's centre rests at 0.5 and sits 0.75 below the root, so the root is at 1.25 and the
  // cart's box, with its underside at 1.0, stays off the floor.
  EXPECT_NEAR(root.transform().position().y, 1.25f, 0.03f) << "resting on the wheel";
  EXPECT_NEAR(wheel.transform().position().y, 0.5f, 0.03f);
  ASSERT_GT(wheelProbe.collisions, 0);
  EXPECT_EQ(wheelProbe.lastCollision.thisCollider, &wheelCollider);
  // The root hears the wheel's contact too, and thisCollider still names the wheel, so a receiver
  // can tell which part of the body touched.
  EXPECT_EQ(rootProbe.lastCollision.thisCollider, &wheelCollider);
  EXPECT_EQ(rootProbe.collisions, wheelProbe.collisions);

  auto hitWheel = engine.physics().Raycast({0, 0.5f, -5}, {0, 0, 1});
  ASSERT_TRUE(hitWheel.has_value());
  EXPECT_EQ(hitWheel->collider, &wheelCollider);
  // The ray starts at z = -5 and meets the sphere's near side at z = -0.5.
  EXPECT_NEAR(hitWheel->distance, 4.5f, 0.01f);
  auto hitCart = engine.physics().Raycast({0, 1.25f, -5}, {0, 0, 1});
  ASSERT_TRUE(hitCart.has_value());
  EXPECT_EQ(hitCart->collider, root.GetComponent<BoxCollider>());
}

TEST_F(PhysicsTest, RaycastFindsTheNearestColliderAndSkipsTriggersUnlessAsked) {
  BoxCollider& floor = Floor();
  BoxCollider& zone = Zone({0, 2, 0}, {2, 2, 2});
  // The direction is not a unit vector; the distance must still come out in metres, 5 and not 5 /
  // 3.
  auto down = engine.physics().Raycast({0, 5, 0}, {0, -3, 0});
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->collider, &floor);
  EXPECT_NEAR(down->distance, 5, 1e-3f);
  ExpectNear(down->point, {0, 0, 0}, 1e-3f);
  ExpectNear(down->normal, {0, 1, 0}, 1e-4f);

  auto withTriggers = engine.physics().Raycast({0, 5, 0}, {0, -1, 0}, 100, true);
  ASSERT_TRUE(withTriggers.has_value());
  EXPECT_EQ(withTriggers->collider, &zone);
  // The zone's top is at y = 3, 2 m below the origin and nearer than the floor.
  EXPECT_NEAR(withTriggers->distance, 2, 1e-3f);

  // The floor is 5 m away, just past the limit of 4.9.
  EXPECT_FALSE(engine.physics().Raycast({0, 5, 0}, {0, -1, 0}, 4.9f).has_value());
  EXPECT_FALSE(engine.physics().Raycast({0, 5, 0}, {0, 1, 0}).has_value());
  // A direction of zero length gives no hit.
  EXPECT_FALSE(engine.physics().Raycast({0, 5, 0}, {0, 0, 0}).has_value());
  EXPECT_FALSE(engine.physics().Raycast({0, -0.5f, 0}, {0, -1, 0}).has_value())
      << "a ray from inside the floor does not hit it";

  // A static collider moved by game code is found where it is now.
  floor.gameObject().transform().SetPosition({0, -3.5f, 0});
  auto moved = engine.physics().Raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(moved.has_value());
  // The floor's centre at -3.5 puts its top at -3, 8 m below the origin, again without a step
  // since the move.
  EXPECT_NEAR(moved->distance, 8, 1e-3f);
}

TEST_F(PhysicsTest, EnginesHaveSeparateWorlds) {
  Engine other;
  other.SetFixedDeltaTime(kDt);
  other.physics().SetGravity({0, 0, 0});
  GameObject& o = other.CreateObject("Ball");
  o.AddComponent<SphereCollider>();
  auto& still = o.AddComponent<Rigidbody>();
  Rigidbody& falling = Ball({0, 0, 0});
  // The two engines take turns, so state shared between their worlds would show up in one or the
  // other.
  for (int i = 0; i < 10; ++i) {
    engine.Frame(kDt);
    other.Frame(kDt);
  }
  EXPECT_LT(falling.velocity().y, -1.0f);
  // Exactly zero: the default gravity pulling on the fixture's ball must not reach the world whose
  // gravity is off.
  EXPECT_EQ(still.velocity(), Vector3::Zero());
  auto hit = other.physics().Raycast({0, 5, 0}, {0, -1, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, o.GetComponent<SphereCollider>());
}

}  // namespace
}  // namespace arena
