#pragma once
// Test support for the match components: a compact avatar with the match's parts, the templates
// the match spawns, and the scene's GameController, over the loopback room of net/. Included by
// tests only.

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/Engine.h"
#include "engine/OutlineEffect.h"
#include "engine/TextLabel.h"
#include "match/DamageSource.h"
#include "match/FloatingNumber.h"
#include "match/GameManager.h"
#include "match/HeroStatsSync.h"
#include "match/MatchClock.h"
#include "match/NewBehaviourScript.h"
#include "match/ObjectiveProgress.h"
#include "match/PlayerHealth.h"
#include "match/SyncBinding.h"
#include "match/TeamDamageTag.h"
#include "match/TeamMember.h"
#include "net/client/RealtimeTransform.h"
#include "net/testing/RoomTestWorld.h"
#include "room/AvatarController.h"
#include "room/HeroModelSelector.h"
#include "room/LeaderboardShowcase.h"

namespace arena::match_testing {

inline constexpr const char* kAvatar = "TestAvatar";
inline constexpr const char* kBolt = "Bolt";

inline GameObject& Tagged(Engine& e, const std::string& name, const std::string& tag,
                          GameObject* parent = nullptr) {
  GameObject& o = e.CreateObject(name, parent);
  o.SetTag(tag);
  return o;
}

inline void RegisterTemplates(Engine& engine) {
  engine.RegisterTemplate(kAvatar, [](Engine& e) -> GameObject& {
    GameObject& root = Tagged(e, kAvatar, "Player");
    auto& view = root.AddComponent<net::RealtimeView>();
    auto& hero = root.AddComponent<HeroModelSelector>();
    auto& avatar = root.AddComponent<AvatarController>();
    auto& member = root.AddComponent<TeamMember>();
    auto& health = root.AddComponent<PlayerHealth>();
    auto& stats = root.AddComponent<HeroStatsSync>();
    GameObject& label = e.CreateObject("NameTag", &root);
    member.nameLabel = &label.AddComponent<TextLabel>();
    member.outlines = {&root.AddComponent<OutlineEffect>()};
    member.enemyMarker = &e.CreateObject("EnemyMarker", &root);
    GameObject& basic = e.CreateObject("BasicHit", &root);
    GameObject& skill = e.CreateObject("SkillHit", &root);
    member.teamTaggedParts = {&basic, &skill};
    health.member = &member;
    health.avatar = &avatar;
    health.heroModel = &hero;
    health.startHealthPerHero = {100, 120};
    health.hitAnimator = &e.CreateObject("HitFx", &root).AddComponent<Animator>();
    health.stunAnimator = &e.CreateObject("StunFx", &root).AddComponent<Animator>();
    GameObject& red = e.CreateObject("RedToken", &root);
    GameObject& blue = e.CreateObject("BlueToken", &root);
    red.SetActive(false);
    blue.SetActive(false);
    health.redDeathToken = &red;
    health.blueDeathToken = &blue;
    stats.view = &view;
    stats.basicVolumes = {&basic.AddComponent<DamageSource>()};
    stats.skillVolumes = {&skill.AddComponent<DamageSource>()};
    stats.playerHealth = &health;
    stats.avatar = &avatar;
    BindIntProperty(root, health, "Health");
    BindTextProperty(root, member, "TeamCode");
    BindTextProperty(root, stats, "StatsText");
    root.AddComponent<net::RealtimeTransform>();
    return root;
  });
  for (const char* number : {"GameCoin", "GameCoins", "urip"}) {
    engine.RegisterTemplate(number, [number](Engine& e) -> GameObject& {
      GameObject& o = e.CreateObject(number);
      o.AddComponent<net::RealtimeView>();
      auto& f = o.AddComponent<FloatingNumber>();
      f.label = &o.AddComponent<TextLabel>();
      BindTextProperty(o, f, "Text");
      o.AddComponent<net::RealtimeTransform>();
      return o;
    });
  }
  engine.RegisterTemplate("RedToken", [](Engine& e) -> GameObject& {
    GameObject& o = Tagged(e, "RedToken", MatchClock::kBluePointTag);
    o.AddComponent<net::RealtimeView>();
    return o;
  });
  engine.RegisterTemplate("BlueToken", [](Engine& e) -> GameObject& {
    GameObject& o = Tagged(e, "BlueToken", MatchClock::kRedPointTag);
    o.AddComponent<net::RealtimeView>();
    return o;
  });
  engine.RegisterTemplate(kBolt, [](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject(kBolt);
    o.AddComponent<net::RealtimeView>();
    auto& tag = o.AddComponent<TeamDamageTag>();
    tag.damageSource = &o.AddComponent<DamageSource>();
    o.AddComponent<NewBehaviourScript>().stunSeconds = 1.5f;
    o.AddComponent<BoxCollider>().isTrigger = true;
    BindTextProperty(o, tag, "TeamCode");
    BindIntProperty(o, tag, "DamageValue");
    return o;
  });
}

// The scene's GameController with hero tables, its overlay and base-zone objects, the objective
// and the clock with a room board.
inline void AddSceneObjects(Engine& e) {
  GameObject& gc = e.CreateObject("GameController");
  auto& gm = gc.AddComponent<GameManager>();
  gm.basicDamagePerHero = {25, 30};
  gm.skillDamagePerHero = {40, 45};
  gm.maxHealthPerHero = {100, 120};
  gm.respawnOverlay = &e.CreateObject("RespawnOverlay");
  gm.respawnOverlay->SetActive(false);
  gm.baseZoneObjectA = &e.CreateObject("BaseA");
  gm.baseZoneObjectB = &e.CreateObject("BaseB");
  gm.baseZoneObjectA->SetActive(false);
  gm.baseZoneObjectB->SetActive(false);
  GameObject& objective = e.CreateObject("Objective");
  gm.objective = &objective.AddComponent<ObjectiveProgress>();
  GameObject& clock = e.CreateObject("Clock");
  auto& mc = clock.AddComponent<MatchClock>();
  mc.roomBoard = &clock.AddComponent<LeaderboardShowcase>();
  mc.resultText = &e.CreateObject("ResultText", &clock).AddComponent<TextLabel>();
  mc.clockLabel = &e.CreateObject("ClockLabel", &clock).AddComponent<TextLabel>();
}

// Players of one loopback room, each with the match's scene objects and templates.
class MatchWorld {
 public:
  MatchWorld() {
    world.contentExtras = RegisterTemplates;
    world.sceneExtras = AddSceneObjects;
  }

  net::testing::Player& Join() { return world.Join(); }

  // Spawns the player's avatar, owned by it, and waits until every joined player has its copy.
  GameObject& SpawnAvatar(net::testing::Player& p, const std::string& team = "") {
    net::InstantiateOptions o;
    o.ownedByClient = true;
    o.preventOwnershipTakeover = true;
    GameObject* avatar = p.client->Instantiate(kAvatar, o);
    if (!team.empty()) avatar->GetComponent<TeamMember>()->teamCode = team;
    world.Pump(0.2);
    return *avatar;
  }

  static GameManager& Manager(net::testing::Player& p) { return *GameManager::Find(*p.engine); }
  static MatchClock& Clock(net::testing::Player& p) {
    return *p.engine->FindComponent<MatchClock>();
  }

  net::testing::RoomTestWorld world;
};

}  // namespace arena::match_testing
