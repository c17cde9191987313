#pragma once
// The room server core: rooms by name, made on the first join and dropped once empty (after
// `emptyRoomLifetime`). It knows its transport only through the Transport interface and moves
// only in Step(now), so a test or `arena match` runs it in the same loop as the players and a
// server program wraps it around a socket transport.
//
// Each step: move the transport to `now`; handle every event that came (handshakes, messages,
// departures); send each client at most one reliable and one unreliable packet (split only when
// an unreliable one would outgrow a datagram); expire silent handshakes and empty rooms.
// A client whose bytes do not decode is sent an Error and disconnected; nobody else notices.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/link/Transport.h"
#include "net/server/ServerRoom.h"
#include "net/wire/Protocol.h"

namespace arena {
class Log;
}

namespace arena::net {

struct RoomServerOptions {
  // Application keys accepted in a Hello; empty accepts any.
  std::vector<std::string> appKeys;
  std::size_t maxClientsPerRoom = 32;
  // Rooms open at once; a Hello that would open one more is refused. 0: no limit.
  std::size_t maxRooms = 0;
  // Seconds a room stays after its last client left (its unflagged objects with it).
  double emptyRoomLifetime = 0;
  // Seconds a connection may take to send its Hello.
  double handshakeTimeout = 10;
  // Pacing: what a member is sent waits for the step in which that member sends something, or
  // this many seconds at most, so a player that sends every tick is sent one packet per channel
  // a tick, the echo of its own tick at once. 0 sends at every step.
  double paceSeconds = 0;
};

class RoomServer {
 public:
  RoomServer(Transport& transport, Log& log, RoomServerOptions options = {});
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  void Step(double now);

  std::size_t roomCount() const { return rooms_.size(); }
  const ServerRoom* FindRoom(const std::string& name) const;
  std::size_t connectionCount() const { return connections_.size(); }

 private:
  struct Connection {
    ConnectionId id = 0;
    double openedAt = 0;
    ServerRoom* room = nullptr;
    ClientId client = kNoClient;
  };

  // The connection with `id`, or where it would go.
  std::vector<Connection>::iterator Place(ConnectionId id);
  Connection* FindConnection(ConnectionId id);
  void Forget(ConnectionId id);
  void OnReceived(Connection& c, Channel channel, const std::vector<std::uint8_t>& packet);
  // False with `error` when the message breaks the protocol.
  bool Handle(Connection& c, MessageType type, Bytes body, std::string& error);
  bool HandleHello(Connection& c, Bytes body, std::string& error);
  void Refuse(Connection& c, ErrorCode code, const std::string& reason);
  void Drop(Connection& c, const std::string& reason);
  void Depart(Connection& c);
  void Flush();
  void Expire();

  Transport& transport_;
  Log& log_;
  RoomServerOptions options_;
  double now_ = 0;
  std::vector<Connection> connections_;  // by id
  std::map<std::string, std::unique_ptr<ServerRoom>> rooms_;
  std::vector<ConnectionId> closing_;  // dropped during this step; forgotten at its end
  // Kept across steps so their buffers are reused.
  TransportEvent event_;
  PacketList transforms_;
  ModelDeltas deltas_;
};

}  // namespace arena::net
