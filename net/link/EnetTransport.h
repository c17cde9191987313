#pragma once
// The room service over UDP, with ENet: a room server's listening host and a room client's
// connection, both behind the Transport interface.
//
// ENet carries the connection (handshake, peer ids, pings when idle, timeouts, the goodbye);
// the room's packets ride in FrameLink frames sent unsequenced on ENet channel 1, so reliable
// packets are acknowledged inside the frames going the other way instead of by datagrams of
// their own. A player that ticks and is answered at once costs one datagram a tick each way.
// Channel 0 carries the last frames before a close (ENet-reliable), channel 2 a closing note
// (the reason text one side sends just before it disconnects, so the other side can report it).
// Transforms and deltas share frames, but a lost delta never holds transforms back.
//
// The frames are carried by a DatagramCarrier over ENet's unsequenced channel, the same seam the
// loopback's simulator fills, so both run the same link. The link's timers (retransmission,
// acknowledgement delay, round trips), pacing, the handshake timeout and the check that frames
// still come all run on the `now` given to Step (Flush uses the last Step's). What stays on the
// wall clock is ENet's own service clock, which its API does not let a caller set per host: its
// handshake, pings, timeouts and the resending of its reliable channels (the last frames and the
// closing note). So a caller must step with a clock that moves at the wall clock's pace.
// Neither Step nor Flush blocks; only the program's outer loop waits, in Wait.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/link/DatagramCarrier.h"
#include "net/link/FrameLink.h"
#include "net/link/RefusalLog.h"
#include "net/link/Transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;
struct _ENetAddress;

namespace arena {
class Log;
}

namespace arena::net {

class EnetCarrier;
class FrameLiveness;

// A room server's address as application settings name it: "udp:<host>:<port>".
struct UdpAddress {
  std::string host;
  std::uint16_t port = 0;
};

// False, with `error` saying what is wrong, unless `text` is "udp:<host>:<port>" with a port in
// 1..65535.
bool ParseUdpAddress(std::string_view text, UdpAddress& address, std::string& error);
std::string FormatUdpAddress(const UdpAddress& address);

// The largest whole-packet length the fragment commands of one received ENet datagram announce;
// 0 when it has none. The server reads this before ENet reassembles anything.
std::size_t LargestAnnouncedPacket(std::span<const std::uint8_t> datagram);

// Totals since the transport was made, UDP payload bytes including ENet's headers.
struct EnetTraffic {
  std::uint64_t datagramsSent = 0;
  std::uint64_t datagramsReceived = 0;
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
};

struct EnetServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0 takes a free port; port() tells which
  std::size_t maxConnections = 256;
  // A client packet larger than this disconnects the client (its datagrams are not reassembled).
  std::size_t maxIncomingPacketBytes = 1 << 20;
  // Bytes a client's connection may hold unsent or unacknowledged. Past `unreliableBudgetBytes`
  // its transforms are skipped (the next one supersedes them anyway); a reliable packet past
  // `sendBudgetBytes` disconnects the client, which is too far behind to catch up.
  std::size_t unreliableBudgetBytes = 256 << 10;
  std::size_t sendBudgetBytes = 4 << 20;
  double timeoutSeconds = 4;  // a client that acknowledges nothing for this long is gone
  // A connect that has not become a connection after this many seconds is forgotten, so
  // handshakes left half open cannot hold the server's peers.
  double handshakeTimeoutSeconds = 3;
  // Peers (connected or still shaking hands) one address may hold; connects past it are
  // dropped unread. 0: no limit.
  std::size_t maxConnectionsPerAddress = 0;
  // The socket's receive and send buffers, so a burst of datagrams waits in the kernel instead of
  // being dropped while the server works; the kernel may grant less (see socketBufferBytes()).
  std::size_t socketBufferBytes = 256 << 10;
  double pingIntervalSeconds = 0.25;
  // Pacing: what is sent to a client waits for that client's next datagram, or this many
  // seconds at most, so a client that sends every tick gets one datagram per tick with
  // everything since (and the echo of its own tick at once). 0 sends at every Flush.
  double paceSeconds = 0;
  // The room protocol's packets are runs of whole messages, so packets queued for one client
  // between two of its datagrams may reach it joined into one (see FrameLinkOptions).
  bool joinPackets = false;
  // Told about the connections the transport itself drops or loses (too large, too far behind,
  // timed out, not a room client); may be null.
  Log* log = nullptr;
};

struct EnetClientOptions {
  // A server that acknowledges nothing for this long (or never answers the connect) is gone.
  double timeoutSeconds = 3;
  double pingIntervalSeconds = 0.25;
};

// The server's end: a listening ENet host with one connection per client. Connection ids are
// never reused, so a stale id fails Send instead of reaching a newer client.
class EnetServerTransport final : public Transport {
 public:
  // Binds and listens. Null, with `error` saying why, when the address does not bind.
  static std::unique_ptr<EnetServerTransport> Listen(const EnetServerOptions& options,
                                                     std::string& error);
  ~EnetServerTransport() override;
  EnetServerTransport(const EnetServerTransport&) = delete;
  EnetServerTransport& operator=(const EnetServerTransport&) = delete;

  void Step(double now) override;
  bool Poll(TransportEvent& event) override;
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override;
  void Disconnect(ConnectionId connection, std::string_view reason) override;

