/*
 * Plays the real scene and avatar template in an offline room and checks what a player would
 * notice: spawning on the waiting floor, moving to a team half, being held by the walls, and
 * reading the exit messages. The fixture stores the player's preferences, loads the scene and puts
 * a ZoneProbe on both team zones. Tests then feed input and advance the engine with Run, so each
 * check depends on the game time that passed before it. One test builds an avatar directly to
 * inspect its parts.
 */
#include "content/SampleScene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "content/AvatarTemplate.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/MeshFilter.h"
#include "engine/MeshRenderer.h"
#include "engine/PrefStore.h"
#include "net/client/RealtimeTransform.h"
#include "net/client/RealtimeView.h"
#include "net/client/RoomClient.h"
#include "property_sync/RealtimeIntSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "room/AnimSync.h"
#include "room/AvatarController.h"
#include "room/HeroModelSelector.h"
#include "room/NameScript.h"
#include "room/RoomConnectionManager.h"

namespace arena {
namespace {

// Counts what enters a trigger volume.
class ZoneProbe : public Component {
 public:
  std::vector<std::string> entered;
  void OnTriggerEnter(Collider& other) override {
    // The collider may sit on a child of the avatar, so the tag is read from the topmost parent.
    // One avatar with two colliders therefore adds two entries.
    GameObject* o = &other.gameObject();
    while (o->parent() != nullptr) o = o->parent();
    entered.push_back(o->tag());
  }
};

// One player in its own offline room, with the real scene and avatar template.
class SampleSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RoomContentOptions options;
    options.settings.servers = {{"local", "", "udp:127.0.0.1:7450"}};
    options.offlineMode = true;
    RegisterRoomContent(engine, options);
    // The preferences go in before the scene loads, because joining uses them: the tests later
    // expect room "4", hero 3 and the name "Ana".
    engine.prefs().SetInt("Room", 4);
    engine.prefs().SetInt("hro", 3);
    engine.prefs().SetString("DefaultName", "Ana");
    engine.LoadScene(kSampleScene);
    // A frame of zero length lets the probes be attached before any game time has passed, so no
    // zone entry is missed.
    engine.Frame(0);
    for (const char* zone : {kRedZone, kBlueZone}) {
      engine.Find(zone)->AddComponent<ZoneProbe>();
    }
  }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame instead of cutting down: Run(0.5) gives 30.5,
    // hence 30 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.Frame(1.0f / 60);
  }
  AvatarController* avatar() {
    auto* m = engine.Find("Realtime")->GetComponent<RoomConnectionManager>();
    // This can be null before the avatar has spawned, so run the engine for a while before using
    // the result.
    return m->localAvatar.get();
  }

  Engine engine;
};

TEST_F(SampleSceneTest, TheAvatarTemplateCarriesEveryHeroAndItsSyncs) {
  Engine::BuildScope scope(engine);
  GameObject& a = BuildAvatar(engine);
  EXPECT_EQ(a.tag(), "Player");
  auto& c = *a.GetComponent<AvatarController>();
  EXPECT_EQ(c.mobility, 1);
  EXPECT_EQ(c.speedMult, 1);
  EXPECT_EQ(c.LagMultiplier, 1);
  EXPECT_EQ(c.speedBonus, 0);
  auto& selector = *a.GetComponent<HeroModelSelector>();
  // An assertion that stops the test, since the loop below indexes all eight entries.
  ASSERT_EQ(selector.heroModels.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    GameObject& model = *selector.heroModels[static_cast<std::size_t>(i)];
    EXPECT_EQ(model.parent(), c._character.get());
    auto* animator = model.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // Each hero must have exactly one of the two second attack clips. Hero 2 needs
    // BasicAttack2Mage and must lack BasicAttack2; for hero 0 it is the other way round.
    bool mage = i == 2 || i == 3 || i == 6 || i == 7;
    EXPECT_EQ(animator->FindClip("BasicAttack2Mage") != nullptr, mage) << i;
    EXPECT_EQ(animator->FindClip("BasicAttack2") != nullptr, !mage) << i;
    for (const char* state : {"Idle", "Walk", "Jump", "BasicAttack1", "Skill1", "Ulti"}) {
      EXPECT_NE(animator->FindClip(state), nullptr) << i << " " << state;
    }
    // The client draws a hero from its children's meshes and colours.
    EXPECT_FALSE(model.GetComponentsInChildren<MeshFilter>().empty());
    EXPECT_FALSE(model.GetComponentsInChildren<MeshRenderer>().empty());
  }
  EXPECT_EQ(a.GetComponents<RealtimeStringSync>().size(), 2u);
  EXPECT_EQ(a.GetComponents<RealtimeIntSync>().size(), 1u);
  EXPECT_EQ(a.GetComponentsInChildren<net::RealtimeTransform>().size(), 2u);
}

