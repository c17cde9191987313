#include "net/link/EnetTransport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace arena::net {
namespace {

// These cross a real UDP socket on 127.0.0.1, so they pump both ends and wait on the sockets
// until a condition holds, with a generous limit; nothing is asserted about how long it took.
using Clock = std::chrono::steady_clock;

struct Received {
  std::vector<TransportEvent> events;
  bool Has(TransportEvent::Kind kind) const {
    for (const auto& e : events) {
      if (e.kind == kind) return true;
    }
    return false;
  }
  const TransportEvent* Last(TransportEvent::Kind kind) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
      if (it->kind == kind) return &*it;
    }
    return nullptr;
  }
  std::vector<std::string> Payloads(Channel channel) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.kind == TransportEvent::Kind::Received && e.channel == channel) {
        out.emplace_back(e.bytes.begin(), e.bytes.end());
      }
    }
    return out;
  }
};

std::vector<std::uint8_t> Bytes(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

class EnetLink : public ::testing::Test {
 protected:
  EnetServerTransport& Listen(EnetServerOptions options = {}) {
    options.host = "127.0.0.1";
    options.port = 0;
    std::string error;
    server_ = EnetServerTransport::Listen(options, error);
    EXPECT_NE(server_, nullptr) << error;
    return *server_;
  }

  EnetClientTransport& Connect(EnetClientOptions options = {}) {
    std::string error;
    auto client = EnetClientTransport::Connect({"127.0.0.1", server_->port()}, options, error);
    EXPECT_NE(client, nullptr) << error;
    clients_.push_back(std::move(client));
    clientEvents_.emplace_back();
    return *clients_.back();
  }

  // Steps every end, collecting events, until `done` holds or 5 s pass.
  bool PumpUntil(const std::function<bool()>& done) {
    auto limit = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < limit) {
      Pump();
      if (done()) return true;
      if (server_) server_->Wait(0.002);
    }
    return done();
  }

  void Pump() {
    TransportEvent e;
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      if (!clients_[i]) continue;
      clients_[i]->Step(Elapsed());
      while (clients_[i]->Poll(e)) clientEvents_[i].events.push_back(std::move(e));
      clients_[i]->Flush();
    }
    if (server_) {
      server_->Step(serverNow_ ? *serverNow_ : Elapsed());
      while (server_->Poll(e)) {
        if (e.kind == TransportEvent::Kind::Connected) connections_.push_back(e.connection);
        if (answer_) answer_(e);
        serverEvents_.events.push_back(std::move(e));
      }
      server_->Flush();
    }
  }

  bool ConnectAll() {
    return PumpUntil([&] {
      if (connections_.size() < clients_.size()) return false;
      for (auto& c : clients_) {
        if (c && !c->connected()) return false;
      }
      return true;
    });
  }

  // A bare ENet host connecting to the server with `tag`, for tests that speak below the
  // transport; destroyed with the fixture.
  ENetPeer* ConnectRaw(enet_uint32 tag) {
    EXPECT_EQ(enet_initialize(), 0);
    raw_ = enet_host_create(nullptr, 1, 3, 0, 0);
    EXPECT_NE(raw_, nullptr);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = server_->port();
    ENetPeer* peer = enet_host_connect(raw_, &address, 3, tag);
    EXPECT_NE(peer, nullptr);
    return peer;
  }
  void TearDown() override {
    if (raw_ != nullptr) enet_host_destroy(raw_);
  }

  ENetHost* raw_ = nullptr;
  std::unique_ptr<EnetServerTransport> server_;
  std::vector<std::unique_ptr<EnetClientTransport>> clients_;
  std::vector<Received> clientEvents_;
  Received serverEvents_;
  std::vector<ConnectionId> connections_;
  // The ends are stepped with the seconds since the test began, as a program's outer loop reads
  // its clock; a test that sets serverNow_ holds the server's clock there instead (pacing and the
  // link's timers read it; ENet's own clock goes on).
  double Elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  Clock::time_point start_ = Clock::now();
  std::optional<double> serverNow_;
  // Called for each server event before the server's Flush, as a room server answers.
  std::function<void(const TransportEvent&)> answer_;
};

