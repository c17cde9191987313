/*
 * Turns transport events into connections, room membership and calls on rooms, then sends each
 * member what its room has queued. A step runs in a fixed order: poll events, Flush, Expire, and
 * last forget the connections closed on the way. Until then a closed connection stays in
 * connections_ and is listed in closing_, so references to it and loops over the list stay valid,
 * and code that meets one has to check for it. Rooms are owned by rooms_; a connection only points
 * at its room, and Depart clears that pointer.
 */
#include "net/server/RoomServer.h"

#include <algorithm>

#include "engine/Log.h"

namespace arena::net {

namespace {
// Reliable packets are cut at message boundaries to about this size, so a large join reaches a
// client as several packets rather than one that nears the link's packet limit.
constexpr std::size_t kReliablePacketBytes = 256 << 10;

// Accepts the characters from space to '~'. A byte of 0x80 or more fails whether char is signed
// (it is negative) or unsigned (it is above the range).
bool ValidRoomName(const std::string& name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) { return ch >= 0x20 && ch < 0x7F; });
}
}  // namespace

RoomServer::RoomServer(Transport& transport, Log& log, RoomServerOptions options)
    : transport_(transport), log_(log), options_(std::move(options)), refusals_(log) {}

// The transport must outlive the server, which still sends on it here. The Error has to go before
// Disconnect, because a closed connection takes no more packets.
RoomServer::~RoomServer() {
  for (const Connection& c : connections_) {
    std::vector<std::uint8_t> bye =
        EncodeMessage(Error{ErrorCode::ServerClosing, "server closing"});
    transport_.Send(c.id, Channel::Reliable, bye);
    transport_.Disconnect(c.id, "server closing");
  }
}

// connections_ is kept sorted by id, which this binary search relies on. It gives the place of
// `id`, or where it would be inserted, so callers must compare the id before using the result.
std::vector<RoomServer::Connection>::iterator RoomServer::Place(ConnectionId id) {
  return std::lower_bound(connections_.begin(), connections_.end(), id,
                          [](const Connection& c, ConnectionId v) { return c.id < v; });
}

// The pointer holds only until a connection is inserted or erased, as both may move the others in
// the vector.
RoomServer::Connection* RoomServer::FindConnection(ConnectionId id) {
  auto it = Place(id);
  return it != connections_.end() && it->id == id ? &*it : nullptr;
}

void RoomServer::Forget(ConnectionId id) {
  auto it = Place(id);
  if (it != connections_.end() && it->id == id) connections_.erase(it);
}

const ServerRoom* RoomServer::FindRoom(const std::string& name) const {
  auto it = rooms_.find(name);
  return it == rooms_.end() ? nullptr : it->second.get();
}

void RoomServer::Step(double now) {
  now_ = now;
  // The time is set before the transport moves and before events are handled, because log windows,
  // budgets and timeouts in this step are all measured against it.
  refusals_.SetNow(now);
  transport_.Step(now);
  TransportEvent& e = event_;
  while (transport_.Poll(e)) {
    switch (e.kind) {
      case TransportEvent::Kind::Connected: {
        Connection fresh{e.connection, now, nullptr, kNoClient, e.address, 0, now};
        fresh.allowance =
            static_cast<double>(options_.clientBytesPerSecond) * options_.clientStartSeconds;
        auto it = Place(e.connection);
        if (it != connections_.end() && it->id == e.connection) {
          *it = fresh;
        } else {
          connections_.insert(it, fresh);
        }
        break;
      }
      case TransportEvent::Kind::Disconnected:
        if (Connection* c = FindConnection(e.connection)) {
          // The room is left first: Forget erases the entry that `c` points to.
          Depart(*c);
          Forget(e.connection);
        }
        break;
      case TransportEvent::Kind::Received:
        if (Connection* c = FindConnection(e.connection)) OnReceived(*c, e.channel, e.bytes);
        break;
    }
  }
  Flush();
  Expire();
  // Left to the end because Handle, Refuse and Drop run while a reference to the connection or a
  // loop over the list is in use.
  for (ConnectionId id : closing_) Forget(id);
  closing_.clear();
}

