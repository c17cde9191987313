/*
 * Turns property values into key-and-payload bytes and back. The length functions predict what the
 * writer appends, and both build keys through KeyOf, so a size can be known before writing. On the
 * reading side, a key read sets payloadPending_ and a payload read through BeginPayload clears it,
 * so each key allows one payload. A failure stops all further reading, and the first message is
 * kept.
 */
#include "net/wire/PropertyStream.h"

#include <bit>
#include <cassert>
#include <limits>

#include "net/wire/Cursor.h"

namespace arena::net {

namespace {

// The key gives its low 3 bits to the kind, leaving 29 for the id; a larger id would lose its top
// bits in the shift. Id 3 as length-delimited is 3 * 8 + 4 = 28, or 0x1C.
constexpr std::uint32_t kMaxPropertyId = std::numeric_limits<std::uint32_t>::max() >> 3;

std::uint32_t KeyOf(std::uint32_t propertyId, WireKind kind) {
  assert(propertyId <= kMaxPropertyId);
  return (propertyId << 3) | static_cast<std::uint32_t>(kind);
}

const char* KindName(WireKind kind) {
  switch (kind) {
    case WireKind::Varint:
      return "varint";
    case WireKind::Fixed32:
      return "fixed32";
    case WireKind::LengthDelimited:
      return "length-delimited";
  }
  return "unknown";
}

}  // namespace

int VarintLength(std::uint32_t value) {
  return static_cast<int>(VarintSize(value));
}

// Any kind gives the same length, as it fills only the low 3 bits of the first byte: id 15 makes
// keys 121 to 124, one byte, and id 16 makes 129 to 132, two.
int KeyLength(std::uint32_t propertyId) {
  return VarintLength(KeyOf(propertyId, WireKind::Varint));
}

int VarintPropertyLength(std::uint32_t propertyId, std::uint32_t value) {
  return KeyLength(propertyId) + VarintLength(value);
}

int Fixed32PropertyLength(std::uint32_t propertyId) {
  return KeyLength(propertyId) + 4;
}

int BytesPropertyLength(std::uint32_t propertyId, std::size_t byteCount) {
  // Key and count take at most 5 bytes each, so leaving room for 10 keeps the sum within int.
  assert(byteCount <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 10);
  return KeyLength(propertyId) + VarintLength(static_cast<std::uint32_t>(byteCount)) +
         static_cast<int>(byteCount);
}

void WriteStream::WriteVarint(std::uint32_t value) {
  AppendVarint(out_, value);
}

void WriteStream::WriteKey(std::uint32_t propertyId, WireKind kind) {
  WriteVarint(KeyOf(propertyId, kind));
}

void WriteStream::WriteVarintProperty(std::uint32_t propertyId, std::uint32_t value) {
  WriteKey(propertyId, WireKind::Varint);
  WriteVarint(value);
}

void WriteStream::WriteFixed32Property(std::uint32_t propertyId, std::uint32_t bits) {
  WriteKey(propertyId, WireKind::Fixed32);
  AppendLE32(out_, bits);
}

void WriteStream::WriteFloatProperty(std::uint32_t propertyId, float value) {
  WriteFixed32Property(propertyId, std::bit_cast<std::uint32_t>(value));
}

void WriteStream::WriteBytesProperty(std::uint32_t propertyId,
                                     std::span<const std::uint8_t> bytes) {
  assert(bytes.size() <= std::numeric_limits<std::uint32_t>::max());
  WriteKey(propertyId, WireKind::LengthDelimited);
  // An empty run still has its key and a count of 0, so the reader sees the property as present.
  WriteVarint(static_cast<std::uint32_t>(bytes.size()));
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void WriteStream::WriteStringProperty(std::uint32_t propertyId, std::string_view utf8) {
  WriteBytesProperty(propertyId, {reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
}

void WriteStream::WriteFloatsProperty(std::uint32_t propertyId, std::span<const float> values) {
  WriteKey(propertyId, WireKind::LengthDelimited);
  WriteVarint(static_cast<std::uint32_t>(values.size() * 4));
  for (float v : values) AppendLE32(out_, std::bit_cast<std::uint32_t>(v));
}

bool ReadStream::ReadNextPropertyID(std::uint32_t& propertyId) {
  // A caller that ignored the last payload must not have it read as the next key.
  if (payloadPending_) SkipProperty();
  // Tested after the skip, which may itself fail or reach the end.
  if (failed_ || pos_ == data_.size()) return false;
  std::size_t keyStart = pos_;
  std::uint32_t key = 0;
  if (!ReadRawVarint(key)) return false;
  std::uint32_t kind = key & 7;
  if (kind != 1 && kind != 2 && kind != 4) {
    Fail("unknown wire kind " + std::to_string(kind) + " in key at byte " +
         std::to_string(keyStart));
    return false;
  }
  kind_ = static_cast<WireKind>(kind);
  propertyId = key >> 3;
  payloadPending_ = true;
  return true;
}

bool ReadStream::BeginPayload(WireKind kind) {
  if (failed_) return false;
  if (!payloadPending_) {
    Fail("payload read without a property key at byte " + std::to_string(pos_));
    return false;
  }
  // Cleared so that a second read for the same key is refused rather than taking the next key's
  // bytes as a payload.
  payloadPending_ = false;
  if (kind_ != kind) {
    Fail(std::string("expected a ") + KindName(kind) + " payload, the property is " +
         KindName(kind_) + " (byte " + std::to_string(pos_) + ")");
    return false;
  }
  return true;
}

std::uint32_t ReadStream::ReadVarint() {
  std::uint32_t value = 0;
  if (!BeginPayload(WireKind::Varint) || !ReadRawVarint(value)) return 0;
  return value;
}

std::uint32_t ReadStream::ReadFixed32() {
  if (!BeginPayload(WireKind::Fixed32)) return 0;
  if (remaining() < 4) {
    Fail("truncated fixed32 at byte " + std::to_string(pos_) + ": " + std::to_string(remaining()) +
         " of 4 bytes left");
    return 0;
  }
  std::uint32_t bits = LoadLE32(data_.data() + pos_);
  pos_ += 4;
  return bits;
}

float ReadStream::ReadFloat() {
  return std::bit_cast<float>(ReadFixed32());
}

std::span<const std::uint8_t> ReadStream::ReadBytes() {
  if (!BeginPayload(WireKind::LengthDelimited)) return {};
  std::size_t countAt = pos_;
  std::uint32_t count = 0;
  if (!ReadRawVarint(count)) return {};
  // Compared with what is left instead of being added to pos_, so a count near 2^32 cannot wrap a
  // sum past the check.
  if (count > remaining()) {
    Fail("length " + std::to_string(count) + " at byte " + std::to_string(countAt) +
         " runs past the end: " + std::to_string(remaining()) + " bytes left");
    return {};
  }
  auto bytes = data_.subspan(pos_, count);
  pos_ += count;
  // A view into the caller's bytes. An empty one means either a count of 0 or a failure, and
  // failed() tells them apart.
  return bytes;
}

std::string ReadStream::ReadString() {
  auto bytes = ReadBytes();
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void ReadStream::ReadFloats(std::span<float> values) {
  // Taken before ReadBytes moves pos_, so the message points at the byte count rather than past
  // the payload.
  std::size_t start = pos_;
  auto bytes = ReadBytes();
  if (failed_) return;
  if (bytes.size() != values.size() * 4) {
    Fail("expected " + std::to_string(values.size() * 4) + " bytes of floats at byte " +
         std::to_string(start) + ", found " + std::to_string(bytes.size()));
    return;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = std::bit_cast<float>(LoadLE32(bytes.data() + 4 * i));
  }
}

// Goes through the checked readers and drops the result, so a skipped payload meets the same
// length checks as one that is read. Does nothing when the payload was already read.
void ReadStream::SkipProperty() {
  if (failed_ || !payloadPending_) return;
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

// Works on a temporary cursor and moves pos_ only on success, so the messages name the varint's
// first byte.
bool ReadStream::ReadRawVarint(std::uint32_t& value) {
  ByteCursor cursor(data_, pos_);
  switch (cursor.Varint32(value)) {
    case CursorFault::None:
      pos_ = cursor.position();
      return true;
    case CursorFault::Truncated:
      Fail("truncated varint at byte " + std::to_string(pos_));
      return false;
    case CursorFault::Overlong:
      // A fifth byte may carry only the top 4 bits of 32.
      Fail("overlong varint at byte " + std::to_string(pos_));
      return false;
  }
  return false;
}

void ReadStream::Fail(std::string message) {
  // The first fault is the one reported; later calls leave its message alone.
  if (failed_) return;
  failed_ = true;
  payloadPending_ = false;
  error_ = std::move(message);
}

}  // namespace arena::net
