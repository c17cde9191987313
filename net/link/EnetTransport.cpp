#include "net/link/EnetTransport.h"

#include <enet/enet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/Log.h"

namespace arena::net {
namespace {

// Frames of the room link (FrameLink) travel unsequenced on channel 1, which ENet neither
// acknowledges nor holds back; the link does its own acknowledging inside the frames. Only the
// last frames before closing go on channel 0, ENet-reliable, since nothing would send them again.
constexpr std::uint8_t kFinalFrameChannel = 0;
constexpr std::uint8_t kFrameChannel = 1;
constexpr std::uint8_t kNoteChannel = 2;
constexpr std::size_t kChannelCount = 3;
constexpr std::size_t kMaxNoteBytes = 512;
// A client takes packets this large from its server (a big room's whole state).
constexpr std::size_t kLargestServerPacket = 16u << 20;
// Sent with every connect, so a stray ENet program is turned away before it costs a room slot.
constexpr enet_uint32 kConnectTag = 0x41524E31;

// Disconnect codes on the wire; ENet itself reports a timeout as 0.
enum : enet_uint32 {
  kCodeTimeout = 0,
  kCodeClosed = 1,
  kCodeNotRoomClient = 2,
  kCodeTooFarBehind = 3,
  kCodePacketTooLarge = 4,
  kCodeBadFrame = 5,
};

// Connection ids: the peer slot in the low bits, a per-slot generation above.
constexpr unsigned kSlotBits = 13;
constexpr ConnectionId kSlotMask = (1u << kSlotBits) - 1;
constexpr std::uint32_t kMaxGeneration = (1u << (32 - kSlotBits)) - 1;

// Most peers a host may have (ENet's peer id space).
constexpr std::size_t kMaxPeers = ENET_PROTOCOL_MAXIMUM_PEER_ID;
// How often a server Flush looks at every busy connection for paced packets and link timers.
constexpr double kSweepSeconds = 0.005;
// How often a server Step looks for handshakes left half open.
constexpr double kHandshakeSweepSeconds = 0.25;
// Upper bound on ENet service calls in one Step, so a flood cannot keep a step going forever.
constexpr int kMaxServiceRounds = 64;

void InitializeEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

enet_uint32 Milliseconds(double seconds) {
  if (!(seconds > 0)) return 1;
  return static_cast<enet_uint32>(std::min(seconds * 1000.0, 3600.0 * 1000.0));
}

bool WaitReadable(int socket, double seconds) {
  pollfd fd{socket, POLLIN, 0};
  double s = std::max(0.0, seconds);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(s);
  ts.tv_nsec = static_cast<long>((s - static_cast<double>(ts.tv_sec)) * 1e9);
  int r = ppoll(&fd, 1, &ts, nullptr);
  return !(r < 0 && errno == EINTR);
}

bool Readable(int socket) {
  pollfd fd{socket, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

bool ResolveAddress(const UdpAddress& address, ENetAddress& out, std::string& error) {
  out.port = address.port;
  if (enet_address_set_host(&out, address.host.c_str()) != 0) {
    error = "cannot resolve host \"" + address.host + "\"";
    return false;
  }
  return true;
}

std::string HostOf(const ENetAddress& address) {
  char text[64] = {};
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return "unknown";
  return text;
}

std::string AddressKey(const ENetAddress& address) {
  return "address " + HostOf(address);
}

std::string Truncated(std::span<const std::uint8_t> bytes) {
  std::size_t n = std::min(bytes.size(), kMaxNoteBytes);
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

}  // namespace

// ENet's unsequenced channel as the frame link's carrier: each frame is handed to ENet for its
// next flush. A frame larger than one datagram (a single large unreliable packet) goes as
// unreliable fragments; a last frame goes ENet-reliable, since nothing would send it again.
class EnetCarrier final : public DatagramCarrier {
 public:
  explicit EnetCarrier(ENetPeer* peer) : peer_(peer) {}
  void SendDatagram(double, std::span<const std::uint8_t> f, bool last) override {
    enet_uint32 flags = last                         ? ENET_PACKET_FLAG_RELIABLE
                        : f.size() + 64 > peer_->mtu ? ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
                                                     : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* p = enet_packet_create(f.data(), f.size(), flags);
    if (p == nullptr) return;
    if (enet_peer_send(peer_, last ? kFinalFrameChannel : kFrameChannel, p) < 0) {
      enet_packet_destroy(p);
    }
  }

 private:
  ENetPeer* peer_;
};

// ENet pings a peer it has not heard from for a ping interval, and counts as hearing only the
// acknowledgements of its own reliable commands; frames are never ENet-acknowledged. So while
// frames come, the peer's ping interval is set longer than any gap between them, and a busy link
// carries no pings; once none has come for the interval asked for, it is set back, and ENet
// pings at once (its last acknowledgement is old by then) and times the peer out as it would.
class FrameLiveness {
 public:
  // An hour: a link that never pauses that long for a frame costs at most a ping an hour.
  static constexpr enet_uint32 kBusyPingMs = 3600 * 1000;

  // A frame came at `now`. True when this turned pings off (the link was quiet before).
  bool Heard(ENetPeer* peer, double now) {
    lastHeard_ = now;
    if (busy_) return false;
    busy_ = true;
    enet_peer_ping_interval(peer, kBusyPingMs);
    return true;
  }
  // Pings back on once no frame has come for `pingSeconds`. True while pings stay off.
  bool Check(ENetPeer* peer, double now, double pingSeconds) {
    if (!busy_) return false;
    if (now - lastHeard_ < pingSeconds) return true;
    busy_ = false;
    enet_peer_ping_interval(peer, Milliseconds(pingSeconds));
    return false;
  }

 private:
  bool busy_ = false;
  double lastHeard_ = 0;
};

namespace {

FrameLinkOptions LinkOptions(std::size_t maxIncomingPacketBytes, bool joinPackets = false) {
  FrameLinkOptions o;
  o.maxIncomingPacketBytes = maxIncomingPacketBytes;
  o.joinPackets = joinPackets;
  return o;
}

void SendNote(ENetPeer* peer, std::string_view note) {
  if (note.empty()) return;
  std::size_t n = std::min(note.size(), kMaxNoteBytes);
  ENetPacket* p = enet_packet_create(note.data(), n, ENET_PACKET_FLAG_RELIABLE);
  if (p != nullptr && enet_peer_send(peer, kNoteChannel, p) < 0) enet_packet_destroy(p);
}

// Transforms are latest-wins: ENet's throttle, which drops unreliable packets when round trips
// wobble, would only lose transforms. The server sends this to each client as it connects, and ENet
// applies it at both ends.
void DisableThrottle(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                               ENET_PEER_PACKET_THROTTLE_SCALE, 0);
}

void ConfigurePeer(ENetPeer* peer, double timeoutSeconds, double pingIntervalSeconds) {
  enet_uint32 timeout = Milliseconds(timeoutSeconds);
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, timeout, timeout);
  enet_peer_ping_interval(peer, Milliseconds(pingIntervalSeconds));
}

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return ENET_NET_TO_HOST_32(v);
}

std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return ENET_NET_TO_HOST_16(v);
}

// Bytes of payload that follow a command of this kind, or 0 for commands without any.
std::size_t PayloadLength(std::uint8_t command, const std::uint8_t* c) {
  switch (command) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
      return Load16(c + offsetof(ENetProtocolSendReliable, dataLength));
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
      return Load16(c + offsetof(ENetProtocolSendUnreliable, dataLength));
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
      return Load16(c + offsetof(ENetProtocolSendUnsequenced, dataLength));
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      return Load16(c + offsetof(ENetProtocolSendFragment, dataLength));
    default:
      return 0;
  }
}

