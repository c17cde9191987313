// Fuzzes the property stream reader and the room's schema-free merge of property streams.
//
// Input: one plan byte, then the stream. Two bits of the plan per property (cycling) say how
// the property is read: by its own wire kind, skipped, with a reader of another kind, or not at
// all (the next key read skips it). Whatever the bytes, the reader must stay inside them and,
// once failed, stay failed; a merge either takes the stream and yields a stream that reads
// back cleanly and merges to itself, or refuses it and keeps the model unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "net/wire/ModelState.h"
#include "net/wire/PropertyStream.h"

namespace {

using arena::net::ModelState;
using arena::net::ReadStream;
using arena::net::WireKind;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property_stream_fuzz: %s\n", what);
  std::abort();
}

bool Inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void ReadAs(ReadStream& r, WireKind kind, std::span<const std::uint8_t> whole) {
  switch (kind) {
    case WireKind::Varint:
      r.ReadVarint();
      break;
    case WireKind::Fixed32:
      r.ReadFloat();
      break;
    case WireKind::LengthDelimited: {
      std::span<const std::uint8_t> bytes = r.ReadBytes();
      Check(Inside(bytes, whole), "ReadBytes points outside the stream");
      break;
    }
  }
}

WireKind OtherKind(WireKind kind) {
  return kind == WireKind::Varint ? WireKind::LengthDelimited : WireKind::Varint;
}

// Every property of a stream the merge produced must read back without a fault.
void ReadsBackCleanly(std::span<const std::uint8_t> stream) {
  ReadStream r(stream);
  std::uint32_t id = 0;
  while (r.ReadNextPropertyID(id)) ReadAs(r, r.kind(), stream);
  Check(!r.failed(), "a merged model does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t plan = data[0];
  const std::span<const std::uint8_t> stream(data + 1, size - 1);

  ReadStream r(stream);
  std::uint32_t id = 0;
  int n = 0;
  while (r.ReadNextPropertyID(id)) {
    Check(r.position() <= stream.size(), "read past the end");
    switch ((plan >> (2 * (n++ % 4))) & 3) {
      case 0:
        ReadAs(r, r.kind(), stream);
        break;
      case 1:
        r.SkipProperty();
        break;
      case 2:
        ReadAs(r, OtherKind(r.kind()), stream);
        Check(r.failed(), "a reader of the wrong kind did not fail");
        break;
      default:
        break;
    }
    Check(r.position() <= stream.size(), "read past the end");
  }
  if (r.failed()) {
    Check(!r.error().empty(), "failed without saying why");
    Check(!r.ReadNextPropertyID(id), "a failed stream went on");
    Check(r.ReadVarint() == 0 && r.ReadBytes().empty() && r.ReadString().empty(),
          "a failed stream still hands out values");
  }

  ModelState model;
  std::string error;
  if (model.Merge(stream, error)) {
    std::span<const std::uint8_t> full = model.full();
    ReadsBackCleanly(full);
    ModelState again;
    Check(again.Merge(full, error), "a merged model does not merge again");
    std::span<const std::uint8_t> twice = again.full();
    Check(std::equal(full.begin(), full.end(), twice.begin(), twice.end()),
          "merging a whole model changed it");
  } else {
    Check(!error.empty(), "a refused merge without a reason");
    Check(model.empty(), "a refused merge changed the model");
  }
  return 0;
}
