/*
 * Checks ChangeCache with an int entry whose flag says whether it carries a value. The tests
 * follow a sender's cycle: fill the pending entry, push it under an update id, then drop what has
 * been confirmed. Look-ups use a fallback that no entry carries, so an empty cache shows up as
 * that number.
 */
#include "property_sync/ChangeCache.h"

#include <gtest/gtest.h>

namespace arena::net {
namespace {

struct Entry {
  bool set = false;
  int value = 0;
};

bool IsSet(const Entry& e) {
  return e.set;
}
// Returns a reference because LookUp rejects, at compile time, an extractor that returns a copy.
const int& ValueOf(const Entry& e) {
  return e.value;
}

Entry Carrying(int v) {
  return {true, v};
}

// LookUp may return a reference to the local `fallback`, so the int is copied out before that
// parameter dies.
int Visible(const ChangeCache<Entry>& cache, int fallback) {
  return cache.LookUp(fallback, IsSet, ValueOf);
}

TEST(ChangeCacheTest, LookUpPrefersPendingThenNewestInFlightThenTheDefault) {
  ChangeCache<Entry> cache;
  EXPECT_EQ(Visible(cache, -1), -1);
  EXPECT_FALSE(cache.Exists(IsSet));

  cache.UpdatePending([](const Entry&) { return Carrying(1); });
  cache.Push(10);
  cache.UpdatePending([](const Entry&) { return Carrying(2); });
  cache.Push(11);
  EXPECT_FALSE(cache.pending().set);
  EXPECT_EQ(cache.inFlightCount(), 2u);
  EXPECT_EQ(Visible(cache, -1), 2);

  cache.UpdatePending([](const Entry&) { return Carrying(3); });
  EXPECT_EQ(Visible(cache, -1), 3);

  // An empty entry pushed in flight is passed over by the look-up.
  cache.UpdatePending([](const Entry&) { return Entry{}; });
  // The pending 3 was overwritten before this push, so it never went in flight; the look-up skips
  // empty update 12 and finds 2 under update 11.
  cache.Push(12);
  EXPECT_EQ(Visible(cache, -1), 2);
  EXPECT_TRUE(cache.Exists(IsSet));
}

TEST(ChangeCacheTest, UpdatePendingSeesTheOldPendingEntry) {
  ChangeCache<Entry> cache;
  cache.UpdatePending([](const Entry& old) { return Entry{true, old.value + 5}; });
  cache.UpdatePending([](const Entry& old) { return Entry{true, old.value + 5}; });
  EXPECT_EQ(cache.pending().value, 10);
}

TEST(ChangeCacheTest, RemoveUpToDropsThatUpdateAndOlderOnesOldestFirst) {
  struct Case {
    std::uint32_t ack;
    int visible;
    std::size_t left;
  };
  const Case cases[] = {
      {4, 3, 3},   // older than everything: nothing goes
      {5, 3, 2},   // the oldest only
      {6, 3, 1},   // an id never sent still clears everything older
      {7, -1, 0},  // the newest clears all
      {0xFFFFFFFFu, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ack);
    ChangeCache<Entry> cache;
    for (auto [id, v] : {std::pair{5u, 1}, std::pair{6u, 2}, std::pair{7u, 3}}) {
      // The init-capture copies v, since before C++20 a lambda cannot capture a structured binding
      // by name.
      cache.UpdatePending([v = v](const Entry&) { return Carrying(v); });
      cache.Push(id);
    }
    cache.RemoveUpTo(c.ack);
    EXPECT_EQ(Visible(cache, -1), c.visible);
    EXPECT_EQ(cache.inFlightCount(), c.left);
  }

  // Stops at the first newer entry even when an older id sits behind it.
  ChangeCache<Entry> cache;
  for (auto [id, v] : {std::pair{9u, 1}, std::pair{2u, 2}}) {
    cache.UpdatePending([v = v](const Entry&) { return Carrying(v); });
    cache.Push(id);
  }
  // The front entry has id 9, and 9 <= 3 is false, so the loop ends before it reaches id 2. Ids
  // must therefore be pushed in ascending order to be dropped on time.
  cache.RemoveUpTo(3);
  EXPECT_EQ(cache.inFlightCount(), 2u);
}

TEST(ChangeCacheTest, ClearEmptiesPendingAndInFlight) {
  ChangeCache<Entry> cache;
  cache.RemoveUpTo(100);  // nothing in flight: nothing happens
  cache.UpdatePending([](const Entry&) { return Carrying(1); });
  cache.Push(1);
  cache.UpdatePending([](const Entry&) { return Carrying(2); });
  cache.Clear();
  EXPECT_FALSE(cache.Exists(IsSet));
  EXPECT_EQ(cache.inFlightCount(), 0u);
  EXPECT_EQ(Visible(cache, 9), 9);
}

}  // namespace
}  // namespace arena::net
