/*
 * Runs the varint and fixed-word helpers both ways: bytes go through a ByteCursor, and each varint
 * it accepts is written back and compared with the input. Refused varint reads are checked for
 * leaving both the cursor and the output variable alone. The table runs every entry at both
 * widths, since the same bytes may be good at 64 bits and overlong at 32.
 */
#include "net/wire/Cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace arena::net {
namespace {

// One table for what every format built on the cursor relies on: the bytes of a varint, its
// size, and where 32- and 64-bit reads stop.
TEST(CursorTest, VarintsRoundTripAndFaultsConsumeNothing) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    CursorFault as32;
    CursorFault as64;
    std::uint64_t value;
  };
  using F = CursorFault;
  // Four bytes carry 28 bits, so at 32 bits the fifth may add four more: 0x0F fits, 0x1F does not.
  // At 64 bits the tenth byte has one bit left, so 0x01 fits and 0x02 does not.
  const Case cases[] = {
      {{0x00}, F::None, F::None, 0},
      {{0x7F}, F::None, F::None, 127},
      {{0x80, 0x01}, F::None, F::None, 128},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, F::None, F::None, 0xFFFFFFFFull},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, F::Overlong, F::None, 0x1FFFFFFFFull},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, F::Overlong, F::None, ~0ull},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, F::Overlong, F::Overlong, 0},
      {{0x80}, F::Truncated, F::Truncated, 0},
      {{}, F::Truncated, F::Truncated, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    for (int bits : {32, 64}) {
      ByteCursor cursor(c.bytes);
      // A marker that is no row's value, so a failed read that wrote to v would show.
      std::uint64_t v = 12345;
      CursorFault expected = bits == 32 ? c.as32 : c.as64;
      EXPECT_EQ(cursor.Varint(v, bits), expected) << bits;
      if (expected == F::None) {
        EXPECT_EQ(v, c.value);
        EXPECT_TRUE(cursor.atEnd());
        EXPECT_EQ(VarintSize(v), c.bytes.size());
        std::vector<std::uint8_t> written;
        AppendVarint(written, v);
        EXPECT_EQ(written, c.bytes);
      } else {
        EXPECT_EQ(cursor.position(), 0u);
        EXPECT_EQ(v, 12345u);
      }
    }
  }
}

TEST(CursorTest, FixedWordsAreLittleEndianAndBoundsChecked) {
  std::vector<std::uint8_t> out;
  AppendLE32(out, 0x04030201u);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  out.push_back(9);
  ByteCursor cursor(out);
  std::uint32_t word = 0;
  ASSERT_TRUE(cursor.LE32(word));
  EXPECT_EQ(word, 0x04030201u);
  EXPECT_FALSE(cursor.LE32(word));  // one byte left
  Bytes run;
  EXPECT_FALSE(cursor.Take(2, run));
  ASSERT_TRUE(cursor.Take(1, run));
  EXPECT_EQ(run[0], 9);
  std::uint8_t b = 0;
  EXPECT_FALSE(cursor.U8(b));
}

}  // namespace
}  // namespace arena::net