void AddTraffic(EnetTraffic& total, ENetHost* host) {
  total.datagramsSent += host->totalSentPackets;
  total.datagramsReceived += host->totalReceivedPackets;
  total.bytesSent += host->totalSentData;
  total.bytesReceived += host->totalReceivedData;
  host->totalSentPackets = 0;
  host->totalReceivedPackets = 0;
  host->totalSentData = 0;
  host->totalReceivedData = 0;
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  return text;
}

// Our hosts set no bandwidth limits, so the recalculation ENet runs once a second after a
// connect would only send every connected peer a command repeating the "unlimited" it was told
// when it connected: a datagram to each peer in one service call, which the players' echoes in
// that step wait behind. Forgotten after every service call, before it is due.
void SkipBandwidthRecalculation(ENetHost* host) {
  host->recalculateBandwidthLimits = 0;
}

// Runs ENet until nothing more waits, handing each event to `handle`, then `afterRound`.
template <class Handle, class AfterRound>
void ServiceAll(ENetHost* host, Handle&& handle, AfterRound&& afterRound) {
  ENetEvent event;
  for (int round = 0; round < kMaxServiceRounds; ++round) {
    const int serviced = enet_host_service(host, &event, 0);
    SkipBandwidthRecalculation(host);
    if (serviced <= 0) break;
    handle(event);
    while (enet_host_check_events(host, &event) > 0) handle(event);
    afterRound();
    if (!Readable(host->socket)) break;
  }
}