TEST(UdpAddress, ParsesOnlyUdpHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"udp:127.0.0.1:7350", true, "127.0.0.1", 7350},
      {"udp:rooms.example:1", true, "rooms.example", 1},
      {"udp:127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"udp:127.0.0.1:0", false, "", 0},
      {"udp:127.0.0.1:65536", false, "", 0},
      {"udp:127.0.0.1:", false, "", 0},
      {"udp::7350", false, "", 0},
      {"udp:127.0.0.1:73x", false, "", 0},
      {"udp:127.0.0.1", false, "", 0},
      {"loopback:hub", false, "", 0},
      {"127.0.0.1:7350", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    UdpAddress a;
    std::string error;
    EXPECT_EQ(ParseUdpAddress(c.text, a, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a.host, c.host);
      EXPECT_EQ(a.port, c.port);
      EXPECT_EQ(FormatUdpAddress(a), c.text);
    } else {
      EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
  }
}

TEST(EnetDatagram, AnnouncedPacketSizeIsReadFromFragmentsOnly) {
  // Header with a sent time; then a fragment of a 3000000-byte packet, or a plain reliable send.
  const std::vector<std::uint8_t> header = {0x80, 0x05, 0x04, 0xD2};
  const std::vector<std::uint8_t> fragment = {0x88, 0, 0, 1, 0,   1,   0,    4,    0,    0,
                                              0,    3, 0, 0, 0,   0,   0x00, 0x2D, 0xC6, 0xC0,
                                              0,    0, 0, 0, 'a', 'b', 'c',  'd'};
  const std::vector<std::uint8_t> reliable = {0x86, 0, 0, 2, 0, 3, 'x', 'y', 'z'};
  auto cat = [](std::vector<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  EXPECT_EQ(LargestAnnouncedPacket(cat({header, fragment})), 3000000u);
  EXPECT_EQ(LargestAnnouncedPacket(cat({header, reliable, fragment})), 3000000u);
  EXPECT_EQ(LargestAnnouncedPacket(cat({header, reliable})), 0u);
  // Without a sent time the commands start two bytes earlier.
  EXPECT_EQ(LargestAnnouncedPacket(cat({{0x00, 0x05}, fragment})), 3000000u);
  // Cut short, the fragment is not read at all.
  auto cut = cat({header, fragment});
  cut.resize(header.size() + 12);
  EXPECT_EQ(LargestAnnouncedPacket(cut), 0u);
  EXPECT_EQ(LargestAnnouncedPacket({}), 0u);
}

TEST_F(EnetLink, CarriesBothChannelsBothWaysInOrder) {
  EnetServerTransport& server = Listen();
  EnetClientTransport& client = Connect();
  ASSERT_TRUE(ConnectAll());
  ConnectionId id = connections_[0];
  ASSERT_EQ(server.connectionCount(), 1u);

  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(client.Send(EnetClientTransport::kConnection, Channel::Reliable,
                            Bytes("up" + std::to_string(i))));
    ASSERT_TRUE(server.Send(id, Channel::Reliable, Bytes("down" + std::to_string(i))));
  }
  ASSERT_TRUE(client.Send(EnetClientTransport::kConnection, Channel::Unreliable, Bytes("pose")));
  ASSERT_TRUE(server.Send(id, Channel::Unreliable, Bytes("pose back")));
  // A packet several datagrams long, reassembled whole.
  std::string big(20000, 'x');
  ASSERT_TRUE(server.Send(id, Channel::Reliable, Bytes(big)));

  ASSERT_TRUE(PumpUntil([&] {
    return serverEvents_.Payloads(Channel::Reliable).size() == 50 &&
           clientEvents_[0].Payloads(Channel::Reliable).size() == 51 &&
           !serverEvents_.Payloads(Channel::Unreliable).empty() &&
           !clientEvents_[0].Payloads(Channel::Unreliable).empty();
  }));
  auto up = serverEvents_.Payloads(Channel::Reliable);
  auto down = clientEvents_[0].Payloads(Channel::Reliable);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(up[i], "up" + std::to_string(i));
    EXPECT_EQ(down[i], "down" + std::to_string(i));
  }
  EXPECT_EQ(down[50], big);
  EXPECT_EQ(serverEvents_.Payloads(Channel::Unreliable)[0], "pose");
  EXPECT_EQ(clientEvents_[0].Payloads(Channel::Unreliable)[0], "pose back");
  EXPECT_GT(client.roundTripSeconds(), 0.0);
  EXPECT_GT(client.traffic().datagramsSent, 0u);
  EXPECT_GT(server.traffic().bytesReceived, 0u);
}

