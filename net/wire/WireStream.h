#pragma once
// Byte streams for room protocol messages. One Serialize routine per message is written against
// the shared surface of these three classes, so the same code writes, reads and measures.
//
// Encodings: varints as in property streams (7 bits a byte, lowest first, top bit = more
// follows; up to 5 bytes for 32 bits, 10 for 64); floats as IEEE-754 singles, 4 bytes
// little-endian, finite only; a string or byte run is a varint count then the bytes; a list is a
// varint count then its elements. Every read checks what is left; the first failure names the
// message and field ("Spawn.templateName: length past the end"), and every later read fails.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "net/wire/Cursor.h"

namespace arena::net {

class WireWriter {
 public:
  static constexpr bool kReading = false;
  // Appends to `out`, which grows as the writes need.
  explicit WireWriter(std::vector<std::uint8_t>& out)
      : out_(&out), at_(out.data() + out.size()), end_(at_) {}
  // Writes into [at, at + size), which the caller measured (with a WireSizer) to fit.
  WireWriter(std::uint8_t* at, std::size_t size) : at_(at), end_(at + size) {}

  bool U8(std::uint8_t& v, const char*) {
    Need(1);
    *at_++ = v;
    return true;
  }
  bool Varint32(std::uint32_t& v, const char*) {
    PutVarint(v);
    return true;
  }
  bool Varint64(std::uint64_t& v, const char*) {
    PutVarint(v);
    return true;
  }
  bool Bool(bool& v, const char*) {
    Need(1);
    *at_++ = v ? 1 : 0;
    return true;
  }
  bool Float(float& v, const char*) {
    Need(4);
    PutFloat(v);
    return true;
  }
  bool Vec3(Vector3& v, const char*) {
    Need(12);
    PutFloat(v.x);
    PutFloat(v.y);
    PutFloat(v.z);
    return true;
  }
  bool Quat(Quaternion& q, const char*) {
    Need(16);
    PutFloat(q.x);
    PutFloat(q.y);
    PutFloat(q.z);
    PutFloat(q.w);
    return true;
  }
  bool String(std::string& s, std::size_t, const char*) {
    PutRun(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    return true;
  }
  bool Run(Bytes& b, std::size_t, const char*) {
    PutRun(b.data(), b.size());
    return true;
  }
  template <class T, class F>
  bool List(std::vector<T>& items, std::size_t, const char*, F&& each) {
    PutVarint(items.size());
    for (T& item : items) {
      if (!each(item)) return false;
    }
    return true;
  }
  template <class T, class F>
  bool Optional(std::optional<T>& value, const char*, F&& each) {
    Need(1);
    *at_++ = value ? 1 : 0;
    return !value || each(*value);
  }
  void SetContext(const char*) {}

 private:
  void Need(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) Grow(n);
  }
  // Makes room for `n` more bytes at the end of out_.
  void Grow(std::size_t n);
  // Byte stores may alias at_ itself, so these write through a local copy.
  void PutFloat(float v) {
    std::uint8_t* p = at_;
    net::PutLE32(p, std::bit_cast<std::uint32_t>(v));
    at_ = p + 4;
  }
  void PutVarint(std::uint64_t v) {
    Need(VarintSize(v));
    std::uint8_t* p = at_;
    at_ = net::PutVarint(p, v);
  }
  void PutRun(const std::uint8_t* data, std::size_t n) {
    PutVarint(n);
    Need(n);
    if (n != 0) std::memcpy(at_, data, n);
    at_ += n;
  }

  std::vector<std::uint8_t>* out_ = nullptr;  // null when writing into a measured region
  std::uint8_t* at_;
  std::uint8_t* end_;
};

// Counts the bytes a WireWriter would produce.
class WireSizer {
 public:
  static constexpr bool kReading = false;

  bool U8(std::uint8_t&, const char*) { return Add(1); }
  bool Varint32(std::uint32_t& v, const char*) { return Add(net::VarintSize(v)); }
  bool Varint64(std::uint64_t& v, const char*) { return Add(net::VarintSize(v)); }
  bool Bool(bool&, const char*) { return Add(1); }
  bool Float(float&, const char*) { return Add(4); }
  bool Vec3(Vector3&, const char*) { return Add(12); }
  bool Quat(Quaternion&, const char*) { return Add(16); }
  bool String(std::string& s, std::size_t, const char*) {
    return Add(net::VarintSize(s.size()) + s.size());
  }
  bool Run(Bytes& b, std::size_t, const char*) { return Add(net::VarintSize(b.size()) + b.size()); }
  template <class T, class F>
  bool List(std::vector<T>& items, std::size_t, const char*, F&& each) {
    Add(net::VarintSize(items.size()));
    for (T& item : items) each(item);
    return true;
  }
  template <class T, class F>
  bool Optional(std::optional<T>& value, const char*, F&& each) {
    Add(1);
    return !value || each(*value);
  }
  void SetContext(const char*) {}

