/*
 * Assembles the match on top of the room layer: it adds team, health, damage and stats components
 * to that layer's avatar, and extends its scene with the objective, clock, lobby and team display.
 * Parts refer to each other by pointer, so an object is created before the component that names it
 * is filled in; this puts the objective and the clock before the lobby that starts them. Much is
 * built hidden and shown by those components later. Bindings by property name carry changing
 * values over the network, and the avatar template and the scene share one copy of the options.
 */
#include "content/MatchContent.h"

#include <memory>
#include <string>
#include <vector>

#include "content/AvatarTemplate.h"
#include "content/ServicesContent.h"
#include "content/Shapes.h"
#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/OutlineEffect.h"
#include "engine/ParticleEffect.h"
#include "engine/RectTransform.h"
#include "engine/SphereCollider.h"
#include "engine/TextLabel.h"
#include "frontend/sc.h"
#include "match/BaseZoneWatcher.h"
#include "match/DamageSource.h"
#include "match/EnemyMarkerToggle.h"
#include "match/FloatingNumber.h"
#include "match/GameManager.h"
#include "match/HeroStatsSync.h"
#include "match/HitRelay.h"
#include "match/LocalAvatarTrigger.h"
#include "match/MatchClock.h"
#include "match/MinorHitZone.h"
#include "match/NewBehaviourScript.h"
#include "match/ObjectiveProgress.h"
#include "match/PhaseGate.h"
#include "match/PlayerCount.h"
#include "match/PlayerHealth.h"
#include "match/ProgressBooster.h"
#include "match/ResultLabel.h"
#include "match/SyncBinding.h"
#include "match/TeamDamageTag.h"
#include "match/TeamMember.h"
#include "match/TeamRoster.h"
#include "match/TeamSelectIntro.h"
#include "match/TeamSpawner.h"
#include "net/client/RealtimeTransform.h"
#include "net/client/RealtimeView.h"
#include "room/AnimSync.h"
#include "room/AvatarController.h"
#include "room/DestroyInSecond.h"
#include "room/GoForward.h"
#include "room/HeroModelSelector.h"
#include "room/LeaderboardShowcase.h"
#include "room/NameScript.h"

