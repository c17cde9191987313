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
//
// Against hostile clients: each room's state is bounded (RoomLimits), so it stays joinable; a
// client sending more bytes a second than its budget is dropped, not the members it floods;
// rooms count against the address that opened them; a member alone in its room that says
// nothing is dropped in time; and refusals are logged a few lines per client at most.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/link/RefusalLog.h"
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
  // What one room may hold.
  RoomLimits limits;
  // Bytes a client may send a second, a second's worth at once at most; one sending more is
  // dropped, so those it would flood keep up. A player's ticks take a few KB a second. 0: no
  // limit.
  std::size_t clientBytesPerSecond = 64 << 10;
  // A new client starts with this share of a second's worth, its allowance growing at the
  // budget's rate: every byte of a burst lies ahead of the echoes of the members it reaches, so
  // a flood that starts as it joins is dropped before much of it is relayed.
  double clientStartSeconds = 0.125;
  // Rooms that connections from one address may have opened and still open; a Hello that would
  // open one more is refused. 0: no limit.
  std::size_t roomsPerAddress = 0;
  // Seconds a member alone in its room may send nothing but pings before it is dropped. 0: never.
  double idleAloneSeconds = 0;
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
    std::string address;
    // Send budget: bytes it may still send, as of `allowanceAt`.
    double allowance = 0;
    double allowanceAt = 0;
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
  // Disconnects a client for what it sent, with an Error saying why.
  void Drop(Connection& c, const std::string& reason, ErrorCode code = ErrorCode::BadMessage);
  // Takes a packet's bytes out of the client's send budget; false when it has not enough.
  bool Spend(Connection& c, std::size_t bytes);
  void SendReliable(ConnectionId connection, std::vector<std::uint8_t>& bytes);
  void Depart(Connection& c);
  void Flush();
  void Expire();

  Transport& transport_;
  Log& log_;
  RoomServerOptions options_;
  double now_ = 0;
  std::vector<Connection> connections_;  // by id
  std::map<std::string, std::unique_ptr<ServerRoom>> rooms_;
  std::map<std::string, std::size_t> roomsByAddress_;  // rooms open, by the address that opened
  RefusalLog refusals_;
  std::vector<ConnectionId> closing_;  // dropped during this step; forgotten at its end
  // Kept across steps so their buffers are reused.
  TransportEvent event_;
  PacketList transforms_;
  ModelDeltas deltas_;
};

}  // namespace arena::net
