/*
 * Runs a private room server behind the ordinary transport interface. Connect builds the
 * transport, whose constructor sets up hub, listener and server, and Open then attaches the
 * client's end. After that, Step drives both ends, while the other calls go to the client's end
 * alone.
 */
#include "net/client/OfflineConnector.h"

#include <utility>

#include "net/link/LoopbackHub.h"
#include "net/link/LoopbackTransport.h"
#include "net/server/RoomServer.h"

namespace arena::net {

namespace {

// The client's end of the loopback, carrying the hub and the server it talks to. Members go
// in reverse: the client's end first, the hub last.
class OfflineTransport final : public Transport {
 public:
  // Members initialize in declaration order, which matters here: listener_ needs the hub, and
  // server_ needs the listener.
  OfflineTransport(Log& log, double now)
      : hub_(std::make_unique<LoopbackHub>("offline")),
        listener_(hub_->Listen(now)),
        server_(std::make_unique<RoomServer>(*listener_, log)) {}

  // Must succeed before any other call, since the rest use client_ without a null check.
  bool Open(double now, ConnectionId& connection, std::string& error) {
    client_ = hub_->ConnectClient(now, connection, error);
    return client_ != nullptr;
  }

  void Step(double now) override {
    server_->Step(now);
    client_->Step(now);
  }
  bool Poll(TransportEvent& event) override { return client_->Poll(event); }
  bool Send(ConnectionId connection, Channel channel,
            std::span<const std::uint8_t> packet) override {
    return client_->Send(connection, channel, packet);
  }
  void Disconnect(ConnectionId connection, std::string_view reason) override {
    client_->Disconnect(connection, reason);
  }
  void Flush() override { client_->Flush(); }

 private:
  std::unique_ptr<LoopbackHub> hub_;
  std::unique_ptr<LoopbackTransport> listener_;
  std::unique_ptr<RoomServer> server_;
  std::unique_ptr<Transport> client_;
};

}  // namespace

std::unique_ptr<Transport> OfflineConnector::Connect(std::string_view /*address*/, double now,
                                                     ConnectionId& connection, std::string& error) {
  auto transport = std::make_unique<OfflineTransport>(log_, now);
  // On failure the half-built transport is destroyed here along with its server, and the caller
  // gets null.
  if (!transport->Open(now, connection, error)) return nullptr;
  return transport;
}

}  // namespace arena::net