TEST_F(SampleSceneTest, JoiningSpawnsTheAvatarThatWaitsBelowAndTakesItsTeamHalf) {
  Run(1);
  ASSERT_NE(avatar(), nullptr);
  GameObject& a = avatar()->gameObject();
  EXPECT_EQ(a.name(), "Ana");
  // Offline, the room is named by the bare room number.
  auto* client = engine.Find("Realtime")->GetComponent<net::RoomClient>();
  EXPECT_EQ(client->room()->name(), "4");
  EXPECT_TRUE(client->room()->offline());
  Run(3);
  EXPECT_NEAR(a.transform().position().y, -278, 0.3);  // on the waiting floor, not falling
  EXPECT_EQ(a.GetComponent<HeroModelSelector>()->heroIndex, 3);

  // The camera follows the camera target at its offset.
  Vector3 target = avatar()->cameraTarget->transform().position();
  Vector3 cam = engine.Find("Main Camera")->transform().position();
  // The camera should hang about 5.5 above its target, give or take 0.5, and behind it, at a
  // smaller z.
  EXPECT_NEAR(cam.y - target.y, 5.5f, 0.5f);
  EXPECT_LT(cam.z, target.z);

  engine.input().TapButton("Red");
  Run(2);
  Vector3 p = a.transform().position();
  EXPECT_NEAR(p.y, 0, 0.3);
  // -31 is the zHigh that the scene passes for the red zone, one unit inside the trigger's real
  // edge at -30.
  EXPECT_LE(p.z, -31);
  // The body and its hit trigger both touch the zone.
  const auto& red = engine.Find(kRedZone)->GetComponent<ZoneProbe>()->entered;
  // Checked first because the count below would also match for an empty list, 0 against 0.
  EXPECT_FALSE(red.empty());
  EXPECT_EQ(std::count(red.begin(), red.end(), "Player"), static_cast<long>(red.size()));
  // The blue probe must still be empty here, or the entry expected after the blue button would
  // prove nothing.
  EXPECT_TRUE(engine.Find(kBlueZone)->GetComponent<ZoneProbe>()->entered.empty());

  engine.input().TapButton("Blue");
  Run(1);
  EXPECT_GE(a.transform().position().z, 30);
  EXPECT_FALSE(engine.Find(kBlueZone)->GetComponent<ZoneProbe>()->entered.empty());
}

TEST_F(SampleSceneTest, TheWallsHoldASprintingAvatar) {
  Run(1);
  engine.input().TapButton("Blue");
  Run(1);
  // Run right, sprinting now and then, for longer than crossing the arena takes.
  engine.input().SetAxis("Horizontal", 1);
  // Ten rounds of half a second make 5 seconds to the right. The axis is set once and keeps its
  // value through all of them.
  for (int i = 0; i < 10; ++i) {
    engine.input().TapButton("UltiBot4");
    Run(0.5);
  }
  Vector3 p = avatar()->gameObject().transform().position();
  EXPECT_LT(p.x, 100);
  // The floor's top is at 0, so a height below -1 would mean the avatar had dropped through or out
  // of the arena.
  EXPECT_GT(p.y, -1);
  engine.input().SetAxis("Horizontal", -1);
  Run(6);
  EXPECT_GT(avatar()->gameObject().transform().position().x, -100);
}

TEST_F(SampleSceneTest, ExitScenesShowTheirMessage) {
  // These names must match the ones RegisterRoomContent registers.
  for (const char* scene : {"Lag", "Full", "Train"}) {
    engine.LoadScene(scene);
    engine.Frame(0.1f);
    GameObject* message = engine.Find("Message");
    ASSERT_NE(message, nullptr) << scene;
    EXPECT_FALSE(message->GetComponent<TextLabel>()->text.empty());
    EXPECT_NE(Camera::Main(engine), nullptr);
  }
}

}  // namespace
}  // namespace arena
