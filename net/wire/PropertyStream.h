#pragma once
// Property streams: the wire form of a model's properties.
//
// A stream is a sequence of properties. Each property is a key followed by a payload. The key is
// a varint of (property id x 8 + wire kind). A varint holds a 32-bit value in groups of 7 bits,
// lowest group first, the top bit of each byte set while more bytes follow: 1 to 5 bytes.
// Wire kinds: 1 varint; 2 fixed 32-bit, 4 bytes little-endian; 4 length-delimited, a varint byte
// count then that many bytes. Any other kind is malformed. Readers check every length against
// what is left and fail cleanly: after the first failure every read returns a default value and
// ReadNextPropertyID returns false, with error() naming what was wrong.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace arena::net {

enum class WireKind : std::uint8_t { Varint = 1, Fixed32 = 2, LengthDelimited = 4 };

// Encoded sizes, for WriteLength.
int VarintLength(std::uint32_t value);
int KeyLength(std::uint32_t propertyId);
int VarintPropertyLength(std::uint32_t propertyId, std::uint32_t value);
int Fixed32PropertyLength(std::uint32_t propertyId);
int BytesPropertyLength(std::uint32_t propertyId, std::size_t byteCount);

// Appends properties to a byte buffer owned by the caller.
class WriteStream {
 public:
  explicit WriteStream(std::vector<std::uint8_t>& out) : out_(out) {}

  void WriteVarint(std::uint32_t value);
  void WriteKey(std::uint32_t propertyId, WireKind kind);
  void WriteVarintProperty(std::uint32_t propertyId, std::uint32_t value);
  void WriteFixed32Property(std::uint32_t propertyId, std::uint32_t bits);
  void WriteFloatProperty(std::uint32_t propertyId, float value);
  void WriteBytesProperty(std::uint32_t propertyId, std::span<const std::uint8_t> bytes);
  void WriteStringProperty(std::uint32_t propertyId, std::string_view utf8);
  // Length-delimited: the floats one after another, each 4 bytes little-endian.
  void WriteFloatsProperty(std::uint32_t propertyId, std::span<const float> values);

  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads properties from a byte range that must outlive the stream.
class ReadStream {
 public:
  explicit ReadStream(std::span<const std::uint8_t> bytes) : data_(bytes) {}

  // Reads the next key. False at the clean end of the stream or on malformed input (failed()).
  bool ReadNextPropertyID(std::uint32_t& propertyId);
  // Wire kind of the property whose key was read last.
  WireKind kind() const { return kind_; }

  // Payload readers for the property whose key was read last; each checks the wire kind.
  std::uint32_t ReadVarint();
  std::uint32_t ReadFixed32();
  float ReadFloat();
  std::span<const std::uint8_t> ReadBytes();
  std::string ReadString();
  // A length-delimited payload of exactly values.size() little-endian floats; any other length
  // fails and leaves `values` untouched.
  void ReadFloats(std::span<float> values);
  // Skips the payload of the property whose key was read last, by its wire kind.
  void SkipProperty();

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  std::size_t position() const { return pos_; }

 private:
  bool ReadRawVarint(std::uint32_t& value);
  // Starts reading the payload of the last key; false (and failed) when it is not of `kind`.
  bool BeginPayload(WireKind kind);
  void Fail(std::string message);

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  WireKind kind_ = WireKind::Varint;
  bool payloadPending_ = false;
  bool failed_ = false;
  std::string error_;
};

}  // namespace arena::net
