#include "net/wire/ModelState.h"

#include <gtest/gtest.h>

#include <vector>

namespace arena::net {
namespace {

using Packet = std::vector<std::uint8_t>;

Packet Full(ModelState& s) {
  Bytes b = s.full();
  return Packet(b.begin(), b.end());
}

TEST(ModelState, KeepsTheLatestBytesOfEachPropertyInIdOrder) {
  ModelState s;
  std::string error;
  // property 2 (varint 5), then property 1 (fixed32)
  ASSERT_TRUE(s.Merge(Packet{0x11, 0x05, 0x0A, 1, 2, 3, 4}, error)) << error;
  EXPECT_EQ(Full(s), (Packet{0x0A, 1, 2, 3, 4, 0x11, 0x05}));
  // a delta of property 2 alone; property 1 stays
  ASSERT_TRUE(s.Merge(Packet{0x11, 0x07}, error));
  EXPECT_EQ(Full(s), (Packet{0x0A, 1, 2, 3, 4, 0x11, 0x07}));
  // a string property 3, and the same id twice in one delta: the later wins
  ASSERT_TRUE(s.Merge(Packet{0x1C, 0x01, 'a', 0x1C, 0x02, 'b', 'c'}, error));
  EXPECT_EQ(Full(s), (Packet{0x0A, 1, 2, 3, 4, 0x11, 0x07, 0x1C, 0x02, 'b', 'c'}));
}

TEST(ModelState, MalformedStreamsChangeNothing) {
  const Packet bad[] = {
      {0x11},                                      // key without payload
      {0x11, 0x05, 0x1C, 0x09},                    // good property, then a length past the end
      {0x0B, 0x00},                                // wire kind 3
      {0x11, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},  // varint too long
  };
  for (const Packet& p : bad) {
    ModelState s;
    std::string error;
    ASSERT_TRUE(s.Merge(Packet{0x09, 0x01}, error));
    EXPECT_FALSE(s.Merge(p, error));
    EXPECT_NE(error.find("bad property stream"), std::string::npos) << error;
    EXPECT_EQ(Full(s), (Packet{0x09, 0x01}));
  }
}

void AppendVarintProperty(Packet& out, std::uint32_t id, std::uint8_t value) {
  std::uint32_t key = id * 8 + 1;
  while (key >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(key | 0x80));
    key >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(key));
  out.push_back(value);
}

// The property limit counts ids, not entries: repeats of one id, in one stream or of ids the
// model holds already, add nothing, however long the stream.
TEST(ModelState, PropertyLimitCountsDistinctIds) {
  const std::uint32_t held = ModelState::kMaxProperties - 1;
  struct Case {
    const char* what;
    std::vector<std::uint32_t> ids;
    bool accepted;
  };
  const std::vector<std::uint32_t> repeats(20000, 5000);
  std::vector<std::uint32_t> heldThenNew;
  for (std::uint32_t id = 1; id <= held; ++id) heldThenNew.push_back(id);
  heldThenNew.push_back(4000);
  std::vector<std::uint32_t> repeatsThenAnother = repeats;
  repeatsThenAnother.push_back(5001);
  const Case cases[] = {
      {"one new id, repeated", repeats, true},
      {"every held id again, then one new", heldThenNew, true},
      {"two new ids, one of them repeated", repeatsThenAnother, false},
  };
  for (const Case& c : cases) {
    ModelState s;
    std::string error;
    Packet base;
    for (std::uint32_t id = 1; id <= held; ++id) AppendVarintProperty(base, id, 1);
    ASSERT_TRUE(s.Merge(base, error)) << error;
    Packet stream;
    for (std::uint32_t id : c.ids) AppendVarintProperty(stream, id, 2);
    EXPECT_EQ(s.Merge(stream, error), c.accepted) << c.what;
    Packet full = Full(s);
    if (c.accepted) {
      EXPECT_GT(full.size(), base.size()) << c.what;
    } else {
      EXPECT_EQ(full, base) << c.what << ": a refused stream changes nothing";
      EXPECT_EQ(error, "model has too many properties") << c.what;
    }
  }
}

TEST(ModelState, RefusesMoreProperties) {
  ModelState s;
  std::string error;
  Packet many;
  for (std::uint32_t id = 1; id <= ModelState::kMaxProperties + 1; ++id) {
    std::uint32_t key = id * 8 + 1;
    while (key >= 0x80) {
      many.push_back(static_cast<std::uint8_t>(key | 0x80));
      key >>= 7;
    }
    many.push_back(static_cast<std::uint8_t>(key));
    many.push_back(0);
  }
  EXPECT_FALSE(s.Merge(many, error));
  EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace arena::net
