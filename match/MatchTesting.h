/*
 * Builds a whole match inside one test process. MatchWorld owns a small HTTP recorder and a
 * loopback room, and hands the room two hooks that give the players' engines their spawn templates
 * and scene objects. The clocks in those scenes upload to the recorder, which lets a test count
 * how often a room was reported. A test joins its players first, then spawns avatars and pumps
 * frames, and calls SettleBoard before it reads a count.
 */
#pragma once
// Test support for the match components: a compact avatar with the match's parts, the templates
// the match spawns, and the scene's GameController, over the loopback room of net/. Included by
// tests only.

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/Engine.h"
#include "engine/OutlineEffect.h"
#include "engine/Rigidbody.h"
#include "engine/TextLabel.h"
#include "engine/Web.h"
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

// Registers builders by name; Instantiate asks for the same names, and each peer builds its own
// copy of a spawned object. Every engine in the room therefore needs the full set.
inline void RegisterTemplates(Engine& engine) {
  engine.RegisterTemplate(kAvatar, [](Engine& e) -> GameObject& {
    GameObject& root = Tagged(e, kAvatar, "Player");
    auto& view = root.AddComponent<net::RealtimeView>();
    root.AddComponent<Rigidbody>().freezeRotationX = true;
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
    // Indexed by hero: hero 0 starts at 100 and hero 1 at 120, the same numbers as
    // maxHealthPerHero in AddSceneObjects. Change both tables together.
    health.startHealthPerHero = {100, 120};
    health.hitAnimator = &e.CreateObject("HitFx", &root).AddComponent<Animator>();
    health.stunAnimator = &e.CreateObject("StunFx", &root).AddComponent<Animator>();
    // These children share their names with the networked token templates below but are separate
    // objects. They carry no point tag, so they add nothing to a score.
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
    // The name is captured by value because the builder runs long after this loop has ended; a
    // reference to the loop variable would dangle. The pointer itself stays valid, as it points to
    // a string literal.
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
    // Name and tag cross over: the token is named after the team that died and tagged for the team
    // that gains, so two RedTokens in the room read as 2 for Blue.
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
    // Differs from the component's default of 1, so a stun of 1.5 s can only have come from the
    // bolt's own field.
    o.AddComponent<NewBehaviourScript>().stunSeconds = 1.5f;
    o.AddComponent<BoxCollider>().isTrigger = true;
    BindTextProperty(o, tag, "TeamCode");
    BindIntProperty(o, tag, "DamageValue");
    return o;
  });
}

