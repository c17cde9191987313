#pragma once
// The link between room clients and a room server, under which any carrier fits (the in-process
// loopback, UDP). A transport is one end: a client's single connection, or a server's listening
// host with a connection per client. It never runs on its own: Step(now) moves it to `now`
// (seconds of the caller's clock) and queues what has arrived, which Poll hands out in order.
//
// Channels: Reliable delivers every packet once, in send order. Unreliable may lose, duplicate
// or reorder packets; each one that arrives is whole.
//
// Connection events: Connected when a link is up (client: the server accepted; server: a client
// came), Disconnected when the other end closed or the link failed, with a reason. Disconnect()
// on one's own side raises no event there; packets sent before it still reach the other end.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace arena::net {

using ConnectionId = std::uint32_t;

enum class Channel : std::uint8_t { Reliable, Unreliable };

struct TransportEvent {
  enum class Kind : std::uint8_t { Connected, Disconnected, Received };
  Kind kind = Kind::Received;
  ConnectionId connection = 0;
  Channel channel = Channel::Reliable;
  std::vector<std::uint8_t> bytes;  // Received
  std::string reason;               // Disconnected
  // Connected, on a server: the client's network address without its port, which per-address
  // limits count by.
  std::string address;
};

class Transport {
 public:
  virtual ~Transport() = default;

  virtual void Step(double now) = 0;
  virtual bool Poll(TransportEvent& event) = 0;
  // False when the connection is unknown or closed; the packet is dropped then.
  virtual bool Send(ConnectionId connection, Channel channel,
                    std::span<const std::uint8_t> packet) = 0;
  virtual void Disconnect(ConnectionId connection, std::string_view reason) = 0;
  // Hands what Send queued to the network now rather than at the next Step; a carrier that
  // delivers on Send needs nothing here.
  virtual void Flush() {}
};

// Opens client connections by address. The room client holds one; which carrier an address
// names is the connector's business (the loopback takes "loopback:<hub name>").
class TransportConnector {
 public:
  virtual ~TransportConnector() = default;
  // Starts connecting at time `now`. On success the transport raises Connected (or
  // Disconnected) for the connection id it returns through `connection`; on failure returns
  // null and says why in `error`.
  virtual std::unique_ptr<Transport> Connect(std::string_view address, double now,
                                             ConnectionId& connection, std::string& error) = 0;
};

}  // namespace arena::net
