// The camera and small avatar components: field of view, billboard, timed destruction, forward
// mover, spawn on enable, mesh combiner.

#include <gtest/gtest.h>

#include <functional>

#include "engine/Camera.h"
#include "engine/MeshFilter.h"
#include "room/BillBoardCamera.h"
#include "room/CameraFOVController.h"
#include "room/DestroyInSecond.h"
#include "room/GoForward.h"
#include "room/MeshCombiner.h"
#include "room/OwnerOnly.h"
#include "room/RoomTestRig.h"
#include "room/automaticinst.h"

namespace arena {
namespace {

using room_testing::CopyOf;
using room_testing::IdOf;
using room_testing::RoomTestWorld;

struct CameraScene {
  Engine engine;
  Camera& camera = engine.CreateObject("Main Camera").AddComponent<Camera>();
  GameObject& effect = engine.CreateObject("WalkEffect");

  CameraFOVController& AddController() {
    auto& c = engine.CreateObject("FOV").AddComponent<CameraFOVController>();
    c.walkEffect = effect;
    return c;
  }
};

TEST(CameraFOVController, StartsFromTheWalkFlagAndEasesTowardsItsTarget) {
  struct Case {
    int jalan;
    float start, target;
  };
  for (const Case& c : {Case{0, 84, 60}, Case{1, 70, 85}}) {
    SCOPED_TRACE(c.jalan);
    CameraScene s;
    s.engine.prefs().SetInt("jalan", c.jalan);
    CameraFOVController& fov = s.AddController();
    s.engine.Frame(0);
    EXPECT_FLOAT_EQ(s.camera.fieldOfView, c.start);
    s.engine.Frame(0.02f);  // 5 x 0.02 = a tenth of the gap
    EXPECT_NEAR(s.camera.fieldOfView, c.start + (c.target - c.start) * 0.1f, 1e-4);
    EXPECT_EQ(fov.targetFOV, c.target);
    EXPECT_EQ(s.effect.activeSelf(), c.jalan == 1);
    s.engine.Frame(0.2f);  // 5 x 0.2 reaches the target at once
    EXPECT_FLOAT_EQ(s.camera.fieldOfView, c.target);
    s.engine.Frame(1.5f);  // and a longer frame does not overshoot it
    EXPECT_FLOAT_EQ(s.camera.fieldOfView, c.target);
  }
}

TEST(BillBoardCamera, FacesTheWayTheCameraFaces) {
  CameraScene s;
  s.camera.transform().SetEulerAngles({20, 130, 0});
  GameObject& tag = s.engine.CreateObject("NameTag");
  tag.transform().SetPosition({5, 2, -7});
  tag.AddComponent<BillBoardCamera>();
  s.engine.Frame(0.1f);
  Vector3 want = s.camera.transform().forward();
  EXPECT_NEAR((tag.transform().forward() - want).Magnitude(), 0, 1e-4);
  EXPECT_NEAR((tag.transform().up() - s.camera.transform().up()).Magnitude(), 0, 1e-4);
}

// The billboard keeps its turn while nothing it is computed from changes; after each change the
// tag must hold exactly the turn LookAt gives, the one every frame used to compute afresh.
TEST(BillBoardCamera, AfterEveryKindOfChangeTurnsExactlyAsLookAt) {
  CameraScene s;
  // The camera hangs from a rig and the avatar stands on a platform, so that a turn from above
  // either of them reaches the tag with no count of their own moving.
  GameObject& rig = s.engine.CreateObject("Rig");
  s.camera.gameObject().SetParent(&rig);
  s.camera.transform().SetEulerAngles({20, 130, 0});
  GameObject& platform = s.engine.CreateObject("Platform");
  GameObject& avatar = s.engine.CreateObject("Avatar", &platform);
  avatar.transform().SetPosition({1.5f, 0.25f, -3});
  GameObject& tag = s.engine.CreateObject("NameTag", &avatar);
  tag.transform().SetLocalPosition({0, 5.2f, 0});
  tag.AddComponent<BillBoardCamera>();
  GameObject& twin = s.engine.CreateObject("Twin");
  auto expectLikeLookAt = [&](const char* what) {
    SCOPED_TRACE(what);
    s.engine.Frame(0.02f);
    twin.SetParent(tag.parent(), false);
    twin.transform().SetLocalPosition(tag.transform().localPosition());
    const Transform& view = s.camera.transform();
    twin.transform().LookAt(twin.transform().position() + view.forward(), view.up());
    EXPECT_EQ(tag.transform().localRotation(), twin.transform().localRotation());
  };
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"first frame", [] {}},
      {"nothing changed", [] {}},
      {"camera turned",
       [&] {
         s.camera.transform().SetEulerAngles({-10, 40, 5});
       }},
      {"camera moved without turning",
       [&] {
         s.camera.transform().SetPosition({3, 4, 5});
       }},
      {"camera rig turned",
       [&] {
         rig.transform().SetEulerAngles({5, -60, 0});
       }},
      {"platform turned",
       [&] {
         platform.transform().SetEulerAngles({0, 0, 25});
       }},
      {"tag turned elsewhere",
       [&] {
         tag.transform().SetLocalRotation(Quaternion::Euler({0, 90, 0}));
       }},
      {"avatar turned",
       [&] {
         avatar.transform().SetEulerAngles({0, 33, 0});
       }},
      {"avatar moved",
       [&] {
         avatar.transform().SetPosition({-7.25f, 1, 12.5f});
       }},
      {"tag taken off the avatar", [&] { tag.SetParent(nullptr); }},
      {"tag turned elsewhere again",
       [&] {
         tag.transform().SetLocalRotation(Quaternion::Euler({45, 0, 0}));
       }},
      {"tag put on the platform", [&] { tag.SetParent(&platform); }},
      {"platform turned again",
       [&] {
         platform.transform().SetEulerAngles({0, 70, 0});
       }},
  };
  for (const Change& c : changes) {
    c.make();
    expectLikeLookAt(c.what);
  }
}

