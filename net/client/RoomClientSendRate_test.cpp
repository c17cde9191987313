// The room client sends at its own rate, not once a frame: what gathers between sends (model
// deltas, transform poses, pings) leaves together.

#include <gtest/gtest.h>

#include <memory>

#include "net/testing/RoomTestWorld.h"

namespace arena::net {
namespace {

using testing::IntSync;
using testing::RoomTestWorld;

// Counts the packets a client hands its transport, per channel.
class CountingTransport final : public Transport {
 public:
  CountingTransport(std::unique_ptr<Transport> inner, int* counts)
      : inner_(std::move(inner)), counts_(counts) {}
  void Step(double now) override { inner_->Step(now); }
  bool Poll(TransportEvent& event) override { return inner_->Poll(event); }
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override {
    ++counts_[static_cast<int>(channel)];
    return inner_->Send(connection, channel, packet);
  }
  void Disconnect(ConnectionId connection, std::string_view reason) override {
    inner_->Disconnect(connection, reason);
  }
  void Flush() override { inner_->Flush(); }

 private:
  std::unique_ptr<Transport> inner_;
  int* counts_;
};

class CountingConnector final : public TransportConnector {
 public:
  explicit CountingConnector(TransportConnector& inner) : inner_(inner) {}
  std::unique_ptr<Transport> Connect(std::string_view address, double now, ConnectionId& connection,
                                     std::string& error) override {
    auto t = inner_.Connect(address, now, connection, error);
    return t ? std::make_unique<CountingTransport>(std::move(t), counts) : nullptr;
  }
  int counts[2] = {0, 0};  // reliable, unreliable

 private:
  TransportConnector& inner_;
};

TEST(RoomClientSendRate, AGameSendsAtItsSendRateWhateverItsFrameRate) {
  struct Case {
    int fps;
    float sendRate;
    double reliablePerSecond;
  };
  const Case cases[] = {{90, 20, 20}, {60, 20, 20}, {30, 20, 20}, {144, 30, 30}, {90, 0, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fps << " fps, send rate " << c.sendRate);
    LoopbackHub hub("rate");
    auto listener = hub.Listen();
    Log serverLog;
    RoomServer server(*listener, serverLog);
    CountingConnector connector(hub);
    Engine engine;
    RoomTestWorld::RegisterContent(engine);
    RoomClient& client = engine.CreateObject("Network").AddComponent<RoomClient>();
    client.SetAppSettings({"test", "", hub.address()});
    client.SetConnector(&connector);
    client.sendRate = c.sendRate;
    client.Connect("40");
    double dt = 1.0 / c.fps, now = 0;
    auto frame = [&] {
      now += dt;
      server.Step(now);
      engine.Frame(static_cast<float>(dt));
    };
    for (int i = 0; i < c.fps && !client.connected(); ++i) frame();
    ASSERT_TRUE(client.connected());
    GameObject* probe = client.Instantiate("Probe", {.ownedByClient = true});
    ASSERT_NE(probe, nullptr);
    frame();
    // A change and a move every frame for 10 s.
    connector.counts[0] = connector.counts[1] = 0;
    const int frames = 10 * c.fps;
    for (int i = 0; i < frames; ++i) {
      probe->GetComponent<IntSync>()->set(i + 1);
      probe->transform().SetPosition({static_cast<float>(i), 0, 0});
      frame();
    }
    double seconds = frames * dt;
    EXPECT_NEAR(connector.counts[0] / seconds, c.reliablePerSecond, 1.0);
    // Poses leave with the sends, and no faster than the transform's own rate of 20.
    EXPECT_LE(connector.counts[1] / seconds, std::min(c.reliablePerSecond, 20.0) + 1);
    EXPECT_GE(connector.counts[1] / seconds, std::min(c.reliablePerSecond, 20.0) - 5);
    // Every change still reaches the room: the last value is there once the sends catch up.
    frame();
    frame();
    frame();
    frame();
    EXPECT_EQ(probe->GetComponent<IntSync>()->model()->confirmed(), frames);
  }
}

}  // namespace
}  // namespace arena::net