TEST_F(EnetLink, DisconnectDeliversWhatWasSentAndItsReasonToTheOtherSideOnly) {
  EnetServerTransport& server = Listen();
  Connect();
  Connect();
  ASSERT_TRUE(ConnectAll());

  // Server closes client 0: its last packet and the reason arrive, the server raises nothing.
  ASSERT_TRUE(server.Send(connections_[0], Channel::Reliable, Bytes("last words")));
  server.Disconnect(connections_[0], "protocol version 9 is not spoken here");
  EXPECT_FALSE(server.Send(connections_[0], Channel::Reliable, Bytes("late")));
  // Client 1 closes itself with a reason of its own.
  clients_[1]->Disconnect(EnetClientTransport::kConnection, "left the room");

  ASSERT_TRUE(PumpUntil([&] {
    return clientEvents_[0].Has(TransportEvent::Kind::Disconnected) &&
           serverEvents_.Has(TransportEvent::Kind::Disconnected);
  }));
  EXPECT_EQ(clientEvents_[0].Payloads(Channel::Reliable), std::vector<std::string>{"last words"});
  EXPECT_EQ(clientEvents_[0].Last(TransportEvent::Kind::Disconnected)->reason,
            "protocol version 9 is not spoken here");
  const TransportEvent* gone = serverEvents_.Last(TransportEvent::Kind::Disconnected);
  EXPECT_EQ(gone->connection, connections_[1]);
  EXPECT_EQ(gone->reason, "left the room");
  EXPECT_FALSE(clientEvents_[1].Has(TransportEvent::Kind::Disconnected));
  ASSERT_TRUE(PumpUntil([&] { return server.peersInUse() == 0; }));
  EXPECT_EQ(server.connectionCount(), 0u);
}