// A received packet is a frame for the link, or the closing note when it came on that channel.
FrameLink::Received TakePacket(double now, const ENetEvent& event, ConnectionId connection,
                               FrameLink& link, EventQueue& events, std::string& note,
                               std::string& error) {
  std::span<const std::uint8_t> bytes(event.packet->data, event.packet->dataLength);
  if (event.channelID == kNoteChannel) {
    note = Truncated(bytes);
    return FrameLink::Received::Ok;
  }
  return link.Receive(now, bytes, connection, events, error);
}

// Whether a received datagram opens a connection: a CONNECT command, sent to no peer yet.
bool IsConnect(std::span<const std::uint8_t> datagram) {
  if (datagram.size() < 2) return false;
  std::uint16_t field = Load16(datagram.data());
  std::size_t peerId =
      field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
  std::size_t pos = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  return pos < datagram.size() &&
         (datagram[pos] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
}

}  // namespace

// Stops quietly at anything malformed, which ENet then rejects by itself.
std::size_t LargestAnnouncedPacket(std::span<const std::uint8_t> datagram) {
  const std::uint8_t* data = datagram.data();
  std::size_t size = datagram.size();
  if (size < 2) return 0;
  std::uint16_t field = Load16(data);
  std::size_t pos = (field & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
  std::size_t largest = 0;
  while (pos + sizeof(ENetProtocolCommandHeader) <= size) {
    std::uint8_t command = data[pos] & ENET_PROTOCOL_COMMAND_MASK;
    std::size_t length =
        command < ENET_PROTOCOL_COMMAND_COUNT ? enet_protocol_command_size(command) : 0;
    if (length == 0 || pos + length > size) break;
    const std::uint8_t* c = data + pos;
    if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT ||
        command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT) {
      largest = std::max<std::size_t>(largest,
                                      Load32(c + offsetof(ENetProtocolSendFragment, totalLength)));
    }
    pos += length + PayloadLength(command, c);
  }
  return largest;
}

bool ParseUdpAddress(std::string_view text, UdpAddress& address, std::string& error) {
  constexpr std::string_view kScheme = "udp:";
  if (!text.starts_with(kScheme)) {
    error = "address \"" + std::string(text) + "\" does not start with udp:";
    return false;
  }
  std::string_view rest = text.substr(kScheme.size());
  std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "address \"" + std::string(text) + "\" is not udp:<host>:<port>";
    return false;
  }
  std::string_view host = rest.substr(0, colon);
  std::string_view port = rest.substr(colon + 1);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
      value > 65535) {
    error = "address \"" + std::string(text) + "\" has no port in 1..65535";
    return false;
  }
  address.host = std::string(host);
  address.port = static_cast<std::uint16_t>(value);
  return true;
}

std::string FormatUdpAddress(const UdpAddress& address) {
  return "udp:" + address.host + ":" + std::to_string(address.port);
}

// ---- server

struct EnetServerTransport::Slot {
  EnetServerTransport* owner = nullptr;
  ENetPeer* peer = nullptr;
  std::uint32_t generation = 0;
  ConnectionId connection = 0;  // 0 while the slot holds no open connection
  std::size_t oversize = 0;     // announced size of a refused packet
  std::string note;             // the closing note the client sent
  FrameLink link;
  EnetCarrier carrier{nullptr};
  FrameLiveness liveness;
  bool busy = false;           // in busy_: frames come, so ENet's pings are off
  double heldSince = 0;        // when the oldest unsent packet was queued (pacing)
  double handshakeSince = -1;  // link clock when a handshake was first seen in the slot; -1: none
  bool pending = false;        // in pending_: the link has something queued, in flight or owed
  bool heard = false;          // in heard_: the client sent something since the last Flush
  bool fresh = false;  // in fresh_: without pacing, Send queued something since the last Flush
};

EnetServerTransport::EnetServerTransport(const EnetServerOptions& options) : options_(options) {
  if (options_.log != nullptr) refusals_.emplace(*options_.log);
}

