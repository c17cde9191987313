// Fuzzes the room server's message decoding and handling: the bytes of client packets, as the
// server core reads them off any transport.
//
// Connections 1 and 2 have joined room "40" with a good Hello, so the input reaches everything
// behind the handshake; connection 3 is connected and has said nothing yet. The input is a run
// of records: a control byte, a 16-bit little-endian length and that many bytes of packet. The
// control byte's low two bits pick the connection (0 and 1 are connection 1, 2 is 2, 3 is 3);
// 0x04 sends on the unreliable channel; 0x08 makes the record a departure of that connection
// instead of a packet; 0x10 lets 5 s pass first (handshake time-outs, room expiry).
//
// Whatever comes in, every packet the server sends must decode as a server's packet (so a join,
// however full the room, stays within what a joiner decodes), no room's state may pass its limits,
// an unreliable packet of several messages must fit a datagram, the server must never crash, and
// once everyone has left no room or connection may remain.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/link/Transport.h"
#include "net/server/RoomServer.h"
#include "net/wire/Protocol.h"

namespace {

using namespace arena::net;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "room_server_fuzz: %s\n", what.c_str());
  std::abort();
}

template <class M>
void MustDecode(Bytes body) {
  M message;
  std::string error;
  Check(DecodeBody(body, message, error), "the server sent an undecodable message: " + error);
}

void CheckServerPacket(Channel channel, Bytes packet) {
  PacketReader reader(packet, Sender::Server);
  MessageType type{};
  Bytes body;
  std::size_t messages = 0;
  while (reader.Next(type, body)) {
    ++messages;
    switch (type) {
      case MessageType::Joined:
        MustDecode<Joined>(body);
        break;
      case MessageType::JoinedPart:
        MustDecode<JoinedPart>(body);
        break;
      case MessageType::Spawn:
        MustDecode<Spawn>(body);
        break;
      case MessageType::RemoteDeltas:
        MustDecode<RemoteDeltas>(body);
        break;
      case MessageType::Echo:
        MustDecode<Echo>(body);
        break;
      case MessageType::Destroy:
        MustDecode<Destroy>(body);
        break;
      case MessageType::OwnerChanged:
        MustDecode<OwnerChanged>(body);
        break;
      case MessageType::TransformUpdate:
        MustDecode<TransformUpdate>(body);
        break;
      case MessageType::Pong:
        MustDecode<Pong>(body);
        break;
      case MessageType::Error:
        MustDecode<Error>(body);
        break;
      default:
        Check(false, std::string("the server sent a client's message: ") + MessageTypeName(type));
    }
  }
  Check(!reader.failed(), "the server sent a malformed packet: " + reader.error());
  if (channel == Channel::Unreliable && messages > 1) {
    Check(packet.size() <= wire_limits::kUnreliablePayload,
          "an unreliable packet of several messages outgrew a datagram");
  }
}

class FuzzTransport final : public Transport {
 public:
  void Step(double) override {}
  bool Poll(TransportEvent& event) override {
    if (incoming_.empty()) return false;
    event = std::move(incoming_.front());
    incoming_.pop_front();
    return true;
  }
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override {
    if (closed_.count(connection) != 0 || open_.count(connection) == 0) return false;
    CheckServerPacket(channel, packet);
    return true;
  }
  void Disconnect(ConnectionId connection, std::string_view) override {
    closed_.insert(connection);
  }

  void Open(ConnectionId c) {
    open_.insert(c);
    TransportEvent e;
    e.kind = TransportEvent::Kind::Connected;
    e.connection = c;
    incoming_.push_back(std::move(e));
  }
  void Deliver(ConnectionId c, Channel channel, std::vector<std::uint8_t> bytes) {
    if (closed_.count(c) != 0) return;
    TransportEvent e;
    e.kind = TransportEvent::Kind::Received;
    e.connection = c;
    e.channel = channel;
    e.bytes = std::move(bytes);
    incoming_.push_back(std::move(e));
  }
  void Depart(ConnectionId c) {
    if (closed_.count(c) != 0) return;
    closed_.insert(c);
    TransportEvent e;
    e.kind = TransportEvent::Kind::Disconnected;
    e.connection = c;
    e.reason = "gone";
    incoming_.push_back(std::move(e));
  }

 private:
  std::deque<TransportEvent> incoming_;
  std::set<ConnectionId> open_;
  std::set<ConnectionId> closed_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  arena::Log log;
  log.SetMaxEntries(64);
  FuzzTransport transport;
  RoomServerOptions options;
  options.appKeys = {"arena-key"};
  options.maxClientsPerRoom = 6;
  options.maxRooms = 4;
  RoomServer server(transport, log, options);

  double now = 0;
  for (ConnectionId c : {1u, 2u, 3u}) transport.Open(c);
  for (ConnectionId c : {1u, 2u}) {
    transport.Deliver(c, Channel::Reliable,
                      EncodeMessage(Hello{kProtocolVersion, "arena-key", "40"}));
  }
  server.Step(now);

  std::size_t pos = 0;
  for (int records = 0; records < 64 && pos + 3 <= size; ++records) {
    std::uint8_t control = data[pos];
    std::size_t length = data[pos + 1] | (std::size_t{data[pos + 2]} << 8);
    pos += 3;
    length = std::min(length, size - pos);
    ConnectionId c = (control & 3) == 0 ? 1 : control & 3;
    if (control & 0x10) now += 5;
    if (control & 0x08) {
      transport.Depart(c);
    } else {
      transport.Deliver(c, (control & 0x04) ? Channel::Unreliable : Channel::Reliable,
                        std::vector<std::uint8_t>(data + pos, data + pos + length));
      pos += length;
    }
    now += 0.05;
    server.Step(now);
    for (const char* name : {"40", "41", "42", "43"}) {
      const ServerRoom* room = server.FindRoom(name);
      if (room == nullptr) continue;
      Check(room->stateBytes() <= options.limits.roomBytes, "a room's state passed its limit");
      Check(room->objectCount() <= options.limits.objects,
            "a room holds more objects than allowed");
    }
  }
  // Everyone leaves; the rooms must go.
  for (ConnectionId c : {1u, 2u, 3u}) transport.Depart(c);
  now += 100;
  server.Step(now);
  Check(server.roomCount() == 0, "a room outlived its clients");
  Check(server.connectionCount() == 0, "a connection outlived its departure");
  return 0;
}
