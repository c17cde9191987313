#pragma once
// What a transport has received and not handed out yet, oldest first. The queue keeps the events
// it handed out or dropped as slots for the next ones, and Pop swaps rather than moves, so their
// buffers go round between the queue and the caller: a steady stream of packets needs no
// allocation once the buffers are as large as the packets.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "net/link/Transport.h"

namespace arena::net {

class EventQueue {
 public:
  using iterator = std::vector<TransportEvent>::iterator;

  std::size_t size() const { return end_ - head_; }
  bool empty() const { return end_ == head_; }
  TransportEvent& operator[](std::size_t i) { return slots_[head_ + i]; }
  iterator begin() { return slots_.begin() + static_cast<std::ptrdiff_t>(head_); }
  iterator end() { return slots_.begin() + static_cast<std::ptrdiff_t>(end_); }

  // A new event at the back, every field as a default-made event has it.
  TransportEvent& emplace_back() {
    if (end_ == slots_.size() && head_ > 0) {
      // The slots before the head were handed out; the waiting events move up to them.
      std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_),
                  slots_.end());
      end_ -= head_;
      head_ = 0;
    }
    if (end_ == slots_.size()) {
      ++end_;
      return slots_.emplace_back();
    }
    TransportEvent& e = slots_[end_++];
    e.kind = TransportEvent::Kind::Received;
    e.connection = 0;
    e.channel = Channel::Reliable;
    e.bytes.clear();
    e.reason.clear();
    e.address.clear();
    return e;
  }
  void push_back(TransportEvent&& event) { emplace_back() = std::move(event); }

  // Drops the events from the one at `index` on.
  void Truncate(std::size_t index) {
    if (index < size()) end_ = head_ + index;
  }

  // Hands the oldest event out through `event`, whose old contents the queue keeps for reuse.
  bool Pop(TransportEvent& event) {
    if (empty()) return false;
    // Field by field: swapping whole events moves every buffer three times.
    TransportEvent& slot = slots_[head_++];
    event.kind = slot.kind;
    event.connection = slot.connection;
    event.channel = slot.channel;
    event.bytes.swap(slot.bytes);
    event.reason.swap(slot.reason);
    event.address.swap(slot.address);
    if (head_ == end_) head_ = end_ = 0;
    return true;
  }

 private:
  std::vector<TransportEvent> slots_;
  std::size_t head_ = 0;  // the oldest waiting event
  std::size_t end_ = 0;   // one past the newest; slots from here on are free
};

}  // namespace arena::net