std::unique_ptr<EnetServerTransport> EnetServerTransport::Listen(const EnetServerOptions& options,
                                                                 std::string& error) {
  InitializeEnet();
  if (options.maxConnections == 0 || options.maxConnections > kMaxPeers) {
    error = "maximum connections must be 1.." + std::to_string(kMaxPeers);
    return nullptr;
  }
  ENetAddress address{};
  if (!ResolveAddress({options.host, options.port}, address, error)) return nullptr;
  ENetHost* host = enet_host_create(&address, options.maxConnections, kChannelCount, 0, 0);
  if (host == nullptr) {
    error = "cannot listen on " + options.host + ":" + std::to_string(options.port) +
            " (address in use or not local)";
    return nullptr;
  }
  std::unique_ptr<EnetServerTransport> t(new EnetServerTransport(options));
  t->host_ = host;
  // Outgoing packets may be as large as a room's whole state; incoming ones are held to the
  // client limit by Intercept before ENet reassembles anything.
  host->maximumPacketSize = std::max<std::size_t>(options.maxIncomingPacketBytes, 16u << 20);
  host->maximumWaitingData = 2 * options.maxIncomingPacketBytes + (64u << 10);
  host->intercept = &EnetServerTransport::Intercept;
  const int buffer = static_cast<int>(std::min<std::size_t>(options.socketBufferBytes, 1u << 30));
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, buffer);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, buffer);
  t->slots_.reserve(host->peerCount);
  for (std::size_t i = 0; i < host->peerCount; ++i) {
    auto slot = std::make_unique<Slot>();
    slot->owner = t.get();
    slot->peer = &host->peers[i];
    slot->carrier = EnetCarrier(slot->peer);
    host->peers[i].data = slot.get();
    t->slots_.push_back(std::move(slot));
  }
  return t;
}

EnetServerTransport::~EnetServerTransport() {
  if (host_ == nullptr) return;
  for (auto& slot : slots_) {
    if (slot->connection != 0) enet_peer_disconnect_now(slot->peer, kCodeClosed);
  }
  // Frees every packet still queued; their callbacks still find the slots.
  enet_host_destroy(host_);
}

std::uint16_t EnetServerTransport::port() const {
  ENetAddress bound{};
  if (enet_socket_get_address(host_->socket, &bound) != 0) return 0;
  return bound.port;
}

int EnetServerTransport::socketHandle() const {
  return host_->socket;
}

std::size_t EnetServerTransport::peersInUse() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) ++n;
  }
  return n;
}

EnetServerTransport::Slot* EnetServerTransport::Find(ConnectionId connection) const {
  if (connection == 0) return nullptr;
  std::size_t index = connection & kSlotMask;
  if (index >= slots_.size()) return nullptr;
  Slot* slot = slots_[index].get();
  return slot->connection == connection ? slot : nullptr;
}

std::size_t EnetServerTransport::queuedBytes(ConnectionId connection) const {
  Slot* slot = Find(connection);
  return slot != nullptr ? slot->link.queuedBytes() : 0;
}

int EnetServerTransport::Intercept(ENetHost* host, ENetEvent*) {
  // A peer's data is a slot of this transport (ENet clears it while a connect is being taken in);
  // a connect names no peer yet, so ask any.
  const EnetServerTransport* self = nullptr;
  for (std::size_t i = 0; i < host->peerCount && self == nullptr; ++i) {
    if (host->peers[i].data != nullptr) self = static_cast<Slot*>(host->peers[i].data)->owner;
  }
  if (self != nullptr && self->options_.maxConnectionsPerAddress != 0 &&
      IsConnect({host->receivedData, host->receivedDataLength}) &&
      self->PeersOf(host->receivedAddress) >= self->options_.maxConnectionsPerAddress) {
    return 1;  // dropped unread: it would take one more peer
  }
  std::size_t largest = LargestAnnouncedPacket({host->receivedData, host->receivedDataLength});
  if (largest == 0) return 0;
  std::uint16_t field = Load16(host->receivedData);
  std::size_t peerId =
      field & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if (peerId >= host->peerCount) return 0;
  ENetPeer* peer = &host->peers[peerId];
  auto* slot = static_cast<Slot*>(peer->data);
  if (slot == nullptr || slot->connection == 0 ||
      largest <= slot->owner->options_.maxIncomingPacketBytes)
    return 0;
  if (peer->address.host != host->receivedAddress.host ||
      peer->address.port != host->receivedAddress.port) {
    return 0;
  }
  if (slot->oversize == 0) slot->owner->violators_.push_back(slot);
  slot->oversize = std::max(slot->oversize, largest);
  return 1;  // dropped unread: nothing of it is reassembled
}

