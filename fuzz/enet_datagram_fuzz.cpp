// Fuzzes the room server's look into raw ENet datagrams, which it reads before ENet itself to
// refuse oversized packets: any bytes from the network, and it must stay inside them.

#include <cstdint>
#include <span>
#include <vector>

#include "net/link/EnetTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the datagram's size, so AddressSanitizer sees any read past it.
  std::vector<std::uint8_t> datagram(data, data + size);
  volatile std::size_t largest = arena::net::LargestAnnouncedPacket(datagram);
  (void)largest;
  return 0;
}
