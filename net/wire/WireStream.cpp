/*
 * Holds the parts of the writer and reader that are kept out of line: growing the output, and the
 * reads that need checks or report errors. Reader failures end up in Fail, which latches the
 * stream, so a caller may run a series of reads and look at the result once.
 */
#include "net/wire/WireStream.h"

#include <bit>
#include <cassert>
#include <cmath>

namespace arena::net {

void WireWriter::Grow(std::size_t n) {
  // A measured region that is too small is a fault in the measuring, not in any input.
  assert(out_ != nullptr && "WireWriter: write past a measured region");
  // The offset is taken before resize, which may move the storage and leave at_ dangling.
  std::size_t used = static_cast<std::size_t>(at_ - out_->data());
  out_->resize(used + n);
  at_ = out_->data() + used;
  end_ = at_ + n;
}

bool WireReader::Fail(const char* field, std::string_view what) {
  // The first fault wins; later ones do not overwrite its message.
  if (!failed_) {
    failed_ = true;
    error_ = std::string(context_) + "." + field + ": " + std::string(what);
  }
  return false;
}

bool WireReader::Take(std::size_t n, const char* field, const std::uint8_t*& out) {
  if (failed_) return false;
  // Compares with what is left instead of adding to pos_, so a huge n cannot wrap around.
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

bool WireReader::VarintFault(CursorFault fault, const char* field) {
  return Fail(field, fault == CursorFault::Truncated ? "truncated" : "varint too long");
}

bool WireReader::Bool(bool& v, const char* field) {
  std::uint8_t b = 0;
  if (!U8(b, field)) return false;
  if (b > 1) return Fail(field, "not a boolean");
  v = b == 1;
  return true;
}

// Vec3 and Quat restart here from their first component, so the bytes before a bad one are
// consumed again in order.
bool WireReader::SlowFloat(float& v, const char* field) {
  const std::uint8_t* p = nullptr;
  if (!Take(4, field, p)) return false;
  float f = std::bit_cast<float>(LoadLE32(p));
  if (!std::isfinite(f)) return Fail(field, "not a finite number");
  v = f;
  return true;
}

bool WireReader::Run(Bytes& b, std::size_t maxBytes, const char* field) {
  std::uint64_t n = 0;
  if (!Varint64(n, field)) return false;
  // Both limits are tested on the 64-bit count, before it is narrowed to size_t.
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
  // Copies the bytes, so the string does not depend on the reader's buffer as a Run result does.
  s.assign(reinterpret_cast<const char*>(b.data()), b.size());
  return true;
}

}  // namespace arena::net
