#pragma once
// Test support: several players' engines and one room server in one process over the loopback,
// stepped together by Pump with a fixed frame time. No sockets, no sleeps. Included by tests
// only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/client/RealtimeComponent.h"
#include "net/client/RealtimeModel.h"
#include "net/client/RealtimeTransform.h"
#include "net/client/RealtimeView.h"
#include "net/client/RoomClient.h"
#include "net/client/StreamEventDispatcher.h"
#include "net/link/LoopbackHub.h"
#include "net/server/RoomServer.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/Protocol.h"

namespace arena::net::testing {

// A one-int model with the family's echo rules: a local value shows at once and hides room
// values until the room echoes the update that carried it.
class IntModel final : public RealtimeModel {
 public:
  IntModel() = default;
  ~IntModel() override { LeaveStreamEvents(); }

  int value() const {
    if (pending_) return *pending_;
    if (!inFlight_.empty()) return inFlight_.back().second;
    return confirmed_;
  }
  void set(int v) {
    if (v == value()) return;
    pending_ = v;
    MarkReliableLengthStale();
    ++changeEvents;
  }
  int confirmed() const { return confirmed_; }
  bool inFlight() const { return !inFlight_.empty(); }

  std::int32_t WriteLength(StreamContext& c) override {
    if (c.fullModel) {
      confirmed_ = value();
      pending_.reset();
      inFlight_.clear();
      return VarintPropertyLength(1, static_cast<std::uint32_t>(confirmed_));
    }
    if (c.reliableChannel && pending_) {
      return VarintPropertyLength(1, static_cast<std::uint32_t>(*pending_));
    }
    return 0;
  }
  void Write(WriteStream& s, StreamContext& c) override {
    if (c.fullModel) {
      s.WriteVarintProperty(1, static_cast<std::uint32_t>(confirmed_));
      return;
    }
    if (!c.reliableChannel || !pending_) return;
    int v = *pending_;
    inFlight_.push_back({c.updateID, v});
    pending_.reset();
    ExpectEcho(c, [this](std::uint32_t u) { ClearCache(u); });
    s.WriteVarintProperty(1, static_cast<std::uint32_t>(v));
    MarkReliableLengthStale();
    writtenUpdates.push_back(c.updateID);
  }
  void Read(ReadStream& s, StreamContext&) override {
    std::uint32_t id = 0;
    while (s.ReadNextPropertyID(id)) {
      if (id != 1) {
        s.SkipProperty();
        continue;
      }
      int previous = confirmed_;
      confirmed_ = static_cast<int>(s.ReadVarint());
      if (!pending_ && inFlight_.empty() && confirmed_ != previous) ++changeEvents;
    }
  }
  void OnParentReplaced(RealtimeModel*, RealtimeModel*) override { LeaveStreamEvents(); }

  int changeEvents = 0;
  std::vector<std::uint32_t> writtenUpdates;
  std::vector<std::uint32_t> clearedUpdates;

 private:
  void ClearCache(std::uint32_t u) {
    clearedUpdates.push_back(u);
    while (!inFlight_.empty() && inFlight_.front().first <= u) inFlight_.erase(inFlight_.begin());
  }
  int confirmed_ = 0;
  std::optional<int> pending_;
  std::vector<std::pair<std::uint32_t, int>> inFlight_;
};

// Holds an IntModel and remembers what each assignment looked like.
class IntSync final : public RealtimeComponent<IntModel> {
 public:
  struct Assignment {
    bool had = false;
    bool fresh = false;
    int value = 0;
  };
  std::vector<Assignment> assignments;

  int value() const { return model() ? model()->value() : -1; }
  void set(int v) {
    if (model()) model()->set(v);
  }

 protected:
  void OnRealtimeModelReplaced(IntModel*, IntModel* current) override {
    assignments.push_back(
        {current != nullptr, current && current->fresh(), current ? current->value() : 0});
  }
};

struct Player {
  std::unique_ptr<Engine> engine;
  RoomClient* client = nullptr;
};

class RoomTestWorld {
 public:
  static constexpr float kDt = 1.0f / 60.0f;
  static constexpr const char* kScene = "SampleScene";