namespace arena {

namespace {

// The lobby's networked countdown is a scene view that appears on joining; it needs a fixed id.
constexpr std::uint32_t kLobbyViewId = 3701;

GameObject& Child(Engine& e, const std::string& name, GameObject* parent, const Vector3& at = {}) {
  GameObject& o = e.CreateObject(name, parent);
  o.transform().SetLocalPosition(at);
  return o;
}

// The object is switched off before the caller adds anything to it, so its components start on an
// inactive object. The match clock relies on this to stand still until the lobby shows it.
GameObject& Hidden(Engine& e, const std::string& name, GameObject* parent, const Vector3& at = {}) {
  GameObject& o = Child(e, name, parent, at);
  o.SetActive(false);
  return o;
}

TextLabel& Label(Engine& e, const std::string& name, GameObject& parent, const std::string& text) {
  auto& label = Child(e, name, &parent).AddComponent<TextLabel>();
  label.text = text;
  return label;
}

// A place on the 1280 x 720 screen canvas (centre origin, y up) within the parent's rectangle.
GameObject& Place(GameObject& o, float x, float y, float w, float h) {
  auto* rect = o.GetComponent<RectTransform>();
  if (rect == nullptr) rect = &o.AddComponent<RectTransform>();
  rect->anchoredPosition = {x, y, 0};
  rect->sizeDelta = {w, h, 0};
  return o;
}

TextLabel& Place(TextLabel& label, float x, float y, float w, float h) {
  Place(label.gameObject(), x, y, w, h);
  return label;
}

// A trigger box at a world position.
GameObject& Volume(Engine& e, const std::string& name, GameObject* parent, const Vector3& at,
                   const Vector3& size, const Color& color) {
  // What is seen is a slab 0.1 thick, while the trigger has the full height: a size of {10, 4, 10}
  // reacts up to 2 above and below its centre but looks like a flat plate.
  GameObject& o = Child(e, name, parent, at);
  auto& box = o.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = size;
  AddShape(o, BoxMesh({size.x, 0.1f, size.z}), color);
  return o;
}

Animator& OneShotAnimator(GameObject& o, const char* state, float length) {
  auto& animator = o.AddComponent<Animator>();
  animator.SetClip(state, {length, false, {}});
  return animator;
}

// Hangs the match's hit volumes and the attack launcher on a hero's attack and skill states.
void AddAttackEvents(Animator& animator, GameObject& basic, GameObject& skill,
                     GameObject& launcher) {
  // FindClip gives a read-only clip, so a copy is extended and set back under the same name.
  // Events the clip already has are kept, which also means that a second call on the same animator
  // would add these twice. An animator without the state is passed over.
  auto withEvents = [&](const char* state, std::vector<AnimationEvent> events) {
    const AnimationClip* clip = animator.FindClip(state);
    if (clip == nullptr) return;
    AnimationClip c = *clip;
    for (AnimationEvent& ev : events) c.events.push_back(std::move(ev));
    animator.SetClip(state, std::move(c));
  };
  using Ev = AnimationEvent;
  for (const char* basicState : {"BasicAttack1", "BasicAttack2", "BasicAttack2Mage"}) {
    // Each opening has its closing event, or the volume would go on hitting after the swing. Here
    // it is open from 0.25 s to 0.5 s.
    withEvents(basicState, {Ev::SetActive(0.25f, basic, true), Ev::SetActive(0.5f, basic, false)});
  }
  withEvents("Skill1", {Ev::SetActive(0.2f, skill, true), Ev::SetActive(0.5f, skill, false)});
  withEvents("Skill2", {Ev::SetActive(0.2f, launcher, true), Ev::SetActive(0.4f, launcher, false)});
  // Ulti opens both: the volume for 0.5 s and, inside that time, the launcher for 0.2 s.
  withEvents("Ulti", {Ev::SetActive(0.3f, skill, true), Ev::SetActive(0.3f, launcher, true),
                      Ev::SetActive(0.5f, launcher, false), Ev::SetActive(0.8f, skill, false)});
}

// The offset goes into the collider's centre, so the object itself stays at the parent's origin
// and turns with it.
GameObject& HitVolume(Engine& e, const char* name, GameObject& parent, const Vector3& center,
                      const Vector3& size) {
  GameObject& o = Hidden(e, name, &parent);
  auto& box = o.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.center = center;
  box.size = size;
  return o;
}

// A networked floating number that lives a second.
GameObject& BuildFloatingNumber(Engine& e, const char* name) {
  GameObject& o = e.CreateObject(name);
  o.AddComponent<net::RealtimeView>();
  o.AddComponent<net::RealtimeTransform>();
  auto& number = o.AddComponent<FloatingNumber>();
  number.label = o.AddComponent<TextLabel>();
  number.label->color = Color(1, 0.9f, 0.2f, 1);
  BindTextProperty(o, number, "Text");
  auto& life = o.AddComponent<DestroyInSecond>();
  life.Times = 1;
  life.networked = true;
  return o;
}

GameObject& BuildDeathToken(Engine& e, const char* name, const char* tag, const Color& color) {
  GameObject& o = e.CreateObject(name);
  o.SetTag(tag);
  o.AddComponent<net::RealtimeView>();
  AddShape(o, PyramidMesh(1, 1), color);
  return o;
}

}  // namespace

// Fills in the hero table and the services; other fields, such as the lobby countdown, keep the
// defaults of MatchContentOptions.
MatchContentOptions DefaultMatchContent() {
  MatchContentOptions options;
  options.heroes = LoadMatchHeroTable(MatchHeroTablePath(), kHeroCount);
  options.services = ServicesContentSettings::Load().services;
  return options;
}

// Expects an avatar fresh from BuildAvatarParts, with root, name script, character, controller and
// model selector in place. It is to run once per avatar, as it adds components without looking for
// existing ones. The hit box and single animators may be missing. Property bindings come last,
// when the components they read are filled in.
void AddMatchAvatarParts(Engine& e, AvatarParts& a, const MatchContentOptions& options) {
  GameObject& root = *a.root;
  auto* view = root.GetComponent<net::RealtimeView>();

  auto& member = root.AddComponent<TeamMember>();
  member.nameLabel = a.nameScript->nametext;
  member.outlines = {&a.character->AddComponent<OutlineEffect>()};
  member.blueOutlineColor = Color(0, 0.55f, 1, 1);
  GameObject& marker = Hidden(e, "EnemyMarker", &root, {0, 6.2f, 0});
  AddShape(marker, PyramidMesh(0.8f, -0.8f), Color(1, 0.2f, 0.2f));
  member.enemyMarker = &marker;

  // Both volumes begin 1.4 ahead of the character and span heights 0.5 to 3.5. The basic hit
  // reaches to 4.0 (2.7 + 1.3) and is 3 wide; the skill hit reaches to 5.8 (3.6 + 2.2) and is 5
  // wide.
  GameObject& basic = HitVolume(e, "BasicHit", *a.character, {0, 2, 2.7f}, {3, 3, 2.6f});
  GameObject& skill = HitVolume(e, "SkillHit", *a.character, {0, 2, 3.6f}, {5, 3, 4.4f});
  GameObject& launcher = Hidden(e, "SkillLauncher", a.character, {0, 2, 2.5f});
  GameObject* hitBox = root.FindChild("HitBox");
  member.teamTaggedParts = {&basic, &skill};
  if (hitBox != nullptr) member.teamTaggedParts.emplace_back(hitBox);

  auto& health = root.AddComponent<PlayerHealth>();
  health.member = &member;
  health.avatar = a.controller;
  health.heroModel = a.heroModelSelector;
  health.startHealthPerHero = options.heroes.StartHealth();
  // An empty hero table falls back to 100. The maximum is set first because the starting health is
  // copied from it, so the avatar begins full.
  health.maxHealth = options.heroes.heroes.empty() ? 100 : options.heroes.heroes[0].maxHealth;
  health.health.Set(health.maxHealth);
  GameObject& bar = Child(e, "HealthBar", &root, {0, 5.8f, 0});
  health.healthBar = &bar.AddComponent<Image>();
  health.healthBar->color = Color(0.2f, 0.9f, 0.2f, 1);
  health.healthLabel = &Label(e, "HealthLabel", bar, "");
  // Above the bar, clear of the name tag below it.
  health.healthLabel->transform().SetLocalPosition({0, 0.8f, 0});
  health.hitAnimator = &OneShotAnimator(Child(e, "HitFlash", &root), "GameUtility", 0.3f);
  health.stunAnimator = &OneShotAnimator(Child(e, "StunStars", &root), "RevOKE", 1.0f);
  // Plain hidden children of the avatar: they share the names of the networked death tokens but
  // have neither their tag nor their view.
  health.redDeathToken = &Hidden(e, kRedDeathToken, &root);
  health.blueDeathToken = &Hidden(e, kBlueDeathToken, &root);
  if (hitBox != nullptr) hitBox->AddComponent<HitRelay>().target = &health;

  auto& stats = root.AddComponent<HeroStatsSync>();
  stats.view = view;
  stats.basicVolumes = {&basic.AddComponent<DamageSource>()};
  stats.skillVolumes = {&skill.AddComponent<DamageSource>()};
  // Ties a hit back to the attacker's avatar. Index 0 exists because both lists were just given
  // one entry each.
  stats.basicVolumes[0]->linkedObject = &root;
  stats.skillVolumes[0]->linkedObject = &root;
  stats.playerHealth = &health;
  stats.avatar = a.controller;
  stats.statsWarnings = {&Hidden(e, "StatsWarning", &root, {0, 7, 0})};

  // The spawner sits on the launcher that the skill animations switch on and off, so bolts start
  // 2.5 ahead of the character and 2 up. The template it names has to be registered before the
  // first launch.
  auto& spawner = launcher.AddComponent<TeamSpawner>();
  spawner.spawnPoint = &launcher;
  spawner.templateName = kSkillBolt;
  spawner.ownerView = view;
  spawner.stampTeam = true;

  root.AddComponent<BaseZoneWatcher>().view = view;

  // The animators all get the same volumes, so attacks work alike whichever of them is playing.
  for (Animator* animator : a.animators) {
    if (animator != nullptr) AddAttackEvents(*animator, basic, skill, launcher);
  }

  // These three values are what other players learn here about an avatar's match state. The names
  // are matched as strings, so a property renamed in its class must be renamed here too.
  BindIntProperty(root, health, "Health");
  BindTextProperty(root, member, "TeamCode");
  BindTextProperty(root, stats, "StatsText");
}

void RegisterMatchTemplates(Engine& engine) {
  engine.RegisterTemplate(
      "GameCoin", [](Engine& e) -> GameObject& { return BuildFloatingNumber(e, "GameCoin"); });
  engine.RegisterTemplate(
      "GameCoins", [](Engine& e) -> GameObject& { return BuildFloatingNumber(e, "GameCoins"); });
  engine.RegisterTemplate("urip", [](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject("urip");
    o.AddComponent<net::RealtimeView>();
    auto& fx = o.AddComponent<ParticleEffect>();
    fx.looping = false;
    fx.duration = 1;
    // The effect runs 1 s and the object lives 1.5 s, so the effect is not cut short.
    auto& life = o.AddComponent<DestroyInSecond>();
    life.Times = 1.5f;
    life.networked = true;
    return o;
  });
  engine.RegisterTemplate(kRedDeathToken, [](Engine& e) -> GameObject& {
    // A red avatar's death is a point for blue, hence the crossed tags here and in the token
    // below.
    return BuildDeathToken(e, kRedDeathToken, MatchClock::kBluePointTag, Color(0.8f, 0.1f, 0.1f));
  });
  engine.RegisterTemplate(kBlueDeathToken, [](Engine& e) -> GameObject& {
    return BuildDeathToken(e, kBlueDeathToken, MatchClock::kRedPointTag, Color(0.1f, 0.3f, 0.9f));
  });
  engine.RegisterTemplate(kSkillBolt, [](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject(kSkillBolt);
    o.AddComponent<net::RealtimeView>();
    o.AddComponent<net::RealtimeTransform>();
    auto& tag = o.AddComponent<TeamDamageTag>();
    tag.damageSource = &o.AddComponent<DamageSource>();
    // The bolt links to itself, not to the avatar that threw it, so a hit leads back to the bolt
    // and its team tag.
    tag.damageSource->linkedObject = &o;
    o.AddComponent<NewBehaviourScript>().stunSeconds = 1;
    auto& sphere = o.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    // Wider than the visible cube, which reaches 0.75 from its centre to each face.
    sphere.radius = 2;
    AddShape(o, BoxMesh({1.5f, 1.5f, 1.5f}), Color(1, 0.6f, 0.1f));
    // At 30 a second for 1.2 s the bolt flies about 36 before it is removed.
    o.AddComponent<GoForward>().speed = 30;
    auto& life = o.AddComponent<DestroyInSecond>();
    life.Times = 1.2f;
    life.networked = true;
    BindTextProperty(o, tag, "TeamCode");
    BindIntProperty(o, tag, "DamageValue");
    return o;
  });
}

// The canvas, the arena and the lobby object must exist; the two team zones may be null. The
// returned pointers belong to the scene and hold while it is loaded. The order of the blocks
// matters: the clock is given the board, and the lobby is given the objective, the clock and the
// board.
MatchSceneObjects AddMatchSceneObjects(Engine& e, SampleSceneObjects& s,
                                       const MatchContentOptions& options) {
  MatchSceneObjects out;
  GameObject& canvas = *s.canvas;
  GameObject& arena = *s.arena;

  // The room board this match reports to; it lists no rows here.
  GameObject& boardObject = Child(e, "RoomBoard", nullptr);
  auto& board = boardObject.AddComponent<LeaderboardShowcase>();
  board.leaderboardBaseUrl = options.services.leaderboardBaseUrl;
  board.roomBoardLeaderboard = options.services.roomBoardPublicKey;

  // The objective: progress HUD, two boosters, a phase gate per phase in mid-arena.
  // The HUD: clock and scores top centre, ping and room top right, the lobby on the left, the
  // result in the middle; the objective and the mission below the avatar, clear of the result.
  GameObject& hud = Place(Hidden(e, "ObjectiveHud", &canvas), 0, -215, 420, 90);
  GameObject& objectiveObject = Child(e, "Objective", &arena);
  auto& objective = objectiveObject.AddComponent<ObjectiveProgress>();
  out.objective = &objective;
  objective.locked = true;
  objective.phase = 0;
  objective.progressLabel = &Place(Label(e, "ProgressLabel", hud, "0/100"), 0, 30, 200, 30);
  objective.progressingObject =
      &Place(Label(e, "Progressing", hud, "Push the objective"), 0, 0, 400, 26).gameObject();
  objective.hiddenAtFinalPhase =
      &Place(Label(e, "ObjectiveGoal", hud, "Open the gates"), 0, -28, 400, 26).gameObject();
  GameObject& gc = e.CreateObject("GameController");
  out.gameController = &gc;
  auto& gm = gc.AddComponent<GameManager>();
  out.gameManager = &gm;
  gm.basicDamagePerHero = options.heroes.BasicDamage();
  gm.skillDamagePerHero = options.heroes.SkillDamage();
  gm.maxHealthPerHero = options.heroes.MaxHealth();
  gm.speedBonus.Set(options.heroes.speedBonus);
  gm.objective = &objective;

  const struct {
    const char* name;
    Vector3 at;
    Color color;
  } boosters[] = {{"BoosterRed", {0, 0.5f, -45}, {1, 0.5f, 0.5f}},
                  {"BoosterBlue", {0, 0.5f, 45}, {0.5f, 0.6f, 1}}};
  for (std::size_t i = 0; i < 2; ++i) {
    GameObject& zone =
        Volume(e, boosters[i].name, &arena, boosters[i].at, {10, 4, 10}, boosters[i].color);
    // Closed until the objective opens it through the pointer stored below.
    zone.SetActive(false);
    auto& booster = zone.AddComponent<ProgressBooster>();
    booster.objective = &objective;
    auto& trigger = zone.AddComponent<LocalAvatarTrigger>();
    // An avatar that stays inside boosts again every half second.
    trigger.repeatSeconds = 0.5f;
    trigger.action = [ref = Ref<ProgressBooster>(booster)] {
      if (ref) ref->Boost();
    };
    (i == 0 ? objective.openObjectA : objective.openObjectB) = &zone;
  }
  // Gate gains per phase: basic, skill, maximum health, speed bonus.
  const int gains[3][4] = {{4, 6, 20, 2}, {5, 8, 30, 3}, {6, 10, 40, 4}};
  // The gains table is indexed by phase, so it needs at least kFinalPhase rows. Three gates passed
  // once each add up to 15 basic damage, 24 skill damage, 90 maximum health and 9 speed bonus.
  for (int phase = 0; phase < ObjectiveProgress::kFinalPhase; ++phase) {
    GameObject& gate = Volume(e, "PhaseGate" + std::to_string(phase + 1), &arena, {0, 0.5f, 0},
                              {8, 4, 8}, Color(0.9f, 0.8f, 0.2f));
    // The gates stand on the same spot, so all are built closed and the objective opens the one
    // whose turn it is.
    gate.SetActive(false);
    OneShotAnimator(gate, "animo", 0.5f);
    auto& pg = gate.AddComponent<PhaseGate>();
    pg.basicDamageGain = gains[phase][0];
    pg.skillDamageGain = gains[phase][1];
    pg.maxHealthGain = gains[phase][2];
    pg.speedBonusGain = gains[phase][3];
    pg.objective = &objective;
    pg.gateObject = &gate;
    pg.gameManager = &gm;
    // The scene's event for a gate: the local avatar walks into the ready gate.
    gate.AddComponent<LocalAvatarTrigger>().action = [ref = Ref<PhaseGate>(pg)] {
      if (ref) ref->Advance();
    };
    // Both lists are filled in step: index 0 belongs to PhaseGate1 and GateReady1.
    objective.readyObjects.emplace_back(&gate);
    objective.readyExtras.emplace_back(&Hidden(e, "GateReady" + std::to_string(phase + 1), &hud));
  }

  gm.respawnOverlay = &Place(Hidden(e, "RespawnOverlay", &canvas), 0, 0, 400, 56);
  Label(e, "RespawnText", *gm.respawnOverlay, "Respawning...");
  gm.baseZoneObjectA = &Place(Hidden(e, "BaseZoneHint", &canvas), -440, -60, 300, 30);
  Label(e, "BaseZoneText", *gm.baseZoneObjectA, "In your base");
  gm.baseZoneObjectB = &Hidden(e, "BaseZoneGlow", &arena);

  // The two base zones' revive volumes, and the hazards of the side lanes.
  Volume(e, "ReviveRed", &arena, {0, 1, -80}, {24, 6, 18}, Color(0.3f, 0.9f, 0.3f))
      .SetTag("Revive");
  // The tag tells the two bases apart, so the spellings have to stay as they are. Blue's volume is
  // the deeper one: z 65 to 89, against -89 to -71 for red.
  Volume(e, "ReviveBlue", &arena, {0, 1, 77}, {24, 6, 24}, Color(0.3f, 0.9f, 0.3f)).SetTag("pler");
  Volume(e, "Lava", &arena, {70, 1, 0}, {20, 4, 20}, Color(1, 0.3f, 0)).SetTag("GameCoin");
  for (float z : {-20.0f, 20.0f}) {
    Volume(e, "Thorns", &arena, {-60, 1, z}, {8, 4, 8}, Color(0.3f, 0.5f, 0.1f))
        .AddComponent<MinorHitZone>();
  }

  // The match clock starts when the lobby shows it, at the match start.
  GameObject& clockObject = Place(Hidden(e, "MatchClock", &canvas), 0, 322, 420, 64);
  auto& clock = clockObject.AddComponent<MatchClock>();
  out.clock = &clock;
  clock.roomBoard = &board;
  clock.timeLeft = 300;
  clock.clockLabel = &Place(Label(e, "ClockLabel", clockObject, "05:01"), 0, 0, 140, 52);
  // One label plays both parts, so a change of look at low time affects the clock digits
  // themselves.
  clock.lowTimeLabel = clock.clockLabel;
  clock.redScoreLabel = &Place(Label(e, "RedScore", clockObject, "0"), -130, 0, 80, 52);
  clock.redScoreLabel->color = Color(1, 0.35f, 0.35f, 1);
  clock.blueScoreLabel = &Place(Label(e, "BlueScore", clockObject, "0"), 130, 0, 80, 52);
  clock.blueScoreLabel->color = Color(0.45f, 0.65f, 1, 1);
  // The copies hang on the canvas, not on the clock object, so they can be seen before the clock
  // is.
  clock.redScoreCopyLabel = &Place(Label(e, "RedScoreCopy", canvas, "0"), -560, 200, 80, 36);
  clock.redScoreCopyLabel->color = clock.redScoreLabel->color;
  clock.blueScoreCopyLabel = &Place(Label(e, "BlueScoreCopy", canvas, "0"), -480, 200, 80, 36);
  clock.blueScoreCopyLabel->color = clock.blueScoreLabel->color;
  clock.redScoreAnimator = &OneShotAnimator(clock.redScoreLabel->gameObject(), "Pentol", 0.4f);
  clock.blueScoreAnimator = &OneShotAnimator(clock.blueScoreLabel->gameObject(), "Pentol", 0.4f);
  clock.lowTimeWarning = &Place(Hidden(e, "LowTime", &canvas), 270, 322, 120, 32);
  Label(e, "LowTimeText", *clock.lowTimeWarning, "Hurry!");
  GameObject& resultPanel = Place(Hidden(e, "ResultPanel", &canvas), 0, 0, 560, 260);
  // Opaque: the result reads over the arena, and presses stop at it.
  resultPanel.AddComponent<Image>().color = Color(0.08f, 0.09f, 0.13f, 0.92f);
  clock.resultPanel = &resultPanel;
  clock.resultText = &Place(Label(e, "ResultText", resultPanel, ""), 0, 50, 520, 72);
  // The way out of a finished match: the panel only shows once the match has ended (a win, a
  // loss or the clock running out).
  GameObject& leave = Place(Child(e, "MainMenuButton", &resultPanel), 0, -70, 260, 50);
  leave.AddComponent<TextLabel>().text = "MAIN MENU";
  auto& toMenu = leave.AddComponent<sc>();
  leave.AddComponent<Button>().onClick.AddListener([ref = Ref<sc>(toMenu)] {
    if (ref) ref->ChangeScene("MainMenu");
  });
  // Found by name inside the hidden panel; it cannot be missing, as the label was made just above.
  auto& words = resultPanel.FindChild("ResultText")->AddComponent<ResultLabel>();
  words.label = clock.resultText;
  clock.victoryColor = Color(1, 0.85f, 0.1f, 1);
  clock.defeatColor = Color(0.65f, 0.65f, 0.7f, 1);
  clock.victoryPanel = &Hidden(e, "VictoryPanel", &canvas);
  clock.defeatPanel = &Hidden(e, "DefeatPanel", &canvas);
  // Looked up once, now: a canvas with no Controls child at this moment leaves the list empty, and
  // nothing is taken away at the result.
  if (GameObject* controls = canvas.FindChild("Controls")) clock.resultRemovals = {controls};

  // The lobby on "PlayerCount", shown on joining.
  GameObject& lobbyObject = *s.playerCount;
  lobbyObject.AddComponent<net::RealtimeView>().sceneViewId = kLobbyViewId;
  auto& lobby = lobbyObject.AddComponent<PlayerCount>();
  out.lobby = &lobby;
  lobby.countdown = options.lobbyCountdown;
  // The lobby panel on the left: countdown, the team picked, the score to reach, each team's
  // players; the team counts sit under the client's Red and Blue buttons.
  GameObject& lobbyHud = Place(Child(e, "LobbyHud", &lobbyObject), -440, 40, 360, 260);
  lobby.countdownLabel = &Place(Label(e, "CountdownLabel", lobbyHud, ""), 0, 100, 360, 40);
  // Positions count from the panel, which stands at (-440, 40): an x of 440 brings the mirror back
  // to the middle, 280 up. In the same way 515 and 365 put the team counts 75 to the right and
  // left of the middle.
  lobby.countdownLabelMirror = &Place(Label(e, "CountdownMirror", lobbyHud, ""), 440, 240, 360, 36);
  lobby.blueCountLabel = &Place(Label(e, "BlueCount", lobbyHud, "0/3"), 515, 85, 80, 30);
  lobby.redCountLabel = &Place(Label(e, "RedCount", lobbyHud, "0/3"), 365, 85, 80, 30);
  lobby.bluePlayersLabel =
      &Place(Label(e, "BluePlayers", lobbyHud, "0/3 Players"), 0, -60, 360, 30);
  lobby.redPlayersLabel = &Place(Label(e, "RedPlayers", lobbyHud, "0/3 Players"), 0, -25, 360, 30);
  lobby.selectedTeamLabel =
      &Place(Label(e, "SelectedTeam", lobbyHud, "Pick a team"), 0, 55, 360, 30);
  lobby.scoreLimitLabel =
      &Place(Label(e, "ScoreLimit", lobbyHud, "Score f to win"), 0, 20, 360, 30);
  lobby.teamChosenObject = &Hidden(e, "TeamChosen", &lobbyHud);
  lobby.redFullMarker = &Hidden(e, "RedFull", &lobbyHud);
  lobby.blueFullMarker = &Hidden(e, "BlueFull", &lobbyHud);
  lobby.missionObject = &Place(Hidden(e, "Mission", &canvas), 0, -150, 500, 36);
  Label(e, "MissionText", *lobby.missionObject, "Defeat the other team!");
  if (GameObject* uiCount = canvas.FindChild("UICount")) lobby.uicount = uiCount;
  // The team zones cover each half so a placed avatar lands in one; they go at the start, or
  // every chase into the other half would change the chaser's team.
  GameObject& zones = Child(e, "TeamZones", &arena);
  // One parent for both zones lets the lobby hide them through a single field; a zone the scene
  // lacks is skipped.
  for (GameObject* zone : {s.redZone, s.blueZone}) {
    if (zone != nullptr) zone->SetParent(&zones);
  }
  lobby.hiddenOnStart = &zones;
  lobby.teamSelectView = &Child(e, "TeamSelect", &canvas);
  lobby.flashObjectA = &Hidden(e, "FlashA", &canvas);
  lobby.flashObjectB = &Hidden(e, "FlashB", &canvas);
  // Showing this object is what sets the match clock going, since its component waits on it while
  // hidden.
  lobby.shownOnStartA = &clockObject;
  lobby.shownOnStartB = &hud;
  lobby.shownAfterStart = &Hidden(e, "ObjectiveHint", &canvas);
  lobby.shownOnStartC = &Hidden(e, "ScoreBoard", &canvas);
  lobby.shownOnStartD = &Hidden(e, "MiniMap", &canvas);
  lobby.shownOnStartE = &Hidden(e, "MatchMusic", &canvas);
  lobby.shortMatchMarker = &Hidden(e, "ShortMatch", &lobbyHud);
  lobby.redParticles = &Child(e, "RedLobbyFx", &arena, {0, 2, -58}).AddComponent<ParticleEffect>();
  lobby.blueParticles = &Child(e, "BlueLobbyFx", &arena, {0, 2, 58}).AddComponent<ParticleEffect>();
  lobby.objective = &objective;
  lobby.matchClock = &clock;
  lobby.roomBoard = &board;
  // The countdown is shared, so the players in the room see the same one; it is bound after its
  // start value was set above.
  BindIntProperty(lobbyObject, lobby, "Countdown");

  // Team display: enemy markers, the team-choice intro and the roster with three slots a team.
  GameObject& teams = e.CreateObject("TeamDisplay");
  teams.AddComponent<EnemyMarkerToggle>();
  auto& intro = teams.AddComponent<TeamSelectIntro>();
  intro.teamPanelAnimator =
      &OneShotAnimator(Child(e, "TeamPanel", &canvas), "teamdoneselect", 0.5f);
  intro.cameraAnimator = &OneShotAnimator(Child(e, "CameraRig", nullptr), "camo", 1.0f);
  intro.introObject = &Child(e, "TeamIntro", &canvas);
  auto& roster = teams.AddComponent<TeamRoster>();
  // The roster down the right edge, under the ping and room: a team's three slots a column.
  GameObject& rosterPanel = Place(Child(e, "Roster", &canvas), 480, 200, 300, 100);
  // An icon's place in the list is the hero's index, so the table's order has to be kept.
  for (int hero = 0; hero < static_cast<int>(options.heroes.heroes.size()); ++hero) {
    roster.heroIcons.push_back("hero/" +
                               options.heroes.heroes[static_cast<std::size_t>(hero)].name);
  }
  for (const char* side : {"Red", "Blue"}) {
    // Compared as a std::string, because comparing two char pointers would compare addresses.
    const bool red = std::string(side) == "Red";
    for (int slot = 0; slot < 3; ++slot) {
      GameObject& o = Child(e, std::string(side) + "Slot" + std::to_string(slot + 1), &rosterPanel);
      // Slots are 36 apart, at 36, 0 and -36. A name is 96 wide and centred 62 to the right, so it
      // starts at the icon's edge (62 - 48 = 14), and red's names end at -20, clear of blue's
      // icons.
      Place(o, red ? -130 : 20, 36 - 36.0f * static_cast<float>(slot), 28, 28);
      auto& icon = o.AddComponent<Image>();
      // Tinted with the team's colour, so a filled slot reads as that team's at a glance.
      icon.color = red ? Color(0.85f, 0.25f, 0.25f, 1) : Color(0.25f, 0.45f, 0.95f, 1);
      // The components are disabled, not the object, so an empty slot keeps its place and the
      // roster has just the icon and the name to switch on.
      icon.SetEnabled(false);
      auto& name = Place(Label(e, "Name", o, ""), 62, 0, 96, 28);
      name.SetEnabled(false);
      (red ? roster.redIcons : roster.blueIcons).emplace_back(&icon);
      (red ? roster.redNames : roster.blueNames).emplace_back(&name);
    }
  }
  return out;
}

void RegisterMatchContent(Engine& engine, RoomContentOptions room, MatchContentOptions match) {
  // Both builders below run after this call has returned, and may run more than once, so they
  // share one read-only copy of the options.
  auto shared = std::make_shared<const MatchContentOptions>(std::move(match));
  RegisterMatchTemplates(engine);
  engine.RegisterTemplate(kAvatarTemplate, [shared](Engine& e) -> GameObject& {
    AvatarParts parts = BuildAvatarParts(e);
    AddMatchAvatarParts(e, parts, *shared);
    return *parts.root;
  });
  engine.RegisterScene(kSampleScene, [shared, room = std::move(room)](Engine& e) {
    SampleSceneObjects s = BuildSampleScene(e, room);
    AddMatchSceneObjects(e, s, *shared);
  });
}

}  // namespace arena
