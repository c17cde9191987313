#pragma once
// A named in-process network: one room server listens on it, room clients connect to it by the
// address "loopback:<name>". A test or `arena match` creates the hub and hands it to the server
// (Listen) and to the room clients (as their connector). Seeded, so loss and jitter repeat.
// Every end must pass times of one clock: a packet is due at its sender's time plus its delay.

#include <cstdint>
#include <memory>
#include <string>

#include "net/link/LinkConditions.h"
#include "net/link/LoopbackTransport.h"
#include "net/link/Transport.h"

namespace arena::net {

namespace loopback {
struct State;
}

class LoopbackHub final : public TransportConnector {
 public:
  explicit LoopbackHub(std::string name, std::uint64_t seed = 1);
  ~LoopbackHub() override;

  const std::string& name() const { return name_; }
  std::string address() const { return "loopback:" + name_; }

  // The server's end. Null when a server already listens here.
  std::unique_ptr<LoopbackTransport> Listen(double now = 0);
  // The conditions every new client link starts with.
  void SetClientConditions(const LinkConditions& conditions);

  std::unique_ptr<Transport> Connect(std::string_view address, double now, ConnectionId& connection,
                                     std::string& error) override;
  // `clientAddress` is what the server sees as the client's network address.
  std::unique_ptr<LoopbackTransport> ConnectClient(double now, ConnectionId& connection,
                                                   std::string& error,
                                                   std::string clientAddress = "loopback");

  std::uint64_t packetsSent() const;
  std::uint64_t packetsLost() const;

 private:
  std::string name_;
  std::shared_ptr<loopback::State> state_;
};

}  // namespace arena::net
