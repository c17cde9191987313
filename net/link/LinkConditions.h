#pragma once
// Simulated network conditions for packets one loopback endpoint sends. Times in seconds,
// chances in [0, 1].

namespace arena::net {

struct LinkConditions {
  double latency = 0;      // one way, both channels
  double jitter = 0;       // unreliable: a further delay drawn from [0, jitter]
  double loss = 0;         // unreliable: chance a packet never arrives
  double duplication = 0;  // unreliable: chance a packet arrives a second time
  double reordering = 0;   // unreliable: chance a packet is held back by reorderDelay
  double reorderDelay = 0.05;
};

}  // namespace arena::net
