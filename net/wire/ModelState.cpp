#include "net/wire/ModelState.h"

#include <algorithm>

#include "net/wire/PropertyStream.h"

namespace arena::net {

bool ModelState::Merge(Bytes stream, std::string& error) {
  // Check the whole stream before changing anything.
  scratch_.clear();
  ReadStream reader(stream);
  std::size_t begin = reader.position();
  std::uint32_t id = 0;
  while (reader.ReadNextPropertyID(id)) {
    reader.SkipProperty();
    if (reader.failed()) break;
    scratch_.push_back({id, begin, reader.position()});
    begin = reader.position();
  }
  if (reader.failed()) {
    error = "bad property stream: " + reader.error();
    return false;
  }
  auto find = [this](std::uint32_t id) {
    return std::lower_bound(properties_.begin(), properties_.end(), id,
                            [](const Property& p, std::uint32_t v) { return p.id < v; });
  };
  // The ids this stream would add, kept sorted: a long stream of repeats stays cheap to check.
  newIds_.clear();
  for (const Span& s : scratch_) {
    auto it = find(s.id);
    if (it != properties_.end() && it->id == s.id) continue;
    auto at = std::lower_bound(newIds_.begin(), newIds_.end(), s.id);
    if (at != newIds_.end() && *at == s.id) continue;
    newIds_.insert(at, s.id);
    if (properties_.size() + newIds_.size() > kMaxProperties) {
      error = "model has too many properties";
      return false;
    }
  }
  for (const Span& s : scratch_) {
    auto it = find(s.id);
    if (it == properties_.end() || it->id != s.id) it = properties_.insert(it, Property{s.id, {}});
    it->bytes.assign(stream.begin() + static_cast<long>(s.begin),
                     stream.begin() + static_cast<long>(s.end));
  }
  fullStale_ = fullStale_ || !scratch_.empty();
  return true;
}

Bytes ModelState::full() {
  if (fullStale_) {
    full_.clear();
    for (const Property& p : properties_) full_.insert(full_.end(), p.bytes.begin(), p.bytes.end());
    fullStale_ = false;
  }
  return full_;
}

}  // namespace arena::net
