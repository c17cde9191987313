#pragma once
// Offline mode's room: a private room server in this process, over a loopback of its own. The
// transport Connect hands out owns that server and steps it just before itself, so a room client
// in offline mode runs exactly its online code and owns a transport, never a server.

#include <memory>
#include <string>
#include <string_view>

#include "net/link/Transport.h"

namespace arena {
class Log;
}

namespace arena::net {

class OfflineConnector final : public TransportConnector {
 public:
  // The private server logs into `log`, which must outlive every transport handed out.
  explicit OfflineConnector(Log& log) : log_(log) {}

  // Any address: each call opens a fresh private room server.
  std::unique_ptr<Transport> Connect(std::string_view address, double now, ConnectionId& connection,
                                     std::string& error) override;

 private:
  Log& log_;
};

}  // namespace arena::net