  // Hands queued packets to the socket now (with pacing, those of clients due).
  void Flush() override;
  // Blocks until a datagram waits or `seconds` pass. False when a signal cut the wait short.
  bool Wait(double seconds);

  std::uint16_t port() const;
  // The socket, for a program that waits on it together with other things.
  int socketHandle() const;
  std::size_t connectionCount() const { return open_; }
  // Bytes the connections' links hold (queued, in flight, held past gaps); a departed client's
  // link holds nothing.
  std::size_t linkBytes() const;
  // The receive buffer the kernel granted the socket.
  std::size_t socketBufferBytes() const;
  // Peers ENet still keeps, including connections closing after Disconnect.
  std::size_t peersInUse() const;
  // Bytes queued for the connection that its client has not acknowledged yet; 0 if unknown.
  std::size_t queuedBytes(ConnectionId connection) const;
  EnetTraffic traffic() const;

 private:
  struct Slot;
  explicit EnetServerTransport(const EnetServerOptions& options);
  Slot* Find(ConnectionId connection) const;
  void Handle(const _ENetEvent& event);
  void CloseSlot(Slot& slot, std::uint32_t code, std::string_view note, bool notice,
                 std::string reason);
  void DropViolators();
  // Forgets handshakes older than the handshake timeout (checked now and then, not every step).
  void ExpireHandshakes();
  // Peers held by `address`, connected or still shaking hands.
  std::size_t PeersOf(const _ENetAddress& address) const;
  void CollectTraffic() const;
  static int Intercept(_ENetHost* host, _ENetEvent* event);
  void Track(Slot& slot);
  void Emit(Slot& slot, double clock);

  EnetServerOptions options_;
  _ENetHost* host_ = nullptr;
  std::vector<std::unique_ptr<Slot>> slots_;
  EventQueue events_;
  std::vector<Slot*> violators_;
  std::vector<Slot*> pending_;  // slots holding packets
  std::vector<Slot*> heard_;    // slots heard from since the last Flush
  std::vector<Slot*> fresh_;    // without pacing: slots sent to since the last Flush
  std::vector<Slot*> busy_;     // slots whose frames come, so ENet's pings are off
  FrameBatch frames_;           // reused by every Build
  double lastSweep_ = -1;       // link clock of the last sweep over pending_
  double lastHandshakeSweep_ = 0;
  double lastLivenessSweep_ = -1;
  // Lines about connections dropped or turned away, a few per address; empty without a log.
  std::optional<RefusalLog> refusals_;
  bool unsent_ = false;  // ENet holds commands a Flush would send
  double now_ = 0;
  std::size_t open_ = 0;
  mutable EnetTraffic traffic_;
};

// A client's end: one connection to one server, id kConnection. Connected comes once the
// server accepts; Disconnected once it closes, stops answering, or never answered.
class EnetClientTransport final : public Transport {
 public:
  static constexpr ConnectionId kConnection = 1;

  // Starts connecting. Null, with `error`, when the host name does not resolve.
  static std::unique_ptr<EnetClientTransport> Connect(const UdpAddress& address,
                                                      const EnetClientOptions& options,
                                                      std::string& error);
  // Says goodbye to the server (best effort, without waiting) and closes the socket.
  ~EnetClientTransport() override;
  EnetClientTransport(const EnetClientTransport&) = delete;
  EnetClientTransport& operator=(const EnetClientTransport&) = delete;

  void Step(double now) override;
  bool Poll(TransportEvent& event) override;
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override;
  void Disconnect(ConnectionId connection, std::string_view reason) override;

  void Flush() override;
  bool Wait(double seconds);
  // Drops the connection without a word to the server, as a crashed program would.
  void Abandon();

  bool connected() const { return state_ == State::Connected; }
  // The smoothed round trip of frames (before the first, ENet's of its own pings), in seconds;
  // 0 before either.
  double roundTripSeconds() const;
  const FrameLink& link() const { return link_; }
  // The socket, for callers that wait on many clients at once.
  int socketHandle() const;
  EnetTraffic traffic() const;

 private:
  // Closing: Disconnect was called and the goodbye is on its way; Abandoned: nothing more is sent.
  enum class State { Connecting, Connected, Closing, Closed, Abandoned };
  EnetClientTransport(const UdpAddress& address, const EnetClientOptions& options);
  void Handle(const _ENetEvent& event);
  void CollectTraffic() const;
  void SendFinalFrames();

  UdpAddress address_;
  EnetClientOptions options_;
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  State state_ = State::Connecting;
  std::string closingNote_;
  EventQueue events_;
  FrameLink link_;
  std::unique_ptr<EnetCarrier> carrier_;
  std::unique_ptr<FrameLiveness> liveness_;
  FrameBatch frames_;
  double now_ = 0;  // the latest Step's
  mutable EnetTraffic traffic_;
};

// Opens "udp:<host>:<port>" addresses over ENet and hands any other address to `fallback` (for
// example a loopback hub), so one room client can be pointed at either.
class EnetConnector final : public TransportConnector {
 public:
  explicit EnetConnector(EnetClientOptions options = {}, TransportConnector* fallback = nullptr)
      : options_(options), fallback_(fallback) {}

  std::unique_ptr<Transport> Connect(std::string_view address, double now, ConnectionId& connection,
                                     std::string& error) override;

 private:
  EnetClientOptions options_;
  TransportConnector* fallback_;
};

}  // namespace arena::net
