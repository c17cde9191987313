// A real `arena room-server` with six honest `arena room-load` players in one room, while a
// hostile program on the same machine floods their room with valid deltas, leaves handshakes
// half open, opens room after room and sends state past every limit. The honest players must
// stay connected throughout; the attack's connections are dropped or refused with reasons.
// Echo round trips and the server's memory before, during and after are printed for the
// record, never asserted: they are wall-clock figures.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/ChildProcess.h"
#include "net/link/EnetTransport.h"
#include "net/testing/ProcessWatch.h"
#include "net/wire/PropertyStream.h"
#include "net/wire/Protocol.h"

namespace arena::net {
namespace {

using ::arena::testing::ArenaBin;
using ::arena::testing::Child;
using Clock = std::chrono::steady_clock;
using Packet = std::vector<std::uint8_t>;

const char* kAppKey = "arena-key";

// A client speaking the protocol itself, as an attacker's program would.
class RawClient {
 public:
  RawClient(const UdpAddress& server, std::string room) : room_(std::move(room)) {
    std::string error;
    transport_ = EnetClientTransport::Connect(server, {.timeoutSeconds = 3}, error);
  }
  // Takes in what came; says Hello once connected.
  void Pump() {
    if (!transport_) return;
    transport_->Step(std::chrono::duration<double>(Clock::now() - start_).count());
    TransportEvent e;
    while (transport_->Poll(e)) {
      if (e.kind == TransportEvent::Kind::Connected) {
        Send(EncodeMessage(Hello{kProtocolVersion, kAppKey, room_}));
      } else if (e.kind == TransportEvent::Kind::Disconnected) {
        closed = true;
      } else {
        Read(e.bytes);
      }
    }
    transport_->Flush();
  }
  void Send(const Packet& p) {
    if (transport_ && !closed)
      transport_->Send(EnetClientTransport::kConnection, Channel::Reliable, p);
  }
  bool joined = false;
  bool closed = false;
  ClientId id = kNoClient;
  std::vector<Error> errors;

