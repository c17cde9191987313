/*
 * Builds the room's scenes in code and registers their builders with the engine under scene names.
 * BuildSampleScene works from the ground up: arena and zones, camera, screen objects, and last the
 * network object, whose RoomConnectionManager is handed references to what was made before it.
 * Objects that should appear later start inactive, and the manager receives the groups to hide or
 * show on connecting. RegisterRoomContent keeps the options inside the scene's builder, so they
 * must stay valid for as long as the engine may load that scene.
 */
#include "content/SampleScene.h"

#include "content/AvatarTemplate.h"
#include "content/Shapes.h"
#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/ParentConstraint.h"
#include "engine/RectTransform.h"
#include "engine/TextLabel.h"
#include "net/client/RoomClient.h"
#include "net/link/EnetTransport.h"
#include "room/RoomConnectionManager.h"

namespace arena {

namespace {

// The arena: a floor 200 x 200 with its top at 0, walls 40 high (the height ceiling is 33), and a
// waiting floor far below where avatars stand until their team button places them.
constexpr float kHalfSize = 100;
constexpr float kWallHeight = 40;
// SampleSceneTest repeats this height as a plain -278, because the constant is private to this
// file; change both together.
constexpr float kWaitingFloorTop = -278;

// The collider and the drawn mesh take the same size, so what is seen is also what blocks. The
// centre is the middle of the box: a slab 2 thick with its top at 0 needs its centre at y = -1.
GameObject& Box(Engine& engine, const char* name, GameObject* parent, const Vector3& center,
                const Vector3& size, const Color& color) {
  GameObject& o = engine.CreateObject(name, parent);
  o.transform().SetPosition(center);
  o.AddComponent<BoxCollider>().size = size;
  AddShape(o, BoxMesh(size), color);
  return o;
}

// A team half's zone: a trigger volume named after the team's code.
GameObject& Zone(Engine& engine, const char* code, GameObject& arena, float zLow, float zHigh) {
  GameObject& zone = engine.CreateObject(code, &arena);
  // The added 1 makes the volume reach one unit past zHigh. For red, -86 and -31 give a centre of
  // -58 and a depth of 56, so the trigger spans z from -86 to -30. In height it runs from 0 to 12.
  zone.transform().SetPosition({-0.5f, 6, (zLow + zHigh + 1) * 0.5f});
  auto& trigger = zone.AddComponent<BoxCollider>();
  trigger.isTrigger = true;
  trigger.size = {181, 12, zHigh - zLow + 1};
  return zone;
}

TextLabel& Label(Engine& engine, const char* name, GameObject& canvas, const char* text = "") {
  auto& label = engine.CreateObject(name, &canvas).AddComponent<TextLabel>();
  label.text = text;
  return label;
}

// A place on the 1280 x 720 screen canvas (centre origin, y up).
GameObject& Place(GameObject& o, float x, float y, float w, float h) {
  // This adds a RectTransform without looking for an existing one, so call it once for each
  // object.
  auto& rect = o.AddComponent<RectTransform>();
  rect.anchoredPosition = {x, y, 0};
  rect.sizeDelta = {w, h, 0};
  return o;
}

// The name serves twice, as the object's name and as the caption, so renaming a button also
// changes its text on the screen.
GameObject& ButtonObject(Engine& engine, const char* name, GameObject& parent) {
  GameObject& o = engine.CreateObject(name, &parent);
  o.AddComponent<Button>();
  o.AddComponent<TextLabel>().text = name;
  return o;
}

}  // namespace

// The connector stays null and offlineMode false here, which makes BuildSampleScene choose ENet
// and an online room.
RoomContentOptions DefaultRoomContent(std::string_view commandLine) {
  RoomContentOptions options;
  options.settings = LoadAppSettings(AppSettingsPath(commandLine));
  return options;
}

SampleSceneObjects BuildSampleScene(Engine& engine, const RoomContentOptions& options) {
  SampleSceneObjects s;
  GameObject& arena = engine.CreateObject("Arena");
  s.arena = &arena;
  Color stone{0.45f, 0.45f, 0.42f}, wall{0.35f, 0.33f, 0.30f};
  Box(engine, "Floor", &arena, {0, -1, 0}, {2 * kHalfSize, 2, 2 * kHalfSize}, stone);
  // The coloured grounds are thin slabs lying on the floor, from y = 0 to 0.02, so their colour
  // shows above the stone. They have colliders like the other boxes.
  Box(engine, "RedGround", &arena, {-0.5f, 0.01f, -58}, {180, 0.02f, 56}, {0.6f, 0.2f, 0.2f});
  Box(engine, "BlueGround", &arena, {-0.5f, 0.01f, 57.5f}, {180, 0.02f, 56}, {0.2f, 0.3f, 0.65f});
  float h = kWallHeight;
  // Each wall is 2 thick and centred one unit outside the floor's edge, which puts its inner face
  // exactly at 100. North and south are 204 long, so they also close the corners that the 200 long
  // east and west walls leave open.
  Box(engine, "WallNorth", &arena, {0, h / 2, kHalfSize + 1}, {2 * kHalfSize + 4, h, 2}, wall);
  Box(engine, "WallSouth", &arena, {0, h / 2, -kHalfSize - 1}, {2 * kHalfSize + 4, h, 2}, wall);
  Box(engine, "WallEast", &arena, {kHalfSize + 1, h / 2, 0}, {2, h, 2 * kHalfSize}, wall);
  Box(engine, "WallWest", &arena, {-kHalfSize - 1, h / 2, 0}, {2, h, 2 * kHalfSize}, wall);
  Box(engine, "WaitingFloor", &arena, {0, kWaitingFloorTop - 1, 0},
      {2 * kHalfSize, 2, 2 * kHalfSize}, stone);
  s.redZone = &Zone(engine, kRedZone, arena, -86, -31);
  s.blueZone = &Zone(engine, kBlueZone, arena, 30, 85);

  GameObject& camera = engine.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.transform().SetPosition({0, 40, -130});
  camera.transform().SetEulerAngles({15, 0, 0});
  camera.AddComponent<Camera>().fieldOfView = 60;
  camera.AddComponent<ParentConstraint>();
  s.sceneCamera = &camera;

  // Only its name matters: the template the manager spawns.
  GameObject& avatarTemplate = engine.CreateObject(kAvatarTemplate);
  // Inactive, so this placeholder takes no part in the scene while the manager can still read its
  // name.
  avatarTemplate.SetActive(false);

  GameObject& canvas = engine.CreateObject("Canvas");
  s.canvas = &canvas;
  GameObject& connecting = Place(engine.CreateObject("Connecting", &canvas), 0, 0, 500, 48);
  Label(engine, "ConnectingText", connecting, "Joining the room...");
  GameObject& teamButtons = engine.CreateObject("TeamButtons", &canvas);
  ButtonObject(engine, "Red", teamButtons);
  ButtonObject(engine, "Blue", teamButtons);
  // The buttons are created first and the group switched off afterwards; the manager gets it below
  // as shownOnConnectA.
  teamButtons.SetActive(false);
  GameObject& controls = engine.CreateObject("Controls", &canvas);
  for (const char* name : {"Jump", "Attack", "UltiBot4", "Skill1", "Skill2", "Ulti"}) {
    ButtonObject(engine, name, controls);
  }
  // The match's own controls (skill buttons with cooldowns, the chat line) come and go with the
  // client's, from the front end's template where the game has it.
  if (engine.HasTemplate("MatchHud")) {
    // It must hang under the controls object to be switched with it. Some names, such as Skill1,
    // then exist at two depths, so look these buttons up by their full path.
    if (GameObject* hud = engine.Instantiate("MatchHud")) hud->SetParent(&controls, false);
  }
  controls.SetActive(false);
  GameObject& uiCount = Place(engine.CreateObject("UICount", &canvas), -440, -110, 300, 30);
  Label(engine, "UICountText", uiCount);
  uiCount.SetActive(false);
  GameObject& playerCount = engine.CreateObject("PlayerCount");
  playerCount.SetActive(false);
  s.playerCount = &playerCount;
  GameObject& indicator = engine.CreateObject("PingIndicator", &canvas);
  auto& pingAnimator = indicator.AddComponent<Animator>();
  for (const char* state : {"GreenPink", "YellowPing", "RedPing"}) {
    pingAnimator.SetClip(state, {1, true, {}});
  }

  GameObject& network = engine.CreateObject("Realtime");
  s.network = &network;
  // These raw pointers, like the others in the result, only refer to objects of the engine's scene
  // and do not own them.
  s.roomClient = &network.AddComponent<net::RoomClient>();
  s.roomClient->sendRate = options.settings.sendRate;
  auto& m = network.AddComponent<RoomConnectionManager>();
  s.manager = &m;
  m.sceneCamera = camera;
  m.avatarTemplate = avatarTemplate;
  m.Server = options.settings.servers;
  // A given connector is shared by every build of the scene, since the registered builder keeps
  // the options. Without one, each build makes a new ENet connector.
  m.connector = options.connector ? options.connector : std::make_shared<net::EnetConnector>();
  m.offlineMode = options.offlineMode;
  m.pingIndicator = pingAnimator;
  m.playercount = playerCount;
  m.uicount = uiCount;
  m.hiddenOnConnect = connecting;
  m.shownOnConnectA = teamButtons;
  m.shownOnConnectB = controls;
  // Ping, room and time played in the top right corner.
  m.pingText = Label(engine, "PingText", canvas);
  // The three rows are 28 high and 30 apart, at 340, 310 and 280, which leaves a gap of 2 between
  // them.
  Place(m.pingText->gameObject(), 540, 340, 180, 28);
  m.roomText = Label(engine, "RoomText", canvas);
  Place(m.roomText->gameObject(), 540, 310, 180, 28);
  m.elapsedText = Label(engine, "ElapsedText", canvas);
  Place(m.elapsedText->gameObject(), 540, 280, 180, 28);
  return s;
}

void BuildMessageScene(Engine& engine, const char* message) {
  GameObject& camera = engine.CreateObject("Main Camera");
  // Camera::Main must find a camera in these scenes too, and the exit scene test checks that it
  // does.
  camera.SetTag("MainCamera");
  camera.AddComponent<Camera>();
  GameObject& canvas = engine.CreateObject("Canvas");
  Label(engine, "Message", canvas, message);
}

void RegisterRoomContent(Engine& engine, RoomContentOptions options) {
  RegisterAvatarTemplate(engine);
  // Nothing is built yet: the builder runs when the scene is loaded. It drops the returned
  // SampleSceneObjects, so a builder that wants to add to the scene has to call BuildSampleScene
  // itself.
  engine.RegisterScene(kSampleScene,
                       [options = std::move(options)](Engine& e) { BuildSampleScene(e, options); });
  engine.RegisterScene("Lag", [](Engine& e) {
    BuildMessageScene(e, "The connection to the room was lost. Join again from the menu.");
  });
  engine.RegisterScene("Full", [](Engine& e) {
    BuildMessageScene(e, "This room is full or its match has begun. Pick another room.");
  });
  engine.RegisterScene("Train", [](Engine& e) {
    BuildMessageScene(e, "Training ground: no match could start. Warm up, then join a room again.");
  });
}

}  // namespace arena