TEST(GoForward, MovesAlongItsOwnForwardEveryPhysicsStep) {
  Engine engine;
  engine.SetFixedDeltaTime(0.02f);
  GameObject& shot = engine.CreateObject("Shot");
  shot.transform().SetEulerAngles({0, 90, 0});  // forward is +x
  shot.AddComponent<GoForward>().speed = 30;
  engine.Frame(0);
  for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
  EXPECT_NEAR((shot.transform().position() - Vector3{6, 0, 0}).Magnitude(), 0, 1e-3);
}

TEST(automaticinst, EveryEnableMakesOneMoreLocalCopyAtItsPose) {
  Engine engine;
  engine.RegisterTemplate("Spark",
                          [](Engine& e) -> GameObject& { return e.CreateObject("Spark"); });
  GameObject& hand = engine.CreateObject("Hand");
  {
    Engine::BuildScope scope(engine);  // as a scene builder fills in scene data
    hand.transform().SetPosition({1, 2, 3});
    hand.AddComponent<automaticinst>().spawnTemplate = "Spark";
  }
  engine.Frame(0);
  auto sparks = [&] {
    int n = 0;
    for (GameObject* o : engine.AllObjects()) n += o->name() == "Spark";
    return n;
  };
  EXPECT_EQ(sparks(), 1);
  EXPECT_EQ(engine.Find("Spark")->transform().position(), (Vector3{1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    hand.SetActive(false);
    engine.Frame(0.1f);
    hand.SetActive(true);
    engine.Frame(0.1f);
  }
  EXPECT_EQ(sparks(), 4);
}

TEST(MeshCombiner, MergesTheSourcesInWorldSpace) {
  Engine engine;
  auto tri = std::make_shared<Mesh>(Mesh{"tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}});
  GameObject& a = engine.CreateObject("A");
  a.transform().SetPosition({10, 0, 0});
  GameObject& b = engine.CreateObject("B");
  b.transform().SetLocalScale({2, 2, 2});
  auto& fa = a.AddComponent<MeshFilter>();
  auto& fb = b.AddComponent<MeshFilter>();
  fa.sharedMesh = fb.sharedMesh = tri;
  auto& combiner = engine.CreateObject("Combined").AddComponent<MeshCombiner>();
  combiner.sourceMeshFilters = {fa, fb};
  combiner.targetMeshFilter = combiner.gameObject().AddComponent<MeshFilter>();
  combiner.CombineMeshes();
  const Mesh& m = *combiner.targetMeshFilter->sharedMesh;
  EXPECT_EQ(m.vertices, (std::vector<Vector3>{
                            {10, 0, 0}, {11, 0, 0}, {10, 1, 0}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}}));
  EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// Networked objects with DestroyInSecond and an owner-only child, in a loopback room.
class NetworkedSmallComponents : public ::testing::Test {
 protected:
  NetworkedSmallComponents() {
    world.contentExtras = [](Engine& e) {
      for (bool networked : {false, true}) {
        e.RegisterTemplate(networked ? "Token" : "Spark", [networked](Engine& en) -> GameObject& {
          GameObject& o = en.CreateObject(networked ? "Token" : "Spark");
          o.AddComponent<net::RealtimeView>();
          auto& d = o.AddComponent<DestroyInSecond>();
          d.Times = 2;
          d.networked = networked;
          GameObject& local = en.CreateObject("LocalOnly", &o);
          local.AddComponent<OwnerOnly>();
          return o;
        });
      }
    };
  }
  RoomTestWorld world;
};

TEST_F(NetworkedSmallComponents, TimedDestructionLocallyOrThroughTheRoom) {
  auto& a = world.Join();
  auto& b = world.Join();
  GameObject* token = a.client->Instantiate("Token", {.ownedByClient = true});
  GameObject* spark = a.client->Instantiate("Spark", {.ownedByClient = true});
  net::ObjectId tokenId = IdOf(*token), sparkId = IdOf(*spark);
  ASSERT_TRUE(world.PumpUntil([&] { return CopyOf(b, tokenId) && CopyOf(b, sparkId); }));
  // Only the owner's copy keeps what is the owner's alone.
  EXPECT_TRUE(token->FindChild("LocalOnly")->activeSelf());
  EXPECT_FALSE(CopyOf(b, tokenId)->FindChild("LocalOnly")->activeSelf());

  world.Pump(2.2);
  // Every copy of the spark went by itself; the token went through the room (B's copy did
  // nothing itself: it is not B's, and B logged no refused destroy).
  EXPECT_EQ(CopyOf(a, tokenId), nullptr);
  EXPECT_EQ(CopyOf(b, tokenId), nullptr);
  EXPECT_EQ(a.engine->Find("Spark"), nullptr);
  EXPECT_EQ(b.engine->Find("Spark"), nullptr);
  EXPECT_EQ(b.engine->log().Count(LogLevel::Error), 0u);
  // The room still holds the spark, and a player who joins now gets it; the token is gone.
  auto& c = world.Join();
  world.Step();
  EXPECT_NE(CopyOf(c, sparkId), nullptr);
  EXPECT_EQ(CopyOf(c, tokenId), nullptr);
}

}  // namespace
}  // namespace arena