 private:
  Clock::time_point start_ = Clock::now();  // the link's clock starts with the client
  void Read(const Packet& bytes) {
    PacketReader reader(bytes, Sender::Server);
    MessageType type{};
    Bytes body;
    std::string error;
    while (reader.Next(type, body)) {
      if (type == MessageType::Joined) {
        Joined j;
        if (DecodeBody(body, j, error)) {
          joined = true;
          id = j.clientId;
        }
      } else if (type == MessageType::Error) {
        Error m;
        if (DecodeBody(body, m, error)) errors.push_back(m);
      }
    }
  }
  std::string room_;
  std::unique_ptr<EnetClientTransport> transport_;
};

// A connect that is never answered: the handshake stays half open on the server. It comes from
// 127.0.0.2, an address of its own, as a flood from elsewhere on the network would.
class HalfOpen {
 public:
  explicit HalfOpen(const UdpAddress& server) {
    ENetAddress from{};
    enet_address_set_host(&from, "127.0.0.2");
    host_ = enet_host_create(&from, 1, 3, 0, 0);
    if (host_ == nullptr) return;
    ENetAddress to{};
    enet_address_set_host(&to, server.host.c_str());
    to.port = server.port;
    enet_host_connect(host_, &to, 3, 0);
    enet_host_flush(host_);
  }
  ~HalfOpen() {
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  HalfOpen(const HalfOpen&) = delete;
  HalfOpen& operator=(const HalfOpen&) = delete;

 private:
  ENetHost* host_ = nullptr;
};

double RssMegabytes(int pid) {
  return net::testing::ProcessWatch(pid).RssMegabytes().value_or(0);
}

// One of room-load's per-second lines: t, relayed/s, CPU, MB, up, down, p50, p99, gone.
struct LoadLine {
  double t = 0;
  double p99 = 0;
  int gone = 0;
};

std::optional<LoadLine> ParseLoadLine(const std::string& line) {
  std::istringstream in(line);
  LoadLine l;
  std::string relayed, cpu, mb, up, down, p50, p99;
  if (!(in >> l.t >> relayed >> cpu >> mb >> up >> down >> p50 >> p99 >> l.gone)) {
    return std::nullopt;
  }
  if (p99.size() < 3 || p99.substr(p99.size() - 2) != "ms") return std::nullopt;
  l.p99 = std::stod(p99.substr(0, p99.size() - 2));
  return l;
}

std::string Text(std::size_t n) {
  return std::string(n, 'x');
}

TEST(HostileClients, HonestPlayersStayWhileAnAttackerFloodsSpamsAndHalfOpens) {
  if (ArenaBin().empty()) GTEST_SKIP() << "ARENA_BIN is not set";
  Child server;
  ASSERT_TRUE(server.Start(
      {ArenaBin(), "room-server", "--port", "0", "--app-key", kAppKey, "--max-clients", "8"}));
  const std::string first = server.ReadLine();
  const std::size_t at = first.find("udp:127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << first << server.err();
  const std::string address = first.substr(at, first.find(' ', at) - at);
  UdpAddress udp;
  std::string error;
  ASSERT_TRUE(ParseUdpAddress(address, udp, error)) << error;

  Child honest;
  ASSERT_TRUE(
      honest.Start({ArenaBin(), "room-load", "--server", address, "--rooms", "1", "--clients", "6",
                    "--seconds", "8", "--warmup", "1", "--room-prefix", "honest", "--app-key",
                    kAppKey, "--server-pid", std::to_string(server.pid())}));
  std::vector<LoadLine> quiet;
  while (quiet.size() < 3) {
    std::string line = honest.ReadLine(20);
    ASSERT_FALSE(line.empty()) << honest.err();
    if (auto l = ParseLoadLine(line)) quiet.push_back(*l);
  }
  const double rssQuiet = RssMegabytes(server.pid());

  // The attack, for about three seconds.
  RawClient flooder(udp, "honest1");
  std::vector<std::unique_ptr<RawClient>> hoarders;
  for (int i = 0; i < 4; ++i)
    hoarders.push_back(std::make_unique<RawClient>(udp, "big" + std::to_string(i)));
  for (int i = 0; i < 10000 &&
                  !std::all_of(hoarders.begin(), hoarders.end(), [](auto& c) { return c->joined; });
       ++i) {
    for (auto& c : hoarders) c->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& c : hoarders) ASSERT_TRUE(c->joined) << server.err();
  std::vector<std::unique_ptr<RawClient>> spam;
  for (int i = 0; i < 40; ++i)
    spam.push_back(std::make_unique<RawClient>(udp, "spam" + std::to_string(i)));
  std::vector<std::unique_ptr<HalfOpen>> halfOpen;
  for (int i = 0; i < 300; ++i) halfOpen.push_back(std::make_unique<HalfOpen>(udp));
  // A newcomer arriving in the middle of it all still gets in.
  RawClient newcomer(udp, "honest1");

  Packet floodModel;
  const std::string flood = Text(8000);
  {
    WriteStream w(floodModel);
    w.WriteStringProperty(1, flood);
  }
  Packet bigModel;
  const std::string big = Text(60000);
  {
    WriteStream w(bigModel);
    w.WriteStringProperty(1, big);
  }
  double rssPeak = rssQuiet;
  std::uint32_t serial = 0;
  std::uint32_t update = 0;
  const auto attackStart = Clock::now();
  // A new client's send budget takes its first second to fill.
  auto nextHoard = attackStart + std::chrono::seconds(1);
  while (Clock::now() - attackStart < std::chrono::seconds(3)) {
    flooder.Pump();
    if (flooder.joined) {
      flooder.Send(EncodeMessage(ModelDeltas{++update, {{GivenSceneObjectId(7), 0, floodModel}}}));
    }
    for (auto& c : spam) c->Pump();
    for (auto& c : hoarders) c->Pump();
    newcomer.Pump();
    // Each hoarder grows one object by 60 KB a second, within its send budget: the object's
    // limit refuses all but the first.
    if (Clock::now() >= nextHoard) {
      nextHoard += std::chrono::seconds(1);
      ++serial;
      for (std::size_t i = 0; i < hoarders.size(); ++i) {
        RawClient& c = *hoarders[i];
        if (!c.joined) continue;
        c.Send(EncodeMessage(ModelDeltas{
            serial,
            {{GivenSceneObjectId(100 + static_cast<std::uint32_t>(i)), serial, bigModel}}}));
      }
    }
    rssPeak = std::max(rssPeak, RssMegabytes(server.pid()));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 50; ++i) {
    flooder.Pump();
    for (auto& c : spam) c->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  EXPECT_TRUE(newcomer.joined) << server.err();
  EXPECT_TRUE(flooder.closed);
  ASSERT_FALSE(flooder.errors.empty()) << server.err();
  EXPECT_EQ(flooder.errors.back().code, ErrorCode::OverLimit) << flooder.errors.back().reason;
  int spamJoined = 0;
  int spamRefused = 0;
  for (auto& c : spam) {
    spamJoined += c->joined ? 1 : 0;
    for (const Error& e : c->errors) spamRefused += e.code == ErrorCode::OverLimit ? 1 : 0;
  }
  // 127.0.0.1 opened the honest room, the hoarders' four and the spam's first ones: 16 in all.
  EXPECT_EQ(spamJoined, 11);
  EXPECT_EQ(spamRefused, 29);
  EXPECT_NE(server.err().find("(per object)"), std::string::npos) << server.err();
  for (auto& c : hoarders) EXPECT_FALSE(c->closed) << "refused, not dropped";

  // The attacker leaves (the half-open connects just stop).
  halfOpen.clear();
  spam.clear();
  hoarders.clear();

  std::vector<LoadLine> rest;
  std::string summary;
  while (true) {
    std::string line = honest.ReadLine(20);
    if (line.empty()) break;
    if (auto l = ParseLoadLine(line)) rest.push_back(*l);
    std::printf("hostile: room-load: %s\n", line.c_str());
    if (line.find("echo round trip") != std::string::npos ||
        line.find("players gone") != std::string::npos) {
      summary += line + "\n";
    }
  }
  EXPECT_EQ(honest.Wait(), 0) << honest.err();
  for (const LoadLine& l : rest) EXPECT_EQ(l.gone, 0) << "at " << l.t << " s\n" << server.err();
  EXPECT_NE(summary.find(" 0 players gone"), std::string::npos) << summary;

  // Figures for the record.
  double quietP99 = 0;
  for (std::size_t i = 1; i < quiet.size(); ++i) quietP99 = std::max(quietP99, quiet[i].p99);
  double attackP99 = 0;
  double afterP99 = 0;
  for (const LoadLine& l : rest) {
    (l.t <= quiet.back().t + 3 ? attackP99 : afterP99) =
        std::max(l.t <= quiet.back().t + 3 ? attackP99 : afterP99, l.p99);
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double rssAfter = RssMegabytes(server.pid());
  std::printf(
      "hostile: echo p99 quiet %.2f ms, under attack %.2f ms, after %.2f ms; server memory "
      "quiet %.1f MB, peak %.1f MB, after %.1f MB\n%s",
      quietP99, attackP99, afterP99, rssQuiet, rssPeak, rssAfter, summary.c_str());
#if !defined(__SANITIZE_ADDRESS__)
  // Memory, not time: most of what the attack took is given back once it left (a sanitizer's
  // allocator keeps freed memory on purpose, so only a plain build can tell).
  EXPECT_LE(rssAfter, rssQuiet + std::max(1.0, 0.5 * (rssPeak - rssQuiet)))
      << "quiet " << rssQuiet << " MB, peak " << rssPeak << " MB";
#endif
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
}

}  // namespace
}  // namespace arena::net
