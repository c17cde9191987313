/*
 * Assembles the player avatar in code: a root with physics and network components, a hit trigger,
 * a camera target, eight hero models under one character object, a name tag and camera effects.
 * RegisterAvatarTemplate gives the engine BuildAvatar, which runs BuildAvatarParts and keeps only
 * the root. Order matters while building, because later components are handed references to
 * earlier ones: the view goes to the selector and AnimSync, and AnimSync goes to the controller
 * and skill buttons. The hero index links the look table, the models and the animators, so all of
 * them must keep the same order.
 */
#include "content/AvatarTemplate.h"

#include <memory>
#include <string>
#include <vector>

#include "content/Shapes.h"
#include "engine/Animator.h"
#include "engine/CapsuleCollider.h"
#include "engine/Engine.h"
#include "engine/ParticleEffect.h"
#include "engine/Rigidbody.h"
#include "engine/TextLabel.h"
#include "net/client/RealtimeTransform.h"
#include "net/client/RealtimeView.h"
#include "property_sync/IntValuePropertyBinder.h"
#include "property_sync/RealtimeIntSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/StringValuePropertyBinder.h"
#include "room/AnimSync.h"
#include "room/AvatarController.h"
#include "room/BillBoardCamera.h"
#include "room/ButtonAnimation.h"
#include "room/CameraFOVController.h"
#include "room/HeroModelSelector.h"
#include "room/NameScript.h"
#include "room/OwnerOnly.h"