  explicit RoomTestWorld(RoomServerOptions options = {}, std::uint64_t seed = 1)
      : hub_("arena-test", seed) {
    if (options.appKeys.empty()) options.appKeys = {appKey};
    listener_ = hub_.Listen();
    server_ = std::make_unique<RoomServer>(*listener_, serverLog, std::move(options));
  }

  // A player whose scene holds the room client (named "Network") and a shared lobby object
  // ("PlayerCount", an IntSync with no view of its own: the component brings one).
  Player& AddPlayer(const std::string& name = "") {
    auto p = std::make_unique<Player>();
    EngineOptions eo;
    eo.name = name.empty() ? "player" + std::to_string(players_.size() + 1) : name;
    p->engine = std::make_unique<Engine>(eo);
    Engine& e = *p->engine;
    if (now_ > 0) e.Frame(static_cast<float>(now_));  // every end of the loopback shares one clock
    RegisterContent(e);
    if (contentExtras) contentExtras(e);
    Player* raw = p.get();
    e.RegisterScene(kScene, [this, raw](Engine& en) {
      GameObject& net = en.CreateObject("Network");
      raw->client = &net.AddComponent<RoomClient>();
      raw->client->SetAppSettings({"test", appKey, hub_.address()});
      raw->client->SetConnector(&hub_);
      GameObject& lobby = en.CreateObject("PlayerCount");
      lobby.AddComponent<IntSync>();
      if (sceneExtras) sceneExtras(en);
    });
    e.LoadScene(kScene);
    e.Frame(0);
    players_.push_back(std::move(p));
    return *players_.back();
  }

  Player& Join(const std::string& room = "40") {
    Player& p = AddPlayer();
    p.client->Connect(room);
    PumpUntil([&] { return p.client->connected(); });
    return p;
  }

  static void RegisterContent(Engine& e) {
    // A networked probe: a counter model on the root, a transform on the root and on a child.
    e.RegisterTemplate("Probe", [](Engine& en) -> GameObject& {
      GameObject& o = en.CreateObject("Probe");
      o.AddComponent<RealtimeView>();
      o.AddComponent<IntSync>();
      o.AddComponent<RealtimeTransform>();
      GameObject& body = en.CreateObject("Body", &o);
      body.AddComponent<IntSync>();
      body.AddComponent<RealtimeTransform>();
      return o;
    });
  }

  void Step() {
    now_ += static_cast<double>(kDt);
    server_->Step(now_);
    for (auto& p : players_) {
      if (p->engine) p->engine->Frame(kDt);
    }
  }
  void Pump(double seconds) {
    int frames = static_cast<int>(seconds / kDt + 0.5);
    for (int i = 0; i < frames; ++i) Step();
  }
  // Steps until `done`, at most `seconds`; false if it never came.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 5) {
    int frames = static_cast<int>(seconds / kDt);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // A player's engine goes away as a crashed program would: no Leave is sent.
  void Crash(Player& p) {
    p.engine.reset();
    p.client = nullptr;
  }

  double now() const { return now_; }
  LoopbackHub& hub() { return hub_; }
  RoomServer& server() { return *server_; }
  LoopbackTransport& listener() { return *listener_; }

  Log serverLog;
  std::string appKey = "arena-key";
  // More scene objects and templates for every player added from now on.
  std::function<void(Engine&)> sceneExtras;
  std::function<void(Engine&)> contentExtras;

 private:
  LoopbackHub hub_;
  std::unique_ptr<LoopbackTransport> listener_;
  std::unique_ptr<RoomServer> server_;
  std::vector<std::unique_ptr<Player>> players_;
  double now_ = 0;
};

// The networked copy of `id` in a player's scene, or null.
inline GameObject* CopyOf(Player& p, ObjectId id) {
  RealtimeView* v = p.client->FindView(id);
  return v == nullptr ? nullptr : &v->gameObject();
}

inline ObjectId IdOf(GameObject& o) {
  return o.GetComponent<RealtimeView>()->objectID();
}

}  // namespace arena::net::testing
