/*
 * Builds avatars in code and lets the room spawn them by template name. AvatarRoom's constructor
 * sets the two hooks that supply the template and the floor, so it has to run before a player
 * joins. JoinWithAvatar then joins a player and instantiates the template, which leads to
 * BuildTestAvatar, where Bind ties the sync components to the properties they carry.
 */
#pragma once
// Test support for the room components: a small avatar ("TestAvatar") with what the components
// need, a floor, and players of one loopback room (net/RoomTestWorld.h). Included by tests only.

#include <memory>
#include <string>

#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/CapsuleCollider.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Rigidbody.h"
#include "engine/TextLabel.h"
#include "net/testing/RoomTestWorld.h"
#include "property_sync/IntValuePropertyBinder.h"
#include "property_sync/RealtimeIntSync.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/StringValuePropertyBinder.h"
#include "room/AnimSync.h"
#include "room/AvatarController.h"
#include "room/HeroModelSelector.h"
#include "room/NameScript.h"

namespace arena::room_testing {

using net::testing::CopyOf;
using net::testing::IdOf;
using net::testing::Player;
using net::testing::RoomTestWorld;

// The result converts to the base binder pointers that the sync components take. The property is
// chosen by text, so the compiler does not catch a misspelt name.
template <class Binder>
std::shared_ptr<Binder> Bind(Component& target, const char* property) {
  auto binder = std::make_shared<Binder>();
  binder->Target = &target;
  binder->PropertyName = property;
  return binder;
}

inline GameObject& BuildTestAvatar(Engine& e) {
  GameObject& root = e.CreateObject("TestAvatar");
  root.SetTag("Player");
  root.AddComponent<net::RealtimeView>();
  Rigidbody& body = root.AddComponent<Rigidbody>();
  body.mass = 100;
  // With all three axes frozen, collisions cannot tip the avatar over.
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
  CapsuleCollider& capsule = root.AddComponent<CapsuleCollider>();
  capsule.center = {0, 1, 0};
  root.AddComponent<net::RealtimeTransform>();
  GameObject& target = e.CreateObject("CameraTarget", &root);
  GameObject& character = e.CreateObject("Character", &root);
  character.AddComponent<net::RealtimeTransform>();
  auto& selector = root.AddComponent<HeroModelSelector>();
  auto& anim = root.AddComponent<AnimSync>();
  // Both lists are filled in the same pass, so one index means the same model in each:
  // heroModels[3] and animators[3] both belong to "Hero3". Keep them in step when adding models.
  for (int i = 0; i < 8; ++i) {
    GameObject& model = e.CreateObject("Hero" + std::to_string(i), &character);
    selector.heroModels.emplace_back(model);
    anim.animators.emplace_back(model.AddComponent<Animator>());
  }
  selector.networkView = root.GetComponent<net::RealtimeView>();
  anim.networkView = selector.networkView;
  auto& name = root.AddComponent<NameScript>();
  name.nametext = e.CreateObject("NameTag", &root).AddComponent<TextLabel>();
  auto& controller = root.AddComponent<AvatarController>();
  controller.cameraTarget = target;
  controller._character = character;
  controller.animSync = anim;
  // The root carries two string syncs, this one for "Anim" and a later one for "Name", with the
  // int sync between them. Every avatar made by this builder has them in that same order.
  root.AddComponent<RealtimeStringSync>().PropertyBinders(
      std::vector<std::shared_ptr<StringPropertyBinder>>{
          Bind<StringValuePropertyBinder>(anim, "Anim")});
  root.AddComponent<RealtimeIntSync>().IntPropertyBinders(
      std::vector<std::shared_ptr<IntPropertyBinder>>{
          Bind<IntValuePropertyBinder>(selector, "HeroIndex")});
  root.AddComponent<RealtimeStringSync>().PropertyBinders(
      std::vector<std::shared_ptr<StringPropertyBinder>>{
          Bind<StringValuePropertyBinder>(name, "Name")});
  return root;
}

// A loopback room whose players' scenes have a floor (top at y = 0) and know "TestAvatar".
struct AvatarRoom {
  RoomTestWorld world;

  AvatarRoom() {
    world.contentExtras = [](Engine& e) { e.RegisterTemplate("TestAvatar", BuildTestAvatar); };
    world.sceneExtras = [](Engine& e) {
      GameObject& floor = e.CreateObject("Floor");
      floor.transform().SetPosition({0, -1, 0});
      // Centred at y = -1 and 2 high, the box reaches from -2 up to 0; it spans -200 to 200 in x
      // and z.
      floor.AddComponent<BoxCollider>().size = {400, 2, 400};
    };
  }

  // A player in room "40" whose own avatar has been spawned and has had its first frame.
  GameObject& JoinWithAvatar(Player*& player) {
    player = &world.Join();
    // The avatar belongs to the joining client, and others may not take it over.
    GameObject* avatar = player->client->Instantiate(
        "TestAvatar", {.ownedByClient = true, .preventOwnershipTakeover = true});
    world.Step();
    return *avatar;
  }
};

}  // namespace arena::room_testing
