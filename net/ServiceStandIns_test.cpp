// Minimal stand-ins for the property stream, dispatcher and model base, so the room service can
// be tested before their real implementations land. Test program only.

#include <bit>
#include <stdexcept>

#include "engine/Log.h"
#include "net/PropertyStream.h"
#include "net/RealtimeModel.h"
#include "net/StreamEventDispatcher.h"

namespace arena::net {

// Counts seven value bits to a byte: 127 takes one byte, 128 takes two and the largest value five.
// Zero still takes one. It has to agree with WriteVarint.
int VarintLength(std::uint32_t v) {
  int n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}
// The wire kind fills only the low three bits, so any kind gives the same length. Id 15 gives 121,
// one byte; id 16 gives 129, two bytes.
int KeyLength(std::uint32_t id) {
  return VarintLength(id * 8 + 1);
}
int VarintPropertyLength(std::uint32_t id, std::uint32_t v) {
  return KeyLength(id) + VarintLength(v);
}
int Fixed32PropertyLength(std::uint32_t id) {
  return KeyLength(id) + 4;
}
// Key, length prefix and payload: id 1 with 200 bytes takes 1 + 2 + 200 = 203.
int BytesPropertyLength(std::uint32_t id, std::size_t n) {
  return KeyLength(id) + VarintLength(static_cast<std::uint32_t>(n)) + static_cast<int>(n);
}

// Writes the low seven bits first and sets the top bit while more bytes follow, so 300 becomes
// 0xAC 0x02.
void WriteStream::WriteVarint(std::uint32_t v) {
  while (v >= 0x80) {
    out_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(v));
}
// The id is shifted up by three bits, so it must stay below 2^29 to be read back unchanged.
void WriteStream::WriteKey(std::uint32_t id, WireKind kind) {
  WriteVarint(id * 8 + static_cast<std::uint32_t>(kind));
}
void WriteStream::WriteVarintProperty(std::uint32_t id, std::uint32_t v) {
  WriteKey(id, WireKind::Varint);
  WriteVarint(v);
}
void WriteStream::WriteFixed32Property(std::uint32_t id, std::uint32_t bits) {
  WriteKey(id, WireKind::Fixed32);
  // Shifting puts the lowest byte first whatever the machine's own byte order.
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}
void WriteStream::WriteFloatProperty(std::uint32_t id, float v) {
  WriteFixed32Property(id, std::bit_cast<std::uint32_t>(v));
}
void WriteStream::WriteBytesProperty(std::uint32_t id, std::span<const std::uint8_t> b) {
  WriteKey(id, WireKind::LengthDelimited);
  WriteVarint(static_cast<std::uint32_t>(b.size()));
  out_.insert(out_.end(), b.begin(), b.end());
}
void WriteStream::WriteStringProperty(std::uint32_t id, std::string_view s) {
  WriteBytesProperty(id, {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// Only the first message is kept, so the callers' more general errors do not hide the original
// cause.
void ReadStream::Fail(std::string message) {
  if (!failed_) error_ = std::move(message);
  failed_ = true;
}
// Sets `value` only on success. Five bytes are the limit because a 32-bit value needs no more.
bool ReadStream::ReadRawVarint(std::uint32_t& value) {
  std::uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    if (pos_ >= data_.size()) {
      Fail("truncated varint");
      return false;
    }
    std::uint8_t b = data_[pos_++];
    v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      value = v;
      return true;
    }
  }
  Fail("varint too long");
  return false;
}
// Returns false both at the end of the data and on failure, so the caller has to tell the two
// apart by the failed state. A key of 9 splits into id 1 and kind 1.
bool ReadStream::ReadNextPropertyID(std::uint32_t& id) {
  if (failed_) return false;
  // A caller may ignore a property it does not know; its payload is stepped over here, or its
  // bytes would be read as the next key.
  if (payloadPending_) SkipProperty();
  if (failed_ || pos_ == data_.size()) return false;
  std::uint32_t key = 0;
  if (!ReadRawVarint(key)) return false;
  std::uint32_t kind = key & 7;
  if (kind != 1 && kind != 2 && kind != 4) {
    Fail("unknown wire kind");
    return false;
  }
  kind_ = static_cast<WireKind>(kind);
  id = key >> 3;
  payloadPending_ = true;
  return true;
}
// A failed read also returns 0, which only the failed state tells apart from a real zero.
std::uint32_t ReadStream::ReadVarint() {
  payloadPending_ = false;
  std::uint32_t v = 0;
  if (failed_ || kind_ != WireKind::Varint || !ReadRawVarint(v)) {
    Fail("not a varint");
    return 0;
  }
  return v;
}
std::uint32_t ReadStream::ReadFixed32() {
  payloadPending_ = false;
  if (failed_ || kind_ != WireKind::Fixed32 || remaining() < 4) {
    Fail("bad fixed32");
    return 0;
  }
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}
float ReadStream::ReadFloat() {
  return std::bit_cast<float>(ReadFixed32());
}
std::span<const std::uint8_t> ReadStream::ReadBytes() {
  payloadPending_ = false;
  std::uint32_t n = 0;
  // The length is checked against what is left before the span is cut, so it cannot reach past the
  // data.
  if (failed_ || kind_ != WireKind::LengthDelimited || !ReadRawVarint(n) || n > remaining()) {
    Fail("bad length");
    return {};
  }
  // A view into the stream's data, not a copy; it must not outlive that data. ReadString makes a
  // copy.
  auto out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}
std::string ReadStream::ReadString() {
  auto b = ReadBytes();
  return std::string(b.begin(), b.end());
}
// Goes through the typed readers, so a truncated payload fails here too and the pending mark is
// cleared.
void ReadStream::SkipProperty() {
  switch (kind_) {
    case WireKind::Varint:
      ReadVarint();
      break;
    case WireKind::Fixed32:
      ReadFixed32();
      break;
    case WireKind::LengthDelimited:
      ReadBytes();
      break;
  }
}

// Holds one callback for each owner and id; a repeated registration is ignored and the first
// callback stays. Registering from inside a callback throws.
void StreamEventDispatcher::Register(std::uint32_t id, const void* owner,
                                     std::function<void(std::uint32_t)> callback) {
  if (dispatching_) throw std::logic_error("register while dispatching");
  auto& list = byUpdate_[id];
  for (auto& e : list) {
    if (e.owner == owner) return;
  }
  list.push_back({owner, std::move(callback)});
}
void StreamEventDispatcher::Unregister(const void* owner) {
  for (auto it = byUpdate_.begin(); it != byUpdate_.end();) {
    std::erase_if(it->second, [owner](const Entry& e) { return e.owner == owner; });
    // Empty lists are dropped because HasRegistrations tests only whether the id is present.
    it = it->second.empty() ? byUpdate_.erase(it) : std::next(it);
  }
}
// Registrations last for one dispatch: a callback that wants the next update has to be registered
// again afterwards.
void StreamEventDispatcher::Dispatch(std::uint32_t id) {
  auto it = byUpdate_.find(id);
  if (it == byUpdate_.end()) return;
  // Taken out of the map before any callback runs, so an Unregister from a callback cannot disturb
  // this loop, but it does not stop the callbacks still waiting in it either.
  auto list = std::move(it->second);
  byUpdate_.erase(it);
  dispatching_ = true;
  for (auto& e : list) {
    // An exception from one callback is logged, and the rest of the list still runs.
    try {
      e.callback(id);
    } catch (const std::exception& ex) {
      if (log_) log_->Exception(ex.what());
    }
  }
  dispatching_ = false;
}
bool StreamEventDispatcher::HasRegistrations(std::uint32_t id) const {
  return byUpdate_.count(id) != 0;
}
std::size_t StreamEventDispatcher::registrationCount() const {
  std::size_t n = 0;
  for (auto& [id, list] : byUpdate_) n += list.size();
  return n;
}

RealtimeModel::RealtimeModel(const void*, RealtimeModel* parent) : parent_(parent) {}
RealtimeModel::~RealtimeModel() = default;
void RealtimeModel::SetParent(RealtimeModel* parent) {
  RealtimeModel* previous = parent_;
  parent_ = parent;
  // Called after the change, so an override already sees the new parent in place.
  OnParentReplaced(previous, parent);
}
void RealtimeModel::OnParentReplaced(RealtimeModel*, RealtimeModel*) {}
void RealtimeModel::ReadFromRoom(ReadStream& stream, StreamContext& context) {
  // Cleared before Read, so the model no longer counts as fresh while its values are read.
  fresh_ = false;
  Read(stream, context);
}
void RealtimeModel::MarkReliableLengthStale() {
  // Set before the observer is told, so the observer finds the mark already in place.
  reliableLengthStale_ = true;
  if (observer_) observer_->OnModelReliableLengthStale(*this);
}

}  // namespace arena::net