  std::size_t size() const { return size_; }

 private:
  bool Add(std::size_t n) {
    size_ += n;
    return true;
  }
  std::size_t size_ = 0;
};

// Reads from bytes that must outlive every span it hands out (Run points into them).
class WireReader {
 public:
  static constexpr bool kReading = true;
  explicit WireReader(Bytes data) : data_(data) {}

  // Each read takes the common case (in range, one-byte varint, finite floats) inline and
  // leaves everything else, errors included, to the out-of-line path.
  bool U8(std::uint8_t& v, const char* field) {
    if (failed_ || pos_ == data_.size()) return SlowU8(v, field);
    v = data_[pos_++];
    return true;
  }
  // A 32-bit field is read as 64 bits and then range-checked, so its fault names the value.
  bool Varint32(std::uint32_t& v, const char* field) {
    std::uint64_t wide = 0;
    if (!Varint64(wide, field)) return false;
    if (wide > 0xFFFFFFFFull) return Fail(field, "value out of range");
    v = static_cast<std::uint32_t>(wide);
    return true;
  }
  bool Varint64(std::uint64_t& v, const char* field) {
    if (failed_) return false;
    ByteCursor cursor(data_, pos_);
    CursorFault fault = cursor.Varint(v);
    if (fault != CursorFault::None) return VarintFault(fault, field);
    pos_ = cursor.position();
    return true;
  }
  bool Bool(bool& v, const char* field);
  bool Float(float& v, const char* field) {
    if (failed_ || remaining() < 4 || !Finite(pos_, v)) return SlowFloat(v, field);
    pos_ += 4;
    return true;
  }
  bool Vec3(Vector3& v, const char* field) {
    if (failed_ || remaining() < 12 || !Finite(pos_, v.x) || !Finite(pos_ + 4, v.y) ||
        !Finite(pos_ + 8, v.z)) {
      return SlowFloat(v.x, field) && SlowFloat(v.y, field) && SlowFloat(v.z, field);
    }
    pos_ += 12;
    return true;
  }
  bool Quat(Quaternion& q, const char* field) {
    if (failed_ || remaining() < 16 || !Finite(pos_, q.x) || !Finite(pos_ + 4, q.y) ||
        !Finite(pos_ + 8, q.z) || !Finite(pos_ + 12, q.w)) {
      return SlowFloat(q.x, field) && SlowFloat(q.y, field) && SlowFloat(q.z, field) &&
             SlowFloat(q.w, field);
    }
    pos_ += 16;
    return true;
  }
  bool String(std::string& s, std::size_t maxBytes, const char* field);
  bool Run(Bytes& b, std::size_t maxBytes, const char* field);
  template <class T, class F>
  bool List(std::vector<T>& items, std::size_t maxCount, const char* field, F&& each) {
    std::uint64_t n = 0;
    if (!Varint64(n, field)) return false;
    if (n > maxCount) return Fail(field, "too many entries");
    // Every entry takes at least one byte: a count past what is left is a lie, and must not
    // make us allocate.
    if (n > remaining()) return Fail(field, "count past the end");
    items.clear();
    items.resize(static_cast<std::size_t>(n));
    for (T& item : items) {
      if (!each(item)) return false;
    }
    return true;
  }
  template <class T, class F>
  bool Optional(std::optional<T>& value, const char* field, F&& each) {
    bool present = false;
    if (!Bool(present, field)) return false;
    if (!present) {
      value.reset();
      return true;
    }
    value.emplace();
    return each(*value);
  }
  void SetContext(const char* context) { context_ = context; }

  // Fails the stream with a reason of the caller's (a rule the message format cannot state).
  bool Fail(const char* field, std::string_view what);
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  std::size_t position() const { return pos_; }
  bool atEnd() const { return pos_ == data_.size(); }

 private:
  bool Take(std::size_t n, const char* field, const std::uint8_t*& out);
  bool SlowU8(std::uint8_t& v, const char* field);
  bool VarintFault(CursorFault fault, const char* field);
  bool SlowFloat(float& v, const char* field);
  // The little-endian float at `at` into `v` when it is finite; `v` is left alone otherwise.
  bool Finite(std::size_t at, float& v) const {
    std::uint32_t bits = LoadLE32(data_.data() + at);
    if ((bits & 0x7F800000u) == 0x7F800000u) return false;
    v = std::bit_cast<float>(bits);
    return true;
  }

  Bytes data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  const char* context_ = "message";
  std::string error_;
};

}  // namespace arena::net