// A room board service on 127.0.0.1 that stores nothing and counts the names uploaded to it.
class BoardRecorder {
 public:
  // Routes are registered first, then the port is bound, then the listening thread starts. Binding
  // before the thread exists means port_ is settled by the time baseUrl() can be called.
  BoardRecorder() {
    // Runs on a thread of the server, not on the test's, hence the lock around the counts. A body
    // that does not decode adds nothing but still gets the normal answer, so the client sees no
    // error.
    server_.Post("/board/entries", [this](const httplib::Request& req, httplib::Response& res) {
      FormFields fields;
      if (Web::DecodeForm(req.body, fields)) {
        std::lock_guard lock(mutex_);
        for (auto& [name, value] : fields) {
          if (name == "username") ++uploads_[value];
        }
      }
      res.set_content(R"({"stored":true})", "application/json");
    });
    server_.Get("/board/entries", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"entries":[]})", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the listen loop has begun would be missed, and the join would wait forever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  // stop() makes the listen call return, and only then can the join finish. The join must come
  // before the members go, because the thread uses server_ and destroying a joinable std::thread
  // ends the process.
  ~BoardRecorder() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Looks the name up with find, so asking for a name that was never uploaded gives 0 without
  // adding an entry.
  int Count(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = uploads_.find(name);
    return it == uploads_.end() ? 0 : it->second;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards uploads_, which server threads write while the test reads it.
  std::mutex mutex_;
  std::map<std::string, int> uploads_;
};

// Lets the engines' web requests finish: frames (with a short wait for the sockets) until none
// is in flight, within a bound.
inline void SettleWeb(const std::vector<Engine*>& engines) {
  // At most 500 rounds of 0.001 s frames, so settling advances an engine's game time by no more
  // than 0.5 s and hardly moves a match clock. If requests are still open after that, the function
  // returns without reporting it.
  for (int i = 0; i < 500; ++i) {
    // Only a round that finds every engine idle ends the wait. Idle engines get no frame, so peers
    // may advance by different amounts here.
    bool busy = false;
    for (Engine* e : engines) {
      if (e->web().inFlight() > 0) {
        busy = true;
        e->web().WaitForActivity(0.01);
        e->Frame(0.001f);
      }
    }
    if (!busy) return;
  }
}

// The scene's GameController with hero tables, its overlay and base-zone objects, the objective
// and the clock with a room board.
inline void AddSceneObjects(Engine& e, const std::string& boardUrl = "http://127.0.0.1:9/") {
  // Gives the clock only the labels and board that most tests read; score labels, panels and the
  // low-time warning stay unset, and a test that needs them attaches its own. The default address
  // is not the recorder's, so uploads are countable only when boardUrl is passed.
  GameObject& gc = e.CreateObject("GameController");
  auto& gm = gc.AddComponent<GameManager>();
  gm.basicDamagePerHero = {25, 30};
  gm.skillDamagePerHero = {40, 45};
  gm.maxHealthPerHero = {100, 120};
  gm.respawnOverlay = &e.CreateObject("RespawnOverlay");
  // The overlay and base zones start hidden, so a test that later finds one active knows the match
  // code turned it on.
  gm.respawnOverlay->SetActive(false);
  gm.baseZoneObjectA = &e.CreateObject("BaseA");
  gm.baseZoneObjectB = &e.CreateObject("BaseB");
  gm.baseZoneObjectA->SetActive(false);
  gm.baseZoneObjectB->SetActive(false);
  GameObject& objective = e.CreateObject("Objective");
  gm.objective = &objective.AddComponent<ObjectiveProgress>();
  GameObject& clock = e.CreateObject("Clock");
  auto& mc = clock.AddComponent<MatchClock>();
  auto& board = clock.AddComponent<LeaderboardShowcase>();
  board.leaderboardBaseUrl = boardUrl;
  // Has to agree with the first part of the recorder's "/board/entries" routes, or uploads would
  // miss the handler that counts them.
  board.roomBoardLeaderboard = "board";
  mc.roomBoard = &board;
  mc.resultText = &e.CreateObject("ResultText", &clock).AddComponent<TextLabel>();
  mc.clockLabel = &e.CreateObject("ClockLabel", &clock).AddComponent<TextLabel>();
}

// Players of one loopback room, each with the match's scene objects and templates.
class MatchWorld {
 public:
  MatchWorld() {
    // Both hooks are in place before the first Join, as players who join get their templates and
    // scene from them. The scene hook captures this object and asks the board for its address when
    // it runs.
    world.contentExtras = RegisterTemplates;
    world.sceneExtras = [this](Engine& e) { AddSceneObjects(e, board.baseUrl()); };
  }

  net::testing::Player& Join() { return world.Join(); }

  // Spawns the player's avatar, owned by it, and waits until every joined player has its copy.
  GameObject& SpawnAvatar(net::testing::Player& p, const std::string& team = "") {
    net::InstantiateOptions o;
    o.ownedByClient = true;
    o.preventOwnershipTakeover = true;
    GameObject* avatar = p.client->Instantiate(kAvatar, o);
    // Set on the owner's copy before pumping, so the 0.2 s of frames also carry the team to the
    // other peers. Without a team argument the component keeps its initial code.
    if (!team.empty()) avatar->GetComponent<TeamMember>()->teamCode = team;
    world.Pump(0.2);
    return *avatar;
  }

  // The result is dereferenced unchecked, here and in Clock, so the player's engine must have been
  // through AddSceneObjects.
  static GameManager& Manager(net::testing::Player& p) { return *GameManager::Find(*p.engine); }
  static MatchClock& Clock(net::testing::Player& p) {
    return *p.engine->FindComponent<MatchClock>();
  }

  // Frames until the players' board uploads have gone out and been answered.
  void SettleBoard(const std::vector<net::testing::Player*>& players) {
    std::vector<Engine*> engines;
    for (auto* p : players) engines.push_back(p->engine.get());
    SettleWeb(engines);
  }

  // Declared before the world, so it is built first and destroyed last: the server is still up
  // while the engines and their web requests are torn down.
  BoardRecorder board;
  net::testing::RoomTestWorld world;
};

}  // namespace arena::match_testing