namespace arena {

namespace {

// How each hero looks: body proportions (width, height, depth) and colour. Mages (2, 3, 6, 7)
// also wear a pointed hat.
struct HeroLook {
  const char* name;
  Vector3 body;
  Color color;
};
// The position in this table is the hero index, so reordering rows changes which hero an index
// means. The array is sized by kHeroCount: raising that without adding a row leaves an entry with
// a null name.
constexpr HeroLook kHeroLooks[kHeroCount] = {
    {"Guard", {2.2f, 3.6f, 1.4f}, {0.55f, 0.57f, 0.62f}},
    {"Ranger", {1.6f, 3.8f, 1.0f}, {0.20f, 0.55f, 0.25f}},
    {"Pyromancer", {1.6f, 3.4f, 1.2f}, {0.85f, 0.30f, 0.10f}},
    {"Stormcaller", {1.4f, 3.6f, 1.0f}, {0.30f, 0.45f, 0.95f}},
    {"Brute", {2.8f, 3.2f, 1.8f}, {0.50f, 0.30f, 0.15f}},
    {"Duelist", {1.5f, 3.9f, 0.9f}, {0.80f, 0.75f, 0.20f}},
    {"Frostweaver", {1.6f, 3.5f, 1.1f}, {0.65f, 0.90f, 1.00f}},
    {"Shade", {1.3f, 3.7f, 0.9f}, {0.40f, 0.20f, 0.55f}},
};

// Timed actions on the skill buttons: button and state name, seconds.
struct SkillAction {
  const char* name;
  float seconds;
};
// One table feeds both the animator clips and the ButtonAnimation components, which keeps their
// names and durations equal.
constexpr SkillAction kSkills[] = {{"Skill1", 0.6f}, {"Skill2", 0.8f}, {"Ulti", 1.2f}};

// The states every hero model's animator knows; the match hangs its hit volumes and attack
// spawners on the attack and skill states' events.
void AddClips(Animator& animator, bool mage) {
  animator.SetClip("Idle", {1.0f, true, {}});
  animator.SetClip("Walk", {0.8f, true, {}});
  animator.SetClip("Jump", {AvatarController::kJumpAnimSeconds, false, {}});
  animator.SetClip("BasicAttack1", {0.75f, false, {}});
  animator.SetClip(mage ? "BasicAttack2Mage" : "BasicAttack2", {0.75f, false, {}});
  for (const SkillAction& s : kSkills) animator.SetClip(s.name, {s.seconds, false, {}});
}

// Builds only the visible shapes; the caller adds the animator to the returned model. The index
// must lie in 0..kHeroCount - 1, as it is not checked here.
GameObject& BuildHeroModel(Engine& engine, GameObject& character, int index) {
  const HeroLook& look = kHeroLooks[index];
  GameObject& model = engine.CreateObject(look.name, &character);
  GameObject& body = engine.CreateObject("Body", &model);
  // Raising the body by half its height puts the feet of a box centred on its origin at the
  // model's origin: the Guard, 3.6 high, is lifted by 1.8.
  body.transform().SetLocalPosition({0, look.body.y * 0.5f, 0});
  AddShape(body, BoxMesh(look.body), look.color);
  if (AnimSync::IsMage(index)) {
    GameObject& hat = engine.CreateObject("Hat", &model);
    // The hat sits at the full body height, on top of the box. Its width follows the body: 1.44
    // for the Pyromancer's 1.6.
    hat.transform().SetLocalPosition({0, look.body.y, 0});
    Color dark{look.color.r * 0.5f, look.color.g * 0.5f, look.color.b * 0.5f, 1};
    AddShape(hat, PyramidMesh(look.body.x * 0.9f, 1.4f), dark);
  }
  return model;
}

// Makes a one-element list holding a Binder under its base type Family, the form the sync
// components take. The property is named by a string the compiler cannot check, so renaming a
// property on the target means changing the call as well.
template <class Binder, class Family>
std::vector<std::shared_ptr<Family>> BindTo(Component& target, const char* property) {
  auto binder = std::make_shared<Binder>();
  binder->Target = &target;
  binder->PropertyName = property;
  return {binder};
}

}  // namespace

// The returned parts are plain pointers to the objects and components just built, so they are good
// only as long as the avatar itself exists.
AvatarParts BuildAvatarParts(Engine& engine) {
  AvatarParts parts;
  GameObject& root = engine.CreateObject(kAvatarTemplate);
  parts.root = &root;
  root.SetTag("Player");
  auto& view = root.AddComponent<net::RealtimeView>();

  // Heavy enough that the ceiling's 9000 N pull is firm rather than a slam, upright always;
  // no drag, since the controller sets the horizontal velocity itself every step.
  Rigidbody& body = root.AddComponent<Rigidbody>();
  body.mass = 100;
  body.drag = 0;
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
  auto& capsule = root.AddComponent<CapsuleCollider>();
  capsule.radius = 1;
  capsule.height = 4;
  capsule.center = {0, 2, 0};
  root.AddComponent<net::RealtimeTransform>();

  // The trigger shares the body capsule's centre but is 0.3 larger in radius and 0.6 taller, so it
  // encloses the solid capsule.
  GameObject& hitBox = engine.CreateObject("HitBox", &root);
  auto& hitTrigger = hitBox.AddComponent<CapsuleCollider>();
  hitTrigger.isTrigger = true;
  hitTrigger.radius = 1.3f;
  hitTrigger.height = 4.6f;
  hitTrigger.center = {0, 2, 0};

  GameObject& cameraTarget = engine.CreateObject("CameraTarget", &root);
  cameraTarget.transform().SetLocalPosition({0, 3, 0});
  parts.cameraTarget = &cameraTarget;
  // The shake animator sits on a child of the camera target, apart from the hero animators, and
  // all the skill buttons below share it.
  GameObject& shake = engine.CreateObject("CameraShake", &cameraTarget);
  auto& shakeAnimator = shake.AddComponent<Animator>();
  shakeAnimator.SetClip("GameUtility", {0.3f, false, {}});

  GameObject& character = engine.CreateObject("Character", &root);
  character.AddComponent<net::RealtimeTransform>();
  parts.character = &character;

  auto& selector = root.AddComponent<HeroModelSelector>();
  selector.networkView = view;
  auto& anim = root.AddComponent<AnimSync>();
  anim.networkView = view;
  parts.heroModelSelector = &selector;
  parts.animSync = &anim;
  // Model and animator are appended in the same pass, so index i means the same hero in the
  // selector, in AnimSync and in parts. Skipping a hero here would shift all those after it.
  for (int i = 0; i < kHeroCount; ++i) {
    GameObject& model = BuildHeroModel(engine, character, i);
    auto& animator = model.AddComponent<Animator>();
    AddClips(animator, AnimSync::IsMage(i));
    selector.heroModels.emplace_back(model);
    anim.animators.emplace_back(animator);
    parts.heroModels[static_cast<std::size_t>(i)] = &model;
    parts.animators[static_cast<std::size_t>(i)] = &animator;
  }

  GameObject& nameTag = engine.CreateObject("NameTag", &root);
  // The height clears the tallest hero: the Shade's 3.7 body plus its 1.4 hat reaches 5.1.
  nameTag.transform().SetLocalPosition({0, 5.2f, 0});
  nameTag.AddComponent<BillBoardCamera>();
  // The script sits on the root while the label it writes to sits on the tag, so the tag can turn
  // without affecting the script.
  auto& nameScript = root.AddComponent<NameScript>();
  nameScript.nametext = nameTag.AddComponent<TextLabel>();
  parts.nameTag = &nameTag;
  parts.nameScript = &nameScript;

  auto& controller = root.AddComponent<AvatarController>();
  controller.cameraTarget = cameraTarget;
  controller._character = character;
  controller.animSync = anim;
  controller.mobility = 1;
  controller.speedMult = 1;
  controller.LagMultiplier = 1;
  controller.speedBonus = 0;
  parts.controller = &controller;

  for (const SkillAction& s : kSkills) {
    // Each skill gets its own component on the root, three in all, so a lookup by type alone does
    // not tell them apart; actionName does.
    auto& button = root.AddComponent<ButtonAnimation>();
    button.actionName = s.name;
    button.dur = s.seconds;
    button.animSync = anim;
    button.shakeAnimator = shakeAnimator;
  }

  // Three values are bound, each through a sync component of its own: the animation state, the
  // hero index and the player name. Their targets must exist by now, since each binder takes the
  // address of its target.
  root.AddComponent<RealtimeStringSync>().PropertyBinders(
      BindTo<StringValuePropertyBinder, StringPropertyBinder>(anim, "Anim"));
  root.AddComponent<RealtimeIntSync>().IntPropertyBinders(
      BindTo<IntValuePropertyBinder, IntPropertyBinder>(selector, "HeroIndex"));
  root.AddComponent<RealtimeStringSync>().PropertyBinders(
      BindTo<StringValuePropertyBinder, StringPropertyBinder>(nameScript, "Name"));

  // The local player's view widens while walking; other players' copies leave the camera alone.
  GameObject& effects = engine.CreateObject("CameraEffects", &root);
  effects.AddComponent<OwnerOnly>();
  auto& fov = effects.AddComponent<CameraFOVController>();
  GameObject& walkEffect = engine.CreateObject("WalkEffect", &effects);
  walkEffect.transform().SetLocalPosition({0, 0.2f, 0});
  walkEffect.AddComponent<ParticleEffect>();
  // The walk effect starts switched off, and the field of view controller receives the reference
  // to it.
  walkEffect.SetActive(false);
  fov.walkEffect = walkEffect;
  return parts;
}

// Fits the builder to the form RegisterTemplate takes, a function from an engine to the root
// object. Callers that need the inner parts use BuildAvatarParts directly.
GameObject& BuildAvatar(Engine& engine) {
  return *BuildAvatarParts(engine).root;
}

// The template is registered under the same constant that names the root object, so the two cannot
// drift apart.
void RegisterAvatarTemplate(Engine& engine) {
  engine.RegisterTemplate(kAvatarTemplate, BuildAvatar);
}

}  // namespace arena
