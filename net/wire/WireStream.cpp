#include "net/wire/WireStream.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace arena::net {

void WireWriter::Grow(std::size_t n) {
  // A measured region that is too small is a fault in the measuring, not in any input.
  assert(out_ != nullptr && "WireWriter: write past a measured region");
  std::size_t used = static_cast<std::size_t>(at_ - out_->data());
  out_->resize(used + n);
  at_ = out_->data() + used;
  end_ = at_ + n;
}

bool WireReader::Fail(const char* field, std::string_view what) {
  if (!failed_) {
    failed_ = true;
    error_ = std::string(context_) + "." + field + ": " + std::string(what);
  }
  return false;
}

bool WireReader::Take(std::size_t n, const char* field, const std::uint8_t*& out) {
  if (failed_) return false;
  if (n > remaining()) return Fail(field, "truncated");
  out = data_.data() + pos_;
  pos_ += n;
  return true;
}

bool WireReader::SlowU8(std::uint8_t& v, const char* field) {
  const std::uint8_t* p = nullptr;
  if (!Take(1, field, p)) return false;
  v = *p;
  return true;
}

bool WireReader::SlowVarint64(std::uint64_t& v, const char* field) {
  if (failed_) return false;
  std::uint64_t value = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos_ >= data_.size()) return Fail(field, "truncated");
    std::uint8_t b = data_[pos_++];
    if (i == 9 && b > 1) return Fail(field, "varint too long");
    value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      v = value;
      return true;
    }
  }
  return Fail(field, "varint too long");
}

bool WireReader::SlowVarint32(std::uint32_t& v, const char* field) {
  std::uint64_t wide = 0;
  if (!SlowVarint64(wide, field)) return false;
  if (wide > 0xFFFFFFFFull) return Fail(field, "value out of range");
  v = static_cast<std::uint32_t>(wide);
  return true;
}

bool WireReader::Bool(bool& v, const char* field) {
  std::uint8_t b = 0;
  if (!U8(b, field)) return false;
  if (b > 1) return Fail(field, "not a boolean");
  v = b == 1;
  return true;
}

bool WireReader::SlowFloat(float& v, const char* field) {
  const std::uint8_t* p = nullptr;
  if (!Take(4, field, p)) return false;
  std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                       static_cast<std::uint32_t>(p[2]) << 16 |
                       static_cast<std::uint32_t>(p[3]) << 24;
  float f = std::bit_cast<float>(bits);
  if (!std::isfinite(f)) return Fail(field, "not a finite number");
  v = f;
  return true;
}

bool WireReader::Run(Bytes& b, std::size_t maxBytes, const char* field) {
  std::uint64_t n = 0;
  if (!Varint64(n, field)) return false;
  if (n > maxBytes) return Fail(field, "too long");
  if (n > remaining()) return Fail(field, "length past the end");
  const std::uint8_t* p = nullptr;
  if (!Take(static_cast<std::size_t>(n), field, p)) return false;
  b = Bytes(p, static_cast<std::size_t>(n));
  return true;
}

bool WireReader::String(std::string& s, std::size_t maxBytes, const char* field) {
  Bytes b;
  if (!Run(b, maxBytes, field)) return false;
  s.assign(reinterpret_cast<const char*>(b.data()), b.size());
  return true;
}

}  // namespace arena::net