void RoomServer::OnReceived(Connection& c, Channel, const std::vector<std::uint8_t>& packet) {
  // One step may poll several packets of a connection, and an earlier one may have closed it.
  // Later ones are ignored rather than answered with a second Error.
  if (std::find(closing_.begin(), closing_.end(), c.id) != closing_.end()) return;
  if (!Spend(c, packet.size())) {
    Drop(c,
         "sent more than its budget of " + std::to_string(options_.clientBytesPerSecond) +
             " bytes a second",
         ErrorCode::OverLimit);
    return;
  }
  PacketReader reader(packet, Sender::Client);
  MessageType type{};
  Bytes body;
  std::string error;
  bool active = false;
  while (reader.Next(type, body)) {
    if (!Handle(c, type, body, error)) {
      Drop(c, error);
      return;
    }
    // Leave and a refused Hello count as handled but close the connection, so the rest of the
    // packet must not be read: it would be taken as messages before Hello.
    if (std::find(closing_.begin(), closing_.end(), c.id) != closing_.end()) return;
    // A packet of nothing but pings marks the client as heard, which lets Flush send to it, but
    // leaves activeAt alone. A client that only pings can thus still be dropped as idle.
    active = active || type != MessageType::Ping;
  }
  // The messages ahead of the broken part have already taken effect and are not undone.
  if (reader.failed()) {
    Drop(c, reader.error());
    return;
  }
  if (c.room != nullptr) {
    if (RoomMember* m = c.room->FindMember(c.client)) {
      m->heard = true;
      if (active) m->activeAt = now_;
    }
  }
}

bool RoomServer::Spend(Connection& c, std::size_t bytes) {
  // A rate of 0 turns the budget off.
  if (options_.clientBytesPerSecond == 0) return true;
  const double rate = static_cast<double>(options_.clientBytesPerSecond);
  c.allowance = std::min(rate, c.allowance + rate * std::max(0.0, now_ - c.allowanceAt));
  c.allowanceAt = now_;
  // A packet over the allowance takes nothing from it; the caller drops the connection instead.
  if (static_cast<double>(bytes) > c.allowance) return false;
  c.allowance -= static_cast<double>(bytes);
  return true;
}

// False means the message was bad, with the reason in `error`, and makes the caller drop the
// connection. True also covers a Hello that was refused and a Leave, which have closed the
// connection themselves.
bool RoomServer::Handle(Connection& c, MessageType type, Bytes body, std::string& error) {
  if (type == MessageType::Hello) {
    if (c.room != nullptr) {
      error = "a second Hello";
      return false;
    }
    return HandleHello(c, body, error);
  }
  if (c.room == nullptr) {
    error = std::string(MessageTypeName(type)) + " before Hello";
    return false;
  }
  ServerRoom& room = *c.room;
  ClientId client = c.client;
  switch (type) {
    case MessageType::Spawn:
      return DecodeAnd<Spawn>(body, error,
                              [&](Spawn& m) { return room.OnSpawn(client, m, error); });
    case MessageType::ModelDeltas:
      return DecodeBody(body, deltas_, error) && room.OnModelDeltas(client, deltas_, error);
    case MessageType::Destroy:
      return DecodeAnd<Destroy>(body, error, [&](Destroy& m) { room.OnDestroy(client, m); });
    case MessageType::RequestOwnership:
      return DecodeAnd<RequestOwnership>(
          body, error, [&](RequestOwnership& m) { room.OnRequestOwnership(client, m); });
    case MessageType::ClearOwnership:
      return DecodeAnd<ClearOwnership>(
          body, error, [&](ClearOwnership& m) { room.OnClearOwnership(client, m); });
    case MessageType::TransformUpdate:
      return DecodeAnd<TransformUpdate>(body, error,
                                        [&](TransformUpdate& m) { room.OnTransform(client, m); });
    case MessageType::Ping:
      return DecodeAnd<Ping>(body, error, [&](Ping& m) {
        if (RoomMember* member = room.FindMember(client)) {
          // The Pong joins the member's reliable queue behind what is already there, and goes out
          // with it in Flush.
          AppendMessage(member->reliable, Pong{m.nonce});
        }
      });
    case MessageType::Leave:
      return DecodeAnd<Leave>(body, error, [&](Leave&) {
        // Disconnecting one's own side raises no event, so leaving the room and listing the
        // connection for removal have to happen here.
        Depart(c);
        transport_.Disconnect(c.id, "left the room");
        closing_.push_back(c.id);
      });
    default:
      error = std::string(MessageTypeName(type)) + " is not sent by a client";
      return false;
  }
}

