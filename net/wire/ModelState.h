#pragma once
// The room's copy of one model: the latest bytes of each property, by property id. The server
// needs no schema: it splits a property stream into properties by their keys and wire kinds.

#include <cstdint>
#include <string>
#include <vector>

#include "net/wire/WireStream.h"

namespace arena::net {

class ModelState {
 public:
  // Properties one model may hold; a stream with more is refused.
  static constexpr std::size_t kMaxProperties = 256;

  // Takes in a property stream (a delta or a whole model). Malformed bytes leave the state as it
  // was and return false with the reason in `error`.
  bool Merge(Bytes stream, std::string& error);
  enum class Merged { Ok, Malformed, TooLarge };
  // As Merge, but a stream that would leave the model larger than `maxBytes` (what full() would
  // hold) changes nothing and returns TooLarge, with `error` saying by how much.
  Merged MergeWithin(Bytes stream, std::size_t maxBytes, std::string& error);
  // Bytes of the whole model as full() writes it.
  std::size_t size() const { return size_; }
  // The whole model as one property stream, properties in id order.
  Bytes full();
  bool empty() const { return properties_.empty(); }

 private:
  struct Property {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> bytes;  // key and payload
  };
  struct Span {
    std::uint32_t id;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Property> properties_;  // sorted by id
  std::vector<Span> scratch_;
  std::vector<std::uint32_t> newIds_;
  std::vector<Span> last_;  // the last span of each id in a stream, by id
  std::vector<std::uint8_t> full_;
  bool fullStale_ = false;
  std::size_t size_ = 0;
};

}  // namespace arena::net