TEST_F(EnetLink, ConnectionIdsAreNotReusedForLaterClients) {
  EnetServerTransport& server = Listen({.maxConnections = 1});
  Connect();
  ASSERT_TRUE(ConnectAll());
  ConnectionId first = connections_[0];
  clients_[0].reset();
  ASSERT_TRUE(PumpUntil([&] { return serverEvents_.Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_EQ(serverEvents_.Last(TransportEvent::Kind::Disconnected)->reason,
            "the client closed the connection");
  ASSERT_TRUE(PumpUntil([&] { return server.peersInUse() == 0; }));

  Connect();
  ASSERT_TRUE(PumpUntil([&] { return connections_.size() == 2; }));
  EXPECT_NE(connections_[1], first);
  EXPECT_FALSE(server.Send(first, Channel::Reliable, Bytes("stale")));
  EXPECT_TRUE(server.Send(connections_[1], Channel::Reliable, Bytes("fresh")));
}

TEST_F(EnetLink, VanishedClientTimesOutAndClosedServerIsSeenAtOnce) {
  Listen({.timeoutSeconds = 0.5});
  Connect({.timeoutSeconds = 0.5});
  Connect({.timeoutSeconds = 0.5});
  ASSERT_TRUE(ConnectAll());

  // A client that vanishes without a word times out on the server, also after frames came from
  // it (which hold ENet's pings off while they come).
  ASSERT_TRUE(clients_[0]->Send(EnetClientTransport::kConnection, Channel::Reliable, Bytes("hi")));
  ASSERT_TRUE(server_->Send(connections_[0], Channel::Reliable, Bytes("hello")));
  ASSERT_TRUE(PumpUntil([&] {
    return serverEvents_.Payloads(Channel::Reliable).size() == 1 &&
           clientEvents_[0].Payloads(Channel::Reliable).size() == 1;
  }));
  clients_[0]->Abandon();
  ASSERT_TRUE(PumpUntil([&] { return serverEvents_.Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_EQ(serverEvents_.Last(TransportEvent::Kind::Disconnected)->connection, connections_[0]);
  EXPECT_NE(serverEvents_.Last(TransportEvent::Kind::Disconnected)->reason.find("timed out"),
            std::string::npos);

  // A server that shuts down tells its clients at once (one killed outright is a test of its
  // own, with a real process).
  server_.reset();
  ASSERT_TRUE(PumpUntil([&] { return clientEvents_[1].Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_EQ(clientEvents_[1].Last(TransportEvent::Kind::Disconnected)->reason,
            "the server closed the connection");
}

TEST_F(EnetLink, NobodyListeningEndsTheConnectWithAReason) {
  // Take a free port, then close it again, so nothing answers there.
  Listen();
  std::uint16_t port = server_->port();
  server_.reset();
  std::string error;
  auto client = EnetClientTransport::Connect({"127.0.0.1", port}, {.timeoutSeconds = 0.5}, error);
  ASSERT_NE(client, nullptr) << error;
  clients_.push_back(std::move(client));
  clientEvents_.emplace_back();
  ASSERT_TRUE(PumpUntil([&] { return clientEvents_[0].Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_EQ(clientEvents_[0].Last(TransportEvent::Kind::Disconnected)->reason,
            "no answer from udp:127.0.0.1:" + std::to_string(port));
  EXPECT_FALSE(clientEvents_[0].Has(TransportEvent::Kind::Connected));
}

TEST_F(EnetLink, OversizePacketDropsOnlyItsSender) {
  EnetServerTransport& server = Listen({.maxIncomingPacketBytes = 8 * 1024});
  Connect();
  Connect();
  ASSERT_TRUE(ConnectAll());

  ASSERT_TRUE(clients_[0]->Send(EnetClientTransport::kConnection, Channel::Reliable,
                                std::vector<std::uint8_t>(8 * 1024, 1)));
  ASSERT_TRUE(PumpUntil([&] { return serverEvents_.Payloads(Channel::Reliable).size() == 1; }));
  ASSERT_TRUE(clients_[0]->Send(EnetClientTransport::kConnection, Channel::Reliable,
                                std::vector<std::uint8_t>(8 * 1024 + 1, 2)));
  ASSERT_TRUE(PumpUntil([&] {
    return serverEvents_.Has(TransportEvent::Kind::Disconnected) &&
           clientEvents_[0].Has(TransportEvent::Kind::Disconnected);
  }));
  const TransportEvent* gone = serverEvents_.Last(TransportEvent::Kind::Disconnected);
  EXPECT_EQ(gone->connection, connections_[0]);
  EXPECT_EQ(gone->reason, "sent a packet of 8193 bytes, over the limit of 8192");
  EXPECT_EQ(clientEvents_[0].Last(TransportEvent::Kind::Disconnected)->reason,
            "the server dropped this client: packet too large");
  EXPECT_EQ(serverEvents_.Payloads(Channel::Reliable).size(), 1u);

  // The other client is still served.
  ASSERT_TRUE(clients_[1]->Send(EnetClientTransport::kConnection, Channel::Reliable, Bytes("hi")));
  ASSERT_TRUE(PumpUntil([&] { return serverEvents_.Payloads(Channel::Reliable).size() == 2; }));
  EXPECT_TRUE(server.Send(connections_[1], Channel::Reliable, Bytes("still here")));
  EXPECT_FALSE(clientEvents_[1].Has(TransportEvent::Kind::Disconnected));
}

TEST_F(EnetLink, PacedPacketsWaitForTheClientsNextDatagramOrThePace) {
  EnetServerTransport& server = Listen({.paceSeconds = 0.5});
  EnetClientTransport& client = Connect();
  ASSERT_TRUE(ConnectAll());
  ConnectionId id = connections_[0];
  serverNow_ = 10;
  Pump();
  ASSERT_TRUE(server.Send(id, Channel::Reliable, Bytes("a")));
  ASSERT_TRUE(server.Send(id, Channel::Reliable, Bytes("b")));
  ASSERT_TRUE(server.Send(id, Channel::Unreliable, Bytes("pose")));

  // However long it really takes, nothing reaches a silent client before the pace runs out.
  serverNow_ = 10.4;
  for (int i = 0; i < 20; ++i) {
    Pump();
    server.Wait(0.002);
  }
  EXPECT_TRUE(clientEvents_[0].Payloads(Channel::Reliable).empty());
  EXPECT_EQ(server.queuedBytes(id), 6u);

  // The client speaks: everything held goes out at once, in order.
  ASSERT_TRUE(client.Send(EnetClientTransport::kConnection, Channel::Reliable, Bytes("hi")));
  ASSERT_TRUE(PumpUntil([&] {
    return clientEvents_[0].Payloads(Channel::Reliable).size() == 2 &&
           clientEvents_[0].Payloads(Channel::Unreliable).size() == 1;
  }));
  EXPECT_EQ(clientEvents_[0].Payloads(Channel::Reliable), (std::vector<std::string>{"a", "b"}));

  // Held again, and this time the pace runs out first.
  ASSERT_TRUE(server.Send(id, Channel::Reliable, Bytes("c")));
  for (int i = 0; i < 10; ++i) {
    Pump();
    server.Wait(0.002);
  }
  EXPECT_EQ(clientEvents_[0].Payloads(Channel::Reliable).size(), 2u);
  serverNow_ = 11;
  ASSERT_TRUE(PumpUntil([&] { return clientEvents_[0].Payloads(Channel::Reliable).size() == 3; }));
  EXPECT_EQ(clientEvents_[0].Payloads(Channel::Reliable)[2], "c");

  // Closing sends what is held before the goodbye.
  ASSERT_TRUE(server.Send(id, Channel::Reliable, Bytes("last")));
  server.Disconnect(id, "bye");
  ASSERT_TRUE(PumpUntil([&] { return clientEvents_[0].Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_EQ(clientEvents_[0].Payloads(Channel::Reliable).back(), "last");
  EXPECT_EQ(clientEvents_[0].Last(TransportEvent::Kind::Disconnected)->reason, "bye");
}

TEST_F(EnetLink, StalledClientIsHeldToTheSendBudget) {
  EnetServerTransport& server =
      Listen({.unreliableBudgetBytes = 64 * 1024, .sendBudgetBytes = 256 * 1024});
  Connect();
  Connect();
  ASSERT_TRUE(ConnectAll());
  ConnectionId stalled = connections_[0];
  ConnectionId live = connections_[1];
  EnetClientTransport* stalledClient = clients_[0].release();  // stops stepping: acks nothing
  std::unique_ptr<EnetClientTransport> keep(stalledClient);

  std::vector<std::uint8_t> pose(1000, 7);
  std::vector<std::uint8_t> delta(16 * 1024, 9);
  bool dropped = false;
  std::size_t most = 0;
  for (int i = 0; i < 200 && !dropped; ++i) {
    server.Send(stalled, Channel::Unreliable, pose);
    dropped = !server.Send(stalled, Channel::Reliable, delta);
    ASSERT_TRUE(server.Send(live, Channel::Reliable, Bytes("tick")));
    most = std::max(most, server.queuedBytes(stalled));
    Pump();
  }
  ASSERT_TRUE(dropped);
  EXPECT_LE(most, 256u * 1024);
  const TransportEvent* gone = serverEvents_.Last(TransportEvent::Kind::Disconnected);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->connection, stalled);
  EXPECT_NE(gone->reason.find("too far behind"), std::string::npos);
  EXPECT_EQ(server.queuedBytes(stalled), 0u);
  EXPECT_FALSE(server.Send(stalled, Channel::Reliable, Bytes("gone")));

  // The live client got every tick, in order, and was never dropped.
  ASSERT_TRUE(PumpUntil([&] { return server.queuedBytes(live) == 0; }));
  EXPECT_FALSE(clientEvents_[1].Has(TransportEvent::Kind::Disconnected));
  EXPECT_GT(clientEvents_[1].Payloads(Channel::Reliable).size(), 0u);
}

// The main cost of a server is datagrams: a client that ticks and is answered each time costs
// one datagram a tick each way, acknowledgements included, and no pings while frames flow. With
// one peer slot, the second client ticks on the slot the first one used, which must keep nothing
// of it (pings held off for the first client's frames, say).
TEST_F(EnetLink, TickingClientCostsOneDatagramATickEachWay) {
  EnetServerTransport& server =
      Listen({.maxConnections = 1, .pingIntervalSeconds = 0.02, .paceSeconds = 0.5});
  for (std::size_t turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn == 0 ? "a fresh slot" : "a slot used before");
    EnetClientTransport& client = Connect({.pingIntervalSeconds = 0.02});
    ASSERT_TRUE(PumpUntil([&] { return client.connected() && connections_.size() == turn + 1; }));
    ConnectionId id = connections_[turn];
    Received& got = clientEvents_[turn];
    Pump();
    const EnetTraffic clientBefore = client.traffic();
    const EnetTraffic serverBefore = server.traffic();
    constexpr int kTicks = 60;
    // Answered at once with everything held for the client, as a room server does.
    int answered = 0;
    answer_ = [&](const TransportEvent& e) {
      if (e.kind != TransportEvent::Kind::Received || e.channel != Channel::Reliable) return;
      server.Send(id, Channel::Reliable, Bytes("echo" + std::to_string(answered++)));
      server.Send(id, Channel::Unreliable, Bytes("poses"));
    };
    for (int tick = 0; tick < kTicks; ++tick) {
      ASSERT_TRUE(client.Send(EnetClientTransport::kConnection, Channel::Reliable,
                              Bytes("delta" + std::to_string(tick))));
      ASSERT_TRUE(
          client.Send(EnetClientTransport::kConnection, Channel::Unreliable, Bytes("pose")));
      client.Flush();
      ASSERT_TRUE(PumpUntil([&] {
        return got.Payloads(Channel::Reliable).size() == static_cast<std::size_t>(tick + 1);
      }));
      server.Wait(0.005);  // a while between ticks: with the short ping interval, pings would show
    }
    const std::uint64_t up = client.traffic().datagramsSent - clientBefore.datagramsSent;
    const std::uint64_t down = server.traffic().datagramsSent - serverBefore.datagramsSent;
    // A stall of a busy machine past the short ping interval lets a ping or a lone
    // acknowledgement through now and then (up to 67 for 60 ticks was seen under a full parallel
    // suite); acknowledgements of their own or pings on every tick give 80 to 120, and a reused
    // slot that kept its old state gave 79.
    constexpr std::uint64_t kMost = kTicks + 12;
    EXPECT_GE(up, static_cast<std::uint64_t>(kTicks));
    EXPECT_LE(up, kMost);
    EXPECT_GE(down, static_cast<std::uint64_t>(kTicks));
    EXPECT_LE(down, kMost);
    EXPECT_EQ(client.link().retransmissions(), 0u);

    answer_ = nullptr;
    clients_[turn].reset();
    ASSERT_TRUE(PumpUntil([&] { return server.peersInUse() == 0; }));
  }
}

// A player's connect costs those already connected nothing: with the bandwidth limits ENet
// would recalculate a second later, each connected peer would get a datagram of its own.
TEST_F(EnetLink, AConnectSendsNothingToThoseAlreadyConnected) {
  EnetServerTransport& server = Listen({.pingIntervalSeconds = 30});
  const EnetClientOptions quiet{.timeoutSeconds = 30, .pingIntervalSeconds = 30};
  auto pumpFor = [&](double seconds) {
    const double until = Elapsed() + seconds;
    PumpUntil([&] { return Elapsed() >= until; });
  };
  for (int i = 0; i < 4; ++i) Connect(quiet);
  ASSERT_TRUE(ConnectAll());
  Connect(quiet);
  ASSERT_TRUE(ConnectAll());
  pumpFor(0.1);  // the newcomer's own set-up
  const std::uint64_t before = server.traffic().datagramsSent;
  pumpFor(1.2);
  EXPECT_EQ(server.traffic().datagramsSent - before, 0u);
}

TEST_F(EnetLink, MalformedFrameDropsOnlyItsSender) {
  Listen();
  Connect();
  ASSERT_TRUE(ConnectAll());
  // The room client's connect tag, so the server takes it for one.
  ENetPeer* peer = ConnectRaw(0x41524E31);
  ASSERT_NE(peer, nullptr);
  bool up = false, gone = false;
  auto serviceRaw = [&] {
    ENetEvent e;
    while (enet_host_service(raw_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) up = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  };
  ASSERT_TRUE(PumpUntil([&] {
    serviceRaw();
    return up && connections_.size() == 2;
  }));
  const std::uint8_t garbage[] = {0xA7, 0x00, 0x00, 0, 0, 0, 0, 0x00, 0x09, 0x01};
  enet_peer_send(peer, 1,
                 enet_packet_create(garbage, sizeof garbage, ENET_PACKET_FLAG_UNSEQUENCED));
  enet_host_flush(raw_);
  ASSERT_TRUE(PumpUntil([&] {
    serviceRaw();
    return gone;
  }));
  const TransportEvent* dropped = serverEvents_.Last(TransportEvent::Kind::Disconnected);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->connection, connections_[1]);
  EXPECT_NE(dropped->reason.find("sent a malformed frame: unknown frame record 9"),
            std::string::npos)
      << dropped->reason;

  ASSERT_TRUE(clients_[0]->Send(EnetClientTransport::kConnection, Channel::Reliable, Bytes("ok")));
  ASSERT_TRUE(PumpUntil([&] { return serverEvents_.Payloads(Channel::Reliable).size() == 1; }));
  EXPECT_FALSE(clientEvents_[0].Has(TransportEvent::Kind::Disconnected));
}

TEST_F(EnetLink, TurnsAwayConnectsThatAreNotRoomClients) {
  EnetServerTransport& server = Listen();
  ASSERT_NE(ConnectRaw(12345), nullptr);
  bool turnedAway = false;
  ASSERT_TRUE(PumpUntil([&] {
    ENetEvent e;
    while (enet_host_service(raw_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) turnedAway = true;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
    return turnedAway;
  }));
  EXPECT_FALSE(serverEvents_.Has(TransportEvent::Kind::Connected));
  EXPECT_EQ(server.connectionCount(), 0u);
}

TEST(EnetConnector, OpensUdpAddressesAndHandsOthersOn) {
  struct Fallback final : TransportConnector {
    std::string asked;
    std::unique_ptr<Transport> Connect(std::string_view address, double, ConnectionId&,
                                       std::string& error) override {
      asked = std::string(address);
      error = "fallback";
      return nullptr;
    }
  } fallback;
  std::string error;
  auto server = EnetServerTransport::Listen({}, error);
  ASSERT_NE(server, nullptr) << error;

  EnetConnector connector({}, &fallback);
  ConnectionId id = 0;
  auto t = connector.Connect("udp:127.0.0.1:" + std::to_string(server->port()), 0, id, error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(id, EnetClientTransport::kConnection);

  EXPECT_EQ(connector.Connect("loopback:arena", 0, id, error), nullptr);
  EXPECT_EQ(fallback.asked, "loopback:arena");
  EXPECT_EQ(connector.Connect("udp:127.0.0.1:notaport", 0, id, error), nullptr);
  EXPECT_NE(error.find("port"), std::string::npos);

  EnetConnector alone;
  EXPECT_EQ(alone.Connect("loopback:arena", 0, id, error), nullptr);
  EXPECT_EQ(error, "no transport for address \"loopback:arena\"");
}

}  // namespace
}  // namespace arena::net

namespace arena::net {
namespace {

// What a link held for a client that went (here timed out) is given back when it goes, not when
// its peer slot is next used.
TEST_F(EnetLink, ADepartedClientsLinkHoldsNothing) {
  EnetServerTransport& server = Listen({.timeoutSeconds = 0.5});
  Connect({.timeoutSeconds = 0.5});
  ASSERT_TRUE(ConnectAll());
  std::unique_ptr<EnetClientTransport> silent(clients_[0].release());  // acknowledges nothing
  const std::vector<std::uint8_t> state(100 * 1024, 5);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(server.Send(connections_[0], Channel::Reliable, state));
  Pump();
  EXPECT_GE(server.linkBytes(), 3 * state.size());
  silent->Abandon();
  ASSERT_TRUE(PumpUntil([&] { return serverEvents_.Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_EQ(server.linkBytes(), 0u);
}

// A connect that is never completed is forgotten after the handshake timeout, and one address
// holds no more peers than its cap: connects past it go unanswered until one of its own leaves.
TEST_F(EnetLink, HalfOpenHandshakesExpireAndConnectsPerAddressAreCapped) {
  EnetServerTransport& server =
      Listen({.handshakeTimeoutSeconds = 0.3, .maxConnectionsPerAddress = 2});
  ASSERT_NE(ConnectRaw(0x41524E31), nullptr);
  enet_host_flush(raw_);  // the connect goes out; nothing will answer the server's reply
  ASSERT_TRUE(PumpUntil([&] { return server.peersInUse() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return server.peersInUse() == 0; }));
  EXPECT_EQ(server.connectionCount(), 0u);

  Connect({.timeoutSeconds = 1});
  Connect({.timeoutSeconds = 1});
  ASSERT_TRUE(ConnectAll());
  Connect({.timeoutSeconds = 1});
  ASSERT_TRUE(PumpUntil([&] { return clientEvents_[2].Has(TransportEvent::Kind::Disconnected); }));
  EXPECT_NE(clientEvents_[2].Last(TransportEvent::Kind::Disconnected)->reason.find("no answer"),
            std::string::npos);
  EXPECT_EQ(server.connectionCount(), 2u);

  clients_[0].reset();
  ASSERT_TRUE(PumpUntil([&] { return server.connectionCount() == 1 && server.peersInUse() == 1; }));
  EnetClientTransport& later = Connect({.timeoutSeconds = 1});
  ASSERT_TRUE(PumpUntil([&] { return later.connected(); }));
}

// A packet larger than the send window reaches a client that sends nothing but its
// acknowledgements, as a join of a large room into a quiet one does.
TEST_F(EnetLink, APacketPastTheWindowReachesAQuietClient) {
  EnetServerTransport& server = Listen();
  Connect();
  ASSERT_TRUE(ConnectAll());
  const std::vector<std::uint8_t> state(400 * 1024, 3);
  ASSERT_TRUE(server.Send(connections_[0], Channel::Reliable, state));
  ASSERT_TRUE(PumpUntil([&] { return clientEvents_[0].Has(TransportEvent::Kind::Received); }));
  EXPECT_EQ(clientEvents_[0].Last(TransportEvent::Kind::Received)->bytes, state);
}

// A program that keeps connecting without being a room client costs a few log lines, not one
// a connect.
TEST_F(EnetLink, TurnedAwayConnectsAreLoggedAFewPerAddress) {
  Log log;
  Listen({.log = &log});
  std::vector<ENetHost*> hosts;
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = server_->port();
  for (int i = 0; i < 8; ++i) {
    hosts.push_back(enet_host_create(nullptr, 1, 3, 0, 0));
    ASSERT_NE(hosts.back(), nullptr);
    ASSERT_NE(enet_host_connect(hosts.back(), &address, 3, 12345), nullptr);
  }
  int turnedAway = 0;
  EXPECT_TRUE(PumpUntil([&] {
    for (ENetHost* h : hosts) {
      ENetEvent e;
      while (enet_host_service(h, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_DISCONNECT) ++turnedAway;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
    }
    return turnedAway == 8;
  }));
  for (ENetHost* h : hosts) enet_host_destroy(h);
  std::size_t lines = 0;
  for (const LogEntry& e : log.entries())
    lines += e.message.find("turned away") != std::string::npos;
  EXPECT_EQ(lines, 5u);
}

// The socket's buffers are sized as asked, as far as the kernel allows.
TEST_F(EnetLink, SocketBuffersAreSizedForTheLoad) {
  EnetServerTransport& small = Listen({.socketBufferBytes = 64 << 10});
  const std::size_t granted = small.socketBufferBytes();
  server_.reset();
  EnetServerTransport& large = Listen({.socketBufferBytes = 4 << 20});
  EXPECT_GT(large.socketBufferBytes(), granted);
  EXPECT_GE(granted, 64u << 10);
}

}  // namespace
}  // namespace arena::net