void EnetServerTransport::CloseSlot(Slot& slot, std::uint32_t code, std::string_view note,
                                    bool notice, std::string reason) {
  if (slot.connection == 0) return;
  if (notice) {
    if (refusals_) {
      refusals_->SetNow(now_);
      refusals_->Error(AddressKey(slot.peer->address), [&] {
        return "connection " + std::to_string(slot.connection) + " dropped: " + reason;
      });
    }
    TransportEvent e;
    e.kind = TransportEvent::Kind::Disconnected;
    e.connection = slot.connection;
    e.reason = std::move(reason);
    events_.push_back(std::move(e));
  }
  slot.connection = 0;
  --open_;
  unsent_ = true;
  if (!note.empty()) {
    // What the client has not acknowledged goes once more, this time ENet-reliable, ahead of
    // the goodbye: nothing would send it again after the close.
    SendFinalFrames(slot.link, slot.carrier, now_, frames_);
    SendNote(slot.peer, note);
    enet_peer_disconnect_later(slot.peer, code);
  } else {
    // Drops what is queued for the peer at once: that is the memory being given back.
    enet_peer_disconnect(slot.peer, code);
  }
  slot.link = FrameLink(LinkOptions(options_.maxIncomingPacketBytes, options_.joinPackets));
}

void EnetServerTransport::DropViolators() {
  for (Slot* slot : violators_) {
    std::size_t size = slot->oversize;
    slot->oversize = 0;
    CloseSlot(*slot, kCodePacketTooLarge, {}, true,
              "sent a packet of " + std::to_string(size) + " bytes, over the limit of " +
                  std::to_string(options_.maxIncomingPacketBytes));
  }
  violators_.clear();
}

void EnetServerTransport::Handle(const ENetEvent& event) {
  Slot& slot = *slots_[static_cast<std::size_t>(event.peer - host_->peers)];
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (event.data != kConnectTag) {
        if (refusals_) {
          refusals_->SetNow(now_);
          refusals_->Info(AddressKey(event.peer->address),
                          [] { return "turned away a connect from a non-room client"; });
        }
        enet_peer_disconnect_now(event.peer, kCodeNotRoomClient);
        return;
      }
      slot.handshakeSince = -1;
      slot.generation = slot.generation >= kMaxGeneration ? 1 : slot.generation + 1;
      slot.connection =
          (slot.generation << kSlotBits) | static_cast<ConnectionId>(event.peer - host_->peers);
      slot.note.clear();
      slot.oversize = 0;
      slot.link = FrameLink(LinkOptions(options_.maxIncomingPacketBytes, options_.joinPackets));
      event.peer->data = &slot;
      // The peer's ping interval starts afresh here, so what the slot's last connection heard
      // counts for nothing (it may still be on busy_; the next sweep takes it off).
      slot.liveness = FrameLiveness();
      ConfigurePeer(event.peer, options_.timeoutSeconds, options_.pingIntervalSeconds);
      DisableThrottle(event.peer);
      ++open_;
      TransportEvent e;
      e.kind = TransportEvent::Kind::Connected;
      e.connection = slot.connection;
      e.address = HostOf(event.peer->address);
      events_.push_back(std::move(e));
      return;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      if (slot.connection != 0) {
        if (!slot.heard) {
          slot.heard = true;
          heard_.push_back(&slot);
        }
        std::string error;
        if (event.channelID != kNoteChannel && slot.liveness.Heard(event.peer, now_) &&
            !slot.busy) {
          slot.busy = true;
          busy_.push_back(&slot);
        }
        switch (TakePacket(now_, event, slot.connection, slot.link, events_, slot.note, error)) {
          case FrameLink::Received::Ok:
            Track(slot);
            break;
          case FrameLink::Received::TooLarge:
            CloseSlot(slot, kCodePacketTooLarge, {}, true, std::move(error));
            break;
          case FrameLink::Received::Malformed:
            CloseSlot(slot, kCodeBadFrame, {}, true, "sent a malformed frame: " + error);
            break;
        }
      }
      enet_packet_destroy(event.packet);
      return;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      slot.handshakeSince = -1;
      if (slot.connection == 0) return;
      TransportEvent e;
      e.kind = TransportEvent::Kind::Disconnected;
      e.connection = slot.connection;
      if (event.data == kCodeTimeout) {
        e.reason = "timed out: no answer for " + Seconds(options_.timeoutSeconds) + " s";
        if (options_.log != nullptr) {
          options_.log->Info("connection " + std::to_string(slot.connection) + " " + e.reason);
        }
      } else if (!slot.note.empty()) {
        e.reason = slot.note;
      } else {
        e.reason = "the client closed the connection";
      }
      events_.push_back(std::move(e));
      slot.connection = 0;
      --open_;
      // What the link held for the client goes with it, not when the slot is next used.
      slot.link = FrameLink(LinkOptions(options_.maxIncomingPacketBytes, options_.joinPackets));
      slot.note.clear();
      return;
    }
    case ENET_EVENT_TYPE_NONE:
      return;
  }
}

