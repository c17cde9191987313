/*
 * Checks the wire format from both ends: what WriteStream produces is compared with bytes spelled
 * out by hand, then read back through ReadStream. Other tests feed the reader bad input, wrong
 * calls and arbitrary bytes, and ask that it stop inside the buffer, with an error or at a clean
 * end. ReadAll serves the malformed and arbitrary cases by walking a stream to wherever it stops.
 * Since ReadNextPropertyID returns false for both endings, tests pair it with failed().
 */
#include "net/wire/PropertyStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace arena::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads every property with the reader its kind calls for, the way a model would, and describes
// what it saw: "id:kind=value" separated by spaces.
std::string ReadAll(ReadStream& in) {
  // Picking the reader by kind() rules out a kind mismatch, so a failure here comes from the
  // bytes. A payload that fails still adds a default value to the text, and the next key read then
  // ends the loop.
  std::string seen;
  std::uint32_t id = 0;
  while (in.ReadNextPropertyID(id)) {
    if (!seen.empty()) seen += ' ';
    seen += std::to_string(id) + ':';
    switch (in.kind()) {
      case WireKind::Varint:
        seen += "v=" + std::to_string(in.ReadVarint());
        break;
      case WireKind::Fixed32:
        seen += "f=" + std::to_string(in.ReadFixed32());
        break;
      case WireKind::LengthDelimited:
        seen += "s=" + in.ReadString();
        break;
    }
  }
  return seen;
}

TEST(PropertyStreamTest, VarintsUseOneToFiveBytesLowestGroupFirst) {
  struct Case {
    std::uint32_t value;
    Bytes bytes;
  };
  // Values sit on both sides of the length steps at 7, 14 and 28 bits. 300 is 2 * 128 + 44: the
  // low group 44 goes first with the top bit set, 0xAC, then 2.
  const Case cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {(1u << 28) - 1, {0xFF, 0xFF, 0xFF, 0x7F}},
      {1u << 28, {0x80, 0x80, 0x80, 0x80, 0x01}},
      {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Bytes out;
    WriteStream w(out);
    w.WriteVarintProperty(1, c.value);
    Bytes expected{0x09};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected);
    EXPECT_EQ(VarintLength(c.value), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(VarintPropertyLength(1, c.value), static_cast<int>(out.size()));

    ReadStream in(out);
    std::uint32_t id = 0;
    ASSERT_TRUE(in.ReadNextPropertyID(id));
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(in.kind(), WireKind::Varint);
    EXPECT_EQ(in.ReadVarint(), c.value);
    EXPECT_FALSE(in.ReadNextPropertyID(id));
    EXPECT_FALSE(in.failed()) << in.error();
  }
}

TEST(PropertyStreamTest, KeysFixed32AndLengthDelimitedMatchTheirMeasuredLengths) {
  Bytes out;
  WriteStream w(out);
  // Ids go out as 1, 16, 3, 2: the writer keeps call order and does not sort.
  w.WriteFloatProperty(1, 1.5f);
  w.WriteStringProperty(16, "hi");
  const float xyz[] = {1.0f, -2.0f, 0.5f};
  w.WriteFloatsProperty(3, xyz);
  w.WriteFixed32Property(2, 0xDEADBEEF);

  const Bytes expected = {
      0x0A, 0x00, 0x00, 0xC0, 0x3F,                                // 1.5f little-endian
      0x84, 0x01, 0x02, 'h',  'i',                                 // key 16*8+4 takes two bytes
      0x1C, 0x0C, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0,  // count 12, 1, -2,
      0x00, 0x00, 0x00, 0x3F,                                      // 0.5
      0x12, 0xEF, 0xBE, 0xAD, 0xDE,
  };
  EXPECT_EQ(out, expected);
  // Measured as 5 + 5 + 14 + 5 = 29 bytes; the string, for one, is a 2-byte key, a 1-byte count
  // and 2 characters.
  EXPECT_EQ(Fixed32PropertyLength(1) + BytesPropertyLength(16, 2) + BytesPropertyLength(3, 12) +
                Fixed32PropertyLength(2),
            static_cast<int>(out.size()));
  EXPECT_EQ(KeyLength(15), 1);
  EXPECT_EQ(KeyLength(16), 2);

  ReadStream in(out);
  std::uint32_t id = 0;
  ASSERT_TRUE(in.ReadNextPropertyID(id));
  EXPECT_EQ(in.ReadFloat(), 1.5f);
  ASSERT_TRUE(in.ReadNextPropertyID(id));
  EXPECT_EQ(id, 16u);
  EXPECT_EQ(in.ReadString(), "hi");
  ASSERT_TRUE(in.ReadNextPropertyID(id));
  float back[3] = {};
  in.ReadFloats(back);
  EXPECT_EQ(back[0], 1.0f);
  EXPECT_EQ(back[1], -2.0f);
  EXPECT_EQ(back[2], 0.5f);
  ASSERT_TRUE(in.ReadNextPropertyID(id));
  EXPECT_EQ(in.ReadFixed32(), 0xDEADBEEFu);
  EXPECT_FALSE(in.ReadNextPropertyID(id));
  EXPECT_FALSE(in.failed()) << in.error();
}

