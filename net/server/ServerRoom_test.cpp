/*
 * Runs the same random operations on a FlatIndex and a std::map and requires both to agree
 * throughout. The test repeats this with three hashes under fixed seeds, so a failure can be
 * reproduced.
 */
#include "net/server/ServerRoom.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace arena::net {
namespace {

// Hashes that crowd keys together, so probe runs grow long and wrap past the table's end.
struct Crowded {
  std::size_t operator()(std::uint64_t key) const { return key / 8; }
};
// Masked to the table size, these hashes land in its last five slots, so a sixth entry has to wrap
// to slot 0.
struct TopOfTable {
  std::size_t operator()(std::uint64_t key) const { return ~std::size_t{0} - key % 5; }
};

// Random adds, erases and clears, checked against a std::map after every operation.
template <class Hash>
void MatchesAMap(std::uint64_t seed) {
  FlatIndex<std::uint64_t, Hash> index;
  std::map<std::uint64_t, std::uint32_t> reference;
  std::mt19937_64 random(seed);
  for (std::uint32_t op = 0; op < 20000; ++op) {
    const std::uint64_t key = random() % 300;
    const auto roll = random() % 100;
    if (roll < 50) {
      bool added = false;
      std::uint32_t& value = index.FindOrAdd(key, op, added);
      // try_emplace leaves a present key's value alone, as FindOrAdd must, so a repeated add keeps
      // the older op.
      auto [it, fresh] = reference.try_emplace(key, op);
      ASSERT_EQ(added, fresh);
      ASSERT_EQ(value, it->second);
    } else if (roll < 99) {
      index.Erase(key);
      reference.erase(key);
    } else {
      index.Clear();
      reference.clear();
    }
    ASSERT_EQ(index.size(), reference.size());
    // Drawn separately from the key just changed, so it can also catch a neighbour that Erase
    // moved out of reach.
    const std::uint64_t probe = random() % 300;
    const std::uint32_t* found = index.Find(probe);
    auto it = reference.find(probe);
    ASSERT_EQ(found != nullptr, it != reference.end()) << "key " << probe << " after op " << op;
    if (found != nullptr) {
      ASSERT_EQ(*found, it->second);
    }
  }
  for (const auto& [key, value] : reference) {
    const std::uint32_t* found = index.Find(key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(*found, value);
  }
}

TEST(FlatIndex, MatchesAMapThroughAddsErasesAndClears) {
  MatchesAMap<std::hash<std::uint64_t>>(1);
  MatchesAMap<Crowded>(2);
  MatchesAMap<TopOfTable>(3);
}

}  // namespace
}  // namespace arena::net