void EnetServerTransport::Step(double now) {
  now_ = now;
  // Before servicing, so a peer whose frames stopped is pinged in this very service.
  if (now_ - lastLivenessSweep_ >= kSweepSeconds) {
    lastLivenessSweep_ = now_;
    std::erase_if(busy_, [&](Slot* slot) {
      if (slot->liveness.Check(slot->peer, now_, options_.pingIntervalSeconds)) return false;
      slot->busy = false;
      return true;
    });
  }
  ServiceAll(
      host_, [this](const ENetEvent& e) { Handle(e); }, [this] { DropViolators(); });
  unsent_ = false;  // servicing sent everything queued before it
  DropViolators();
  if (refusals_) {
    refusals_->SetNow(now_);
    refusals_->Sweep();
  }
  if (now_ - lastHandshakeSweep_ >= kHandshakeSweepSeconds) {
    lastHandshakeSweep_ = now_;
    ExpireHandshakes();
  }
}

void EnetServerTransport::ExpireHandshakes() {
  const double clock = now_;
  for (auto& s : slots_) {
    Slot& slot = *s;
    const ENetPeerState state = slot.peer->state;
    const bool shaking = slot.connection == 0 && (state == ENET_PEER_STATE_CONNECTING ||
                                                  state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                                                  state == ENET_PEER_STATE_CONNECTION_PENDING ||
                                                  state == ENET_PEER_STATE_CONNECTION_SUCCEEDED);
    if (!shaking) {
      slot.handshakeSince = -1;
      continue;
    }
    if (slot.handshakeSince < 0) {
      slot.handshakeSince = clock;
    } else if (clock - slot.handshakeSince >= options_.handshakeTimeoutSeconds) {
      slot.handshakeSince = -1;
      // Never a connection, so nobody is told; the peer is free at once.
      enet_peer_reset(slot.peer);
      if (options_.log != nullptr) options_.log->Debug("forgot a handshake left half open");
    }
  }
}

std::size_t EnetServerTransport::PeersOf(const ENetAddress& address) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& p = host_->peers[i];
    if (p.state != ENET_PEER_STATE_DISCONNECTED && p.address.host == address.host) ++n;
  }
  return n;
}

std::size_t EnetServerTransport::linkBytes() const {
  std::size_t n = 0;
  for (const auto& slot : slots_) n += slot->link.heldBytes();
  return n;
}

std::size_t EnetServerTransport::socketBufferBytes() const {
  int value = 0;
  socklen_t length = sizeof value;
  if (getsockopt(host_->socket, SOL_SOCKET, SO_RCVBUF, &value, &length) != 0) return 0;
  return static_cast<std::size_t>(value);
}

bool EnetServerTransport::Poll(TransportEvent& event) {
  return events_.Pop(event);
}

void EnetServerTransport::Track(Slot& slot) {
  if (slot.pending || slot.link.idle()) return;
  slot.pending = true;
  pending_.push_back(&slot);
}

bool EnetServerTransport::Send(ConnectionId connection, Channel channel,
                               std::span<const std::uint8_t> packet) {
  Slot* slot = Find(connection);
  if (slot == nullptr) return false;
  std::size_t n = packet.size();
  std::size_t queued = slot->link.queuedBytes();
  // A packet always fits into an empty queue, so one large room state still reaches a joiner.
  if (queued > 0) {
    if (channel == Channel::Unreliable && queued + n > options_.unreliableBudgetBytes) {
      return true;  // skipped, as a lost datagram would be
    }
    if (channel == Channel::Reliable && queued + n > options_.sendBudgetBytes) {
      CloseSlot(*slot, kCodeTooFarBehind, {}, true,
                "too far behind: " + std::to_string(queued) +
                    " bytes unacknowledged, over the budget of " +
                    std::to_string(options_.sendBudgetBytes));
      return false;
    }
  }
  if (!slot->link.hasUnsent()) slot->heldSince = now_;
  if (options_.paceSeconds <= 0 && !slot->fresh) {
    slot->fresh = true;
    fresh_.push_back(slot);
  }
  if (channel == Channel::Reliable) {
    slot->link.SendReliable(packet);
  } else {
    slot->link.SendUnreliable(packet);
  }
  Track(*slot);
  return true;
}

void EnetServerTransport::Disconnect(ConnectionId connection, std::string_view reason) {
  Slot* slot = Find(connection);
  if (slot == nullptr) return;
  CloseSlot(*slot, kCodeClosed, reason.empty() ? std::string_view("closed") : reason, false, {});
}

void EnetServerTransport::Emit(Slot& slot, double clock) {
  if (SendFrames(slot.link, slot.carrier, clock, frames_)) unsent_ = true;
}