TEST(PropertyStreamTest, UnknownPropertiesAreSkippedByKindExplicitlyOrByReadingTheNextKey) {
  Bytes out;
  WriteStream w(out);
  // Its payload is FF FF FF FF 0F, which taken for a key would have kind 7 and fail, so a missed
  // skip shows at once.
  w.WriteVarintProperty(7, 0xFFFFFFFF);
  w.WriteFloatProperty(8, 2.0f);
  w.WriteStringProperty(9, "skip me");
  w.WriteVarintProperty(1, 42);

  // The second pass reads no payload for the unknown ids and relies on the next key read to step
  // over them.
  for (bool explicitSkip : {true, false}) {
    SCOPED_TRACE(explicitSkip);
    ReadStream in(out);
    std::uint32_t id = 0;
    std::uint32_t value = 0;
    int keys = 0;
    while (in.ReadNextPropertyID(id)) {
      ++keys;
      if (id == 1) {
        value = in.ReadVarint();
      } else if (explicitSkip) {
        in.SkipProperty();
      }
    }
    EXPECT_FALSE(in.failed()) << in.error();
    EXPECT_EQ(keys, 4);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(in.remaining(), 0u);
  }
}

TEST(PropertyStreamTest, MalformedInputFailsCleanlyAndStaysFailed) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  // 0x09, 0x0A and 0x0C are id 1 as varint, fixed32 and length-delimited, so rows opening with
  // them fail in the payload, save the last, where a bad key follows a good property. Rows opening
  // with 0x89 fail in the key: its top bit promises more, and either nothing follows or the fifth
  // byte, 0x10, exceeds the 0x0F that 32 bits leave room for.
  const Case cases[] = {
      {"truncated key", {0x89}, "truncated varint"},
      {"truncated varint payload", {0x09, 0x80}, "truncated varint"},
      {"varint payload missing", {0x09}, "truncated varint"},
      {"six-byte varint", {0x09, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, "overlong varint"},
      {"fifth byte beyond 32 bits", {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, "overlong varint"},
      {"overlong key", {0x89, 0x80, 0x80, 0x80, 0x10}, "overlong varint"},
      {"length past end", {0x0C, 0x05, 'a', 'b'}, "runs past the end"},
      {"huge length", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, "runs past the end"},
      {"length missing", {0x0C}, "truncated varint"},
      {"kind 0", {0x08, 0x01}, "unknown wire kind 0"},
      {"kind 3", {0x0B, 0x01}, "unknown wire kind 3"},
      {"kind 5", {0x0D, 0x01}, "unknown wire kind 5"},
      {"kind 6", {0x0E, 0x01}, "unknown wire kind 6"},
      {"kind 7", {0x0F, 0x01}, "unknown wire kind 7"},
      {"fixed32 truncated", {0x0A, 0x00, 0x00, 0xC0}, "truncated fixed32"},
      {"good property then garbage", {0x09, 0x05, 0x0B}, "unknown wire kind 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadStream in(c.bytes);
    ReadAll(in);
    EXPECT_TRUE(in.failed());
    EXPECT_NE(in.error().find(c.error), std::string::npos) << in.error();
    EXPECT_LE(in.position(), c.bytes.size());

    // Failure is sticky: nothing more is read, readers give defaults.
    std::uint32_t id = 99;
    EXPECT_FALSE(in.ReadNextPropertyID(id));
    EXPECT_EQ(in.ReadVarint(), 0u);
    EXPECT_EQ(in.ReadFixed32(), 0u);
    EXPECT_TRUE(in.ReadBytes().empty());
    EXPECT_TRUE(in.failed());
  }
}

TEST(PropertyStreamTest, ReadingTheWrongKindOrWithoutAKeyFails) {
  const Bytes varintOne = {0x09, 0x01};
  const Bytes floatOne = {0x0A, 0x00, 0x00, 0x80, 0x3F};
  // Id 1 with a count of 4 and one float, so asking for three floats wants 12 bytes and finds 4.
  const Bytes twelveBytes = {0x0C, 0x04, 0x00, 0x00, 0x80, 0x3F};

  struct Case {
    const char* name;
    // A reference, so the arrays above must live as long as the table.
    const Bytes& bytes;
    void (*read)(ReadStream&);
    const char* error;
  };
  const Case cases[] = {
      {"float from a varint", varintOne, [](ReadStream& in) { in.ReadFloat(); },
       "expected a fixed32"},
      {"string from a varint", varintOne, [](ReadStream& in) { in.ReadString(); },
       "expected a length-delimited"},
      {"varint from a fixed32", floatOne, [](ReadStream& in) { in.ReadVarint(); },
       "expected a varint"},
      {"three floats from four bytes", twelveBytes,
       [](ReadStream& in) {
         // Sevens rather than zeros, so an overwrite by a default would show.
         float v[3] = {7, 7, 7};
         in.ReadFloats(v);
         EXPECT_EQ(v[0], 7.0f);
       },
       "expected 12 bytes of floats"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadStream in(c.bytes);
    std::uint32_t id = 0;
    ASSERT_TRUE(in.ReadNextPropertyID(id));
    c.read(in);
    EXPECT_TRUE(in.failed());
    EXPECT_NE(in.error().find(c.error), std::string::npos) << in.error();
    EXPECT_FALSE(in.ReadNextPropertyID(id));
  }

  // A fresh stream has no pending payload, so the read is refused though the bytes are there.
  ReadStream noKey(varintOne);
  EXPECT_EQ(noKey.ReadVarint(), 0u);
  EXPECT_TRUE(noKey.failed());
  EXPECT_NE(noKey.error().find("without a property key"), std::string::npos);

  ReadStream twice(varintOne);
  std::uint32_t id = 0;
  ASSERT_TRUE(twice.ReadNextPropertyID(id));
  EXPECT_EQ(twice.ReadVarint(), 1u);
  // The first read used up the key's payload, so this one is refused even though its kind matches.
  twice.ReadVarint();
  EXPECT_TRUE(twice.failed());
}

TEST(PropertyStreamTest, EmptyStreamEndsCleanly) {
  // With no bytes, the first key read finds the position already at the end, which is not a fault.
  ReadStream in(std::span<const std::uint8_t>{});
  std::uint32_t id = 0;
  EXPECT_FALSE(in.ReadNextPropertyID(id));
  EXPECT_FALSE(in.failed());
}

// Every short byte string and a run of seeded random ones: the reader always terminates within
// the buffer, and stops either at the end or with an error.
TEST(PropertyStreamTest, ArbitraryBytesNeverReadOutsideTheBuffer) {
  // A failed ASSERT returns from the lambda alone, so the loops go on to the next string.
  auto check = [](const Bytes& bytes) {
    ReadStream in(bytes);
    ReadAll(in);
    ASSERT_LE(in.position(), bytes.size());
    // A clean stop must have used every byte; stopping early without an error would hide lost
    // data.
    if (!in.failed()) {
      ASSERT_EQ(in.remaining(), 0u);
    } else {
      ASSERT_FALSE(in.error().empty());
    }
  };
  for (int a = 0; a < 256; ++a) {
    check({static_cast<std::uint8_t>(a)});
    for (int b = 0; b < 256; ++b) {
      check({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
    }
  }
  // The fixed seed repeats the same generator sequence on each run, so a failure can be
  // reproduced.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 40);
  for (int i = 0; i < 20000; ++i) {
    Bytes bytes(static_cast<std::size_t>(length(rng)));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
    check(bytes);
  }
}

}  // namespace
}  // namespace arena::net