// The checks run before anything is stored, so a client refused for its version, key, room name or
// the room limits leaves no room behind. Each refusal returns true, since Refuse has already
// answered and closed the connection.
bool RoomServer::HandleHello(Connection& c, Bytes body, std::string& error) {
  Hello hello;
  if (!DecodeBody(body, hello, error)) return false;
  if (hello.protocolVersion != kProtocolVersion) {
    Refuse(c, ErrorCode::ProtocolVersion,
           "protocol version " + std::to_string(hello.protocolVersion) +
               " is not spoken here (this server speaks " + std::to_string(kProtocolVersion) + ")");
    return true;
  }
  if (!options_.appKeys.empty() && std::find(options_.appKeys.begin(), options_.appKeys.end(),
                                             hello.appKey) == options_.appKeys.end()) {
    Refuse(c, ErrorCode::AppKey, "application key not accepted");
    return true;
  }
  if (!ValidRoomName(hello.roomName)) {
    Refuse(c, ErrorCode::BadRoomName, "room names are 1 to 64 printable characters");
    return true;
  }
  // The limits on rooms apply only to a Hello that would open one; joining an existing room passes
  // them. A limit of 0 means none. With roomsPerAddress at 2, an address that has two rooms open
  // is refused a third but may still join others.
  const bool opens = rooms_.count(hello.roomName) == 0;
  if (opens && options_.maxRooms != 0 && rooms_.size() >= options_.maxRooms) {
    Refuse(c, ErrorCode::RoomFull,
           "this server holds at most " + std::to_string(options_.maxRooms) + " rooms");
    return true;
  }
  auto held = roomsByAddress_.find(c.address);
  if (opens && options_.roomsPerAddress != 0 && held != roomsByAddress_.end() &&
      held->second >= options_.roomsPerAddress) {
    Refuse(c, ErrorCode::OverLimit,
           "this address has opened " + std::to_string(options_.roomsPerAddress) +
               " rooms, the most it may hold open");
    return true;
  }
  auto& slot = rooms_[hello.roomName];
  if (!slot) {
    slot = std::make_unique<ServerRoom>(hello.roomName, log_, refusals_, options_.limits);
    slot->SetOpener(c.address);
    // Counted against the address that opened the room, whoever is in it later. Expire takes it
    // back when the room closes.
    ++roomsByAddress_[c.address];
  }
  if (slot->memberCount() >= options_.maxClientsPerRoom) {
    Refuse(c, ErrorCode::RoomFull, "room " + hello.roomName + " is full");
    return true;
  }
  c.room = slot.get();
  c.client = slot->Join(c.id);
  // Idle time starts at the join, so a client that says nothing after its Hello gets the full
  // period.
  if (RoomMember* m = slot->FindMember(c.client)) m->activeAt = now_;
  return true;
}

// Used for connections that are in no room, so there is no membership to end and no queue to send
// first. The log key is the address, not the connection id, so reconnecting does not start a new
// burst of lines.
void RoomServer::Refuse(Connection& c, ErrorCode code, const std::string& reason) {
  refusals_.Info("address " + c.address,
                 [&] { return "connection " + std::to_string(c.id) + " refused: " + reason; });
  transport_.Send(c.id, Channel::Reliable, EncodeMessage(Error{code, reason}));
  transport_.Disconnect(c.id, reason);
  closing_.push_back(c.id);
}

void RoomServer::Drop(Connection& c, const std::string& reason, ErrorCode code) {
  // Built before Depart, which clears the room and client number that it names.
  std::string who = c.room ? "client " + std::to_string(c.client) + " in room " + c.room->name()
                           : "connection " + std::to_string(c.id);
  const char* what = code == ErrorCode::BadMessage ? " sent bad bytes (" : " dropped (";
  log_.Error(who + what + reason + "); disconnecting it");
  // What was queued for it still goes first, so the Error is the last thing it reads.
  std::vector<std::uint8_t> out;
  if (c.room != nullptr) {
    // Taking the queue out of the member leaves it nothing that could be sent a second time.
    if (RoomMember* m = c.room->FindMember(c.client)) out = std::move(m->reliable);
  }
  AppendMessage(out, Error{code, reason});
  SendReliable(c.id, out);
  transport_.Disconnect(c.id, reason);
  Depart(c);
  closing_.push_back(c.id);
}

// Clearing the room makes a second call do nothing, so callers need not know whether the client
// has already left.
void RoomServer::Depart(Connection& c) {
  if (c.room == nullptr) return;
  c.room->Leave(c.client, now_);
  c.room = nullptr;
  c.client = kNoClient;
}