void EnetServerTransport::Flush() {
  // A client that just spoke gets everything queued for it now, in one datagram; the others wait
  // for their own next datagram, or for the pace to run out. Overdue segments and owed
  // acknowledgements go whenever they are due, taking along whatever is queued. Only the slots
  // heard from are visited every time; the pace and the link timers, which run in tens of
  // milliseconds, are checked on a sweep over every busy slot now and then.
  // Without pacing, what Send queued goes at once.
  const double clock = now_;
  const bool paced = options_.paceSeconds > 0;
  for (Slot* slot : fresh_) {
    slot->fresh = false;
    if (slot->connection != 0) Emit(*slot, clock);
  }
  fresh_.clear();
  for (Slot* slot : heard_) {
    slot->heard = false;
    if (paced && slot->connection != 0 && slot->pending) Emit(*slot, clock);
  }
  heard_.clear();
  if (clock - lastSweep_ >= kSweepSeconds) {
    lastSweep_ = clock;
    std::erase_if(pending_, [&](Slot* slot) {
      if (slot->connection != 0) {
        if ((paced && slot->link.hasUnsent() && now_ - slot->heldSince >= options_.paceSeconds) ||
            slot->link.Due(clock)) {
          Emit(*slot, clock);
        }
        if (!slot->link.idle()) return false;
      }
      slot->pending = false;
      return true;
    });
  }
  // A flush walks every peer slot; with nothing new to send it would only cost that.
  if (unsent_) enet_host_flush(host_);
  unsent_ = false;
}

bool EnetServerTransport::Wait(double seconds) {
  return WaitReadable(host_->socket, seconds);
}

void EnetServerTransport::CollectTraffic() const {
  AddTraffic(traffic_, host_);
}

EnetTraffic EnetServerTransport::traffic() const {
  CollectTraffic();
  return traffic_;
}

// ---- client

EnetClientTransport::EnetClientTransport(const UdpAddress& address,
                                         const EnetClientOptions& options)
    : address_(address),
      options_(options),
      link_(LinkOptions(kLargestServerPacket)),
      carrier_(std::make_unique<EnetCarrier>(nullptr)),
      liveness_(std::make_unique<FrameLiveness>()) {}

std::unique_ptr<EnetClientTransport> EnetClientTransport::Connect(const UdpAddress& address,
                                                                  const EnetClientOptions& options,
                                                                  std::string& error) {
  InitializeEnet();
  ENetAddress server{};
  if (!ResolveAddress(address, server, error)) return nullptr;
  ENetHost* host = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
  if (host == nullptr) {
    error = "cannot open a UDP socket";
    return nullptr;
  }
  host->maximumPacketSize = kLargestServerPacket;
  host->maximumWaitingData = 40u << 20;
  ENetPeer* peer = enet_host_connect(host, &server, kChannelCount, kConnectTag);
  if (peer == nullptr) {
    enet_host_destroy(host);
    error = "cannot start connecting to " + FormatUdpAddress(address);
    return nullptr;
  }
  ConfigurePeer(peer, options.timeoutSeconds, options.pingIntervalSeconds);
  std::unique_ptr<EnetClientTransport> t(new EnetClientTransport(address, options));
  t->host_ = host;
  t->peer_ = peer;
  t->carrier_ = std::make_unique<EnetCarrier>(peer);
  enet_host_flush(host);
  return t;
}

EnetClientTransport::~EnetClientTransport() {
  if (state_ != State::Abandoned) {
    // What was queued goes out first; the goodbye follows in the next datagram.
    if (state_ == State::Connected) SendFinalFrames();
    enet_host_flush(host_);
    enet_peer_disconnect(peer_, kCodeClosed);
    enet_host_flush(host_);
  }
  enet_host_destroy(host_);
}

