#pragma once
// Byte streams for room protocol messages. One Serialize routine per message is written against
// the shared surface of these three classes, so the same code writes, reads and measures.
//
// Encodings: varints as in property streams (7 bits a byte, lowest first, top bit = more
// follows; up to 5 bytes for 32 bits, 10 for 64); floats as IEEE-754 singles, 4 bytes
// little-endian, finite only; a string or byte run is a varint count then the bytes; a list is a
// varint count then its elements. Every read checks what is left; the first failure names the
// message and field ("Spawn.templateName: length past the end"), and every later read fails.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace arena::net {

using Bytes = std::span<const std::uint8_t>;

class WireWriter {
 public:
  static constexpr bool kReading = false;
  explicit WireWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  bool U8(std::uint8_t& v, const char*) {
    out_.push_back(v);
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
    out_.push_back(v ? 1 : 0);
    return true;
  }
  bool Float(float& v, const char*);
  bool Vec3(Vector3& v, const char* field) {
    return Float(v.x, field) && Float(v.y, field) && Float(v.z, field);
  }
  bool Quat(Quaternion& q, const char* field) {
    return Float(q.x, field) && Float(q.y, field) && Float(q.z, field) && Float(q.w, field);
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
    out_.push_back(value ? 1 : 0);
    return !value || each(*value);
  }
  void SetContext(const char*) {}

 private:
  void PutVarint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  void PutRun(const std::uint8_t* data, std::size_t n) {
    PutVarint(n);
    out_.insert(out_.end(), data, data + n);
  }
  std::vector<std::uint8_t>& out_;
};

// Counts the bytes a WireWriter would produce.
class WireSizer {
 public:
  static constexpr bool kReading = false;

  bool U8(std::uint8_t&, const char*) { return Add(1); }
  bool Varint32(std::uint32_t& v, const char*) { return Add(VarintSize(v)); }
  bool Varint64(std::uint64_t& v, const char*) { return Add(VarintSize(v)); }
  bool Bool(bool&, const char*) { return Add(1); }
  bool Float(float&, const char*) { return Add(4); }
  bool Vec3(Vector3&, const char*) { return Add(12); }
  bool Quat(Quaternion&, const char*) { return Add(16); }
  bool String(std::string& s, std::size_t, const char*) {
    return Add(VarintSize(s.size()) + s.size());
  }
  bool Run(Bytes& b, std::size_t, const char*) { return Add(VarintSize(b.size()) + b.size()); }
  template <class T, class F>
  bool List(std::vector<T>& items, std::size_t, const char*, F&& each) {
    Add(VarintSize(items.size()));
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
  static std::size_t VarintSize(std::uint64_t v) {
    std::size_t n = 1;
    while (v >= 0x80) {
      v >>= 7;
      ++n;
    }
    return n;
  }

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

  bool U8(std::uint8_t& v, const char* field);
  bool Varint32(std::uint32_t& v, const char* field);
  bool Varint64(std::uint64_t& v, const char* field);
  bool Bool(bool& v, const char* field);
  bool Float(float& v, const char* field);
  bool Vec3(Vector3& v, const char* field) {
    return Float(v.x, field) && Float(v.y, field) && Float(v.z, field);
  }
  bool Quat(Quaternion& q, const char* field) {
    return Float(q.x, field) && Float(q.y, field) && Float(q.z, field) && Float(q.w, field);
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

  Bytes data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  const char* context_ = "message";
  std::string error_;
};

}  // namespace arena::net