void RoomServer::Flush() {
  for (auto& [name, room] : rooms_) {
    for (RoomMember& m : room->members()) {
      // Collected even for a member that will be held back, because ClearStep ends the step for
      // the whole room below and the transforms must be kept aside before that.
      room->CollectTransforms(m, transforms_);
      // Without pacing each step sends. With it, output goes out when the client was heard from or
      // has waited long enough: at a pace of 0.05 and steps of 0.02, output first held at 0 leaves
      // at 0.06, the first step at or past the limit.
      const bool send = options_.paceSeconds <= 0 || m.heard ||
                        (m.holding && now_ - m.heldSince >= options_.paceSeconds);
      m.heard = false;
      if (!send) {
        for (std::size_t i = 0; i < transforms_.size(); ++i) {
          m.heldTransforms.Append(transforms_[i], wire_limits::kUnreliablePayload);
        }
        // The wait is timed from the first thing held. Later output does not restart it, so a
        // steady stream cannot put off sending. Reliable bytes simply stay in the member's own
        // queue meanwhile.
        if (!m.holding && (!m.reliable.empty() || m.heldTransforms.size() > 0)) {
          m.holding = true;
          m.heldSince = now_;
        }
        continue;
      }
      if (!m.reliable.empty()) {
        SendReliable(m.connection, m.reliable);
        m.reliable.clear();
      }
      // Held packets go before this step's, so older transforms are sent ahead of newer ones.
      for (std::size_t i = 0; i < m.heldTransforms.size(); ++i) {
        transport_.Send(m.connection, Channel::Unreliable, m.heldTransforms[i]);
      }
      for (std::size_t i = 0; i < transforms_.size(); ++i) {
        transport_.Send(m.connection, Channel::Unreliable, transforms_[i]);
      }
      m.heldTransforms.clear();
      m.holding = false;
    }
    room->ClearStep();
  }
}

// Leaves `bytes` as it is; a caller that keeps the queue must clear it. Longer output is read back
// as server messages to find where each one ends.
void RoomServer::SendReliable(ConnectionId connection, std::vector<std::uint8_t>& bytes) {
  if (bytes.size() <= kReliablePacketBytes) {
    transport_.Send(connection, Channel::Reliable, bytes);
    return;
  }
  const Bytes all(bytes);
  PacketReader reader(all, Sender::Server);
  MessageType type{};
  Bytes body;
  std::size_t begin = 0;
  std::size_t end = 0;
  while (reader.Next(type, body)) {
    // The end of this message as an offset into the whole, found from where its body lies in the
    // buffer.
    const std::size_t next = static_cast<std::size_t>(body.data() + body.size() - all.data());
    // Cuts before the message that would pass the limit. Three messages of 100 KiB go as 200 and
    // then 100. The check on `end` keeps an empty packet from being sent when one message alone is
    // over the limit; that one goes whole.
    if (next - begin > kReliablePacketBytes && end > begin) {
      transport_.Send(connection, Channel::Reliable, all.subspan(begin, end - begin));
      begin = end;
    }
    end = next;
  }
  if (end > begin) transport_.Send(connection, Channel::Reliable, all.subspan(begin, end - begin));
}

void RoomServer::Expire() {
  for (Connection& c : connections_) {
    // A connection refused earlier in this step also has no room and is still in the list, so
    // without the look at closing_ it would be refused twice.
    if (c.room == nullptr && now_ - c.openedAt > options_.handshakeTimeout &&
        std::find(closing_.begin(), closing_.end(), c.id) == closing_.end()) {
      Refuse(
          c, ErrorCode::NoHandshake,
          "no Hello within " + std::to_string(static_cast<int>(options_.handshakeTimeout)) + " s");
    }
  }
  if (options_.idleAloneSeconds > 0) {
    for (Connection& c : connections_) {
      // Silence matters only for a client alone in its room; with company it may stay quiet.
      // Connections closed in this step have no room left and are skipped here.
      if (c.room == nullptr || c.room->memberCount() != 1) continue;
      const RoomMember* m = c.room->FindMember(c.client);
      if (m != nullptr && now_ - m->activeAt > options_.idleAloneSeconds) {
        Drop(c,
             "alone in its room and silent for " +
                 std::to_string(static_cast<int>(options_.idleAloneSeconds)) + " s",
             ErrorCode::Idle);
      }
    }
  }
  refusals_.Sweep();
  // Comes after the drops above, so a room they emptied is looked at in the same step. Erasing
  // destroys the room, which needs it to be empty: members' connections point at it.
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    ServerRoom& room = *it->second;
    if (room.empty() && now_ - room.emptySince() >= options_.emptyRoomLifetime) {
      log_.Info("room " + room.name() + " closed");
      // Gives the opener's address its place back. A count of 2 becomes 1 and stays; a count of 1
      // becomes 0 and is erased, so the map holds only addresses with open rooms.
      auto count = roomsByAddress_.find(room.opener());
      if (count != roomsByAddress_.end() && --count->second == 0) roomsByAddress_.erase(count);
      it = rooms_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace arena::net