void EnetClientTransport::Handle(const ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (state_ != State::Connecting) return;
      state_ = State::Connected;
      TransportEvent e;
      e.kind = TransportEvent::Kind::Connected;
      e.connection = kConnection;
      events_.push_back(std::move(e));
      return;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      std::string error;
      if (state_ == State::Connected && event.channelID != kNoteChannel) {
        liveness_->Heard(event.peer, now_);
      }
      if (state_ == State::Connected &&
          TakePacket(now_, event, kConnection, link_, events_, closingNote_, error) !=
              FrameLink::Received::Ok) {
        // A server that breaks the framing cannot be followed any further.
        TransportEvent e;
        e.kind = TransportEvent::Kind::Disconnected;
        e.connection = kConnection;
        e.reason = "the server sent a malformed frame: " + error;
        events_.push_back(std::move(e));
        enet_peer_disconnect(peer_, kCodeBadFrame);
        state_ = State::Closed;
      }
      enet_packet_destroy(event.packet);
      return;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      if (state_ != State::Connecting && state_ != State::Connected) return;
      TransportEvent e;
      e.kind = TransportEvent::Kind::Disconnected;
      e.connection = kConnection;
      std::string server = FormatUdpAddress(address_);
      if (state_ == State::Connecting) {
        e.reason = event.data == kCodeTimeout ? "no answer from " + server : "refused by " + server;
      } else if (event.data == kCodeTimeout) {
        e.reason = "lost the server: no answer for " + Seconds(options_.timeoutSeconds) + " s";
      } else if (event.data == kCodeTooFarBehind) {
        e.reason = "the server dropped this client: too far behind";
      } else if (event.data == kCodePacketTooLarge) {
        e.reason = "the server dropped this client: packet too large";
      } else if (event.data == kCodeBadFrame) {
        e.reason = "the server dropped this client: malformed frame";
      } else if (!closingNote_.empty()) {
        e.reason = closingNote_;
      } else {
        e.reason = "the server closed the connection";
      }
      events_.push_back(std::move(e));
      state_ = State::Closed;
      return;
    }
    case ENET_EVENT_TYPE_NONE:
      return;
  }
}

void EnetClientTransport::Step(double now) {
  if (state_ == State::Abandoned) return;
  now_ = std::max(now_, now);
  liveness_->Check(peer_, now_, options_.pingIntervalSeconds);
  ServiceAll(
      host_, [this](const ENetEvent& e) { Handle(e); }, [] {});
  // What Send queued goes out on the next Step or Flush, and overdue segments and owed
  // acknowledgements go even when the caller sends nothing.
  if (state_ == State::Connected && (link_.hasUnsent() || link_.Due(now_))) Flush();
}

bool EnetClientTransport::Poll(TransportEvent& event) {
  return events_.Pop(event);
}

bool EnetClientTransport::Send(ConnectionId connection, Channel channel,
                               std::span<const std::uint8_t> packet) {
  if (connection != kConnection || state_ != State::Connected) return false;
  if (channel == Channel::Reliable) {
    link_.SendReliable(packet);
  } else {
    link_.SendUnreliable(packet);
  }
  return true;
}

void EnetClientTransport::SendFinalFrames() {
  net::SendFinalFrames(link_, *carrier_, now_, frames_);
}

void EnetClientTransport::Disconnect(ConnectionId connection, std::string_view reason) {
  if (connection != kConnection) return;
  if (state_ == State::Connected) {
    SendFinalFrames();
    SendNote(peer_, reason.empty() ? std::string_view("closed") : reason);
    enet_peer_disconnect_later(peer_, kCodeClosed);
    state_ = State::Closing;
  } else if (state_ == State::Connecting) {
    enet_peer_disconnect_now(peer_, kCodeClosed);
    state_ = State::Closed;
  }
}

void EnetClientTransport::Abandon() {
  if (state_ == State::Abandoned) return;
  enet_peer_reset(peer_);
  state_ = State::Abandoned;
}

void EnetClientTransport::Flush() {
  if (state_ == State::Abandoned) return;
  if (state_ == State::Connected) {
    SendFrames(link_, *carrier_, now_, frames_);
  }
  enet_host_flush(host_);
}

bool EnetClientTransport::Wait(double seconds) {
  return WaitReadable(host_->socket, seconds);
}

double EnetClientTransport::roundTripSeconds() const {
  if (state_ != State::Connected) return 0;
  double link = link_.roundTripSeconds();
  return link > 0 ? link : peer_->roundTripTime / 1000.0;
}

int EnetClientTransport::socketHandle() const {
  return host_->socket;
}

void EnetClientTransport::CollectTraffic() const {
  AddTraffic(traffic_, host_);
}

EnetTraffic EnetClientTransport::traffic() const {
  CollectTraffic();
  return traffic_;
}

// ---- connector

std::unique_ptr<Transport> EnetConnector::Connect(std::string_view address, double now,
                                                  ConnectionId& connection, std::string& error) {
  if (!address.starts_with("udp:")) {
    if (fallback_ != nullptr) return fallback_->Connect(address, now, connection, error);
    error = "no transport for address \"" + std::string(address) + "\"";
    return nullptr;
  }
  UdpAddress udp;
  if (!ParseUdpAddress(address, udp, error)) return nullptr;
  auto transport = EnetClientTransport::Connect(udp, options_, error);
  if (transport == nullptr) return nullptr;
  connection = EnetClientTransport::kConnection;
  return transport;
}

}  // namespace arena::net
