#pragma once
// Simulated network conditions for the datagrams one loopback endpoint sends: every frame of the
// link, whichever channel its packets are on. Times in seconds, chances in [0, 1].

namespace arena::net {

struct LinkConditions {
  double latency = 0;      // one way
  double jitter = 0;       // a further delay drawn from [0, jitter]
  double loss = 0;         // chance a datagram never arrives
  double duplication = 0;  // chance a datagram arrives a second time
  double reordering = 0;   // chance a datagram is held back by reorderDelay
  double reorderDelay = 0.05;
};

}  // namespace arena::net
