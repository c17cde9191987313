/*
 * Splits an incoming property stream into spans of key and payload, then overlays those spans on a
 * sorted list of properties. Parsing, the property count and the resulting size are settled first
 * in scratch vectors, and the stored bytes change only once all three have passed. full() joins
 * the stored pieces on demand and keeps the result until a merge brings in a property.
 */
#include "net/wire/ModelState.h"

#include <algorithm>

#include "net/wire/PropertyStream.h"

namespace arena::net {

bool ModelState::Merge(Bytes stream, std::string& error) {
  return MergeWithin(stream, static_cast<std::size_t>(-1), error) == Merged::Ok;
}

ModelState::Merged ModelState::MergeWithin(Bytes stream, std::size_t maxBytes, std::string& error) {
  // Check the whole stream before changing anything.
  scratch_.clear();
  ReadStream reader(stream);
  std::size_t begin = reader.position();
  std::uint32_t id = 0;
  while (reader.ReadNextPropertyID(id)) {
    reader.SkipProperty();
    if (reader.failed()) break;
    // The span starts at the key, so stored pieces laid end to end form a readable stream again.
    scratch_.push_back({id, begin, reader.position()});
    begin = reader.position();
  }
  if (reader.failed()) {
    error = "bad property stream: " + reader.error();
    return Merged::Malformed;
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
      return Merged::Malformed;
    }
  }
  // The size it would have: each id's last span replaces what the model holds for that id.
  last_.assign(scratch_.begin(), scratch_.end());
  // Stability keeps spans of one id in stream order, so the last of a run is the one the merge
  // ends with.
  std::stable_sort(last_.begin(), last_.end(),
                   [](const Span& a, const Span& b) { return a.id < b.id; });
  std::size_t after = size_;
  for (std::size_t i = 0; i < last_.size(); ++i) {
    if (i + 1 < last_.size() && last_[i + 1].id == last_[i].id) continue;
    auto it = find(last_[i].id);
    // Replacing a 2-byte property with a 4-byte one in a 7-byte model gives 7 - 2 + 4 = 9.
    if (it != properties_.end() && it->id == last_[i].id) after -= it->bytes.size();
    after += last_[i].end - last_[i].begin;
  }
  if (after > maxBytes) {
    error = "model would hold " + std::to_string(after) + " bytes, over the limit of " +
            std::to_string(maxBytes);
    return Merged::TooLarge;
  }
  for (const Span& s : scratch_) {
    // Searched afresh for each span, since an insert invalidates iterators; a repeated id
    // overwrites its earlier bytes.
    auto it = find(s.id);
    if (it == properties_.end() || it->id != s.id) it = properties_.insert(it, Property{s.id, {}});
    it->bytes.assign(stream.begin() + static_cast<long>(s.begin),
                     stream.begin() + static_cast<long>(s.end));
  }
  fullStale_ = fullStale_ || !scratch_.empty();
  size_ = after;
  return Merged::Ok;
}

Bytes ModelState::full() {
  if (fullStale_) {
    full_.clear();
    for (const Property& p : properties_) full_.insert(full_.end(), p.bytes.begin(), p.bytes.end());
    fullStale_ = false;
  }
  // A view into full_, overwritten when a later call rebuilds after a merge.
  return full_;
}

}  // namespace arena::net
