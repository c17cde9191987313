/*
 * Checks the base model's bookkeeping: the fresh flag, parent changes and stale notices.
 * ProbeModel and CountingObserver record each hook call in vectors, so the tests can compare both
 * the number and the order of calls.
 */
#include "net/client/RealtimeModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace arena::net {
namespace {

// Records the hooks the base runs.
class ProbeModel : public RealtimeModel {
 public:
  explicit ProbeModel(RealtimeModel* parent = nullptr) : RealtimeModel(parent) {}
  std::int32_t WriteLength(StreamContext&) override { return 0; }
  void Write(WriteStream&, StreamContext&) override {}
  // Samples the flag inside the hook, because checking it after ReadFromRoom could not show which
  // came first.
  void Read(ReadStream&, StreamContext&) override { freshDuringRead.push_back(fresh()); }
  void OnParentReplaced(RealtimeModel* previous, RealtimeModel* current) override {
    replaced.push_back({previous, current});
  }
  void Touch() { MarkReliableLengthStale(); }

  std::vector<bool> freshDuringRead;
  std::vector<std::pair<RealtimeModel*, RealtimeModel*>> replaced;
};

struct CountingObserver : ModelObserver {
  std::vector<RealtimeModel*> stale;
  void OnModelReliableLengthStale(RealtimeModel& model) override { stale.push_back(&model); }
};

TEST(RealtimeModelTest, FreshUntilTheFirstReadFromTheRoomAndClearedBeforeRead) {
  ProbeModel model;
  EXPECT_TRUE(model.fresh());
  // An empty buffer is enough, as ProbeModel's Read never touches the stream.
  std::vector<std::uint8_t> none;
  ReadStream in(none);
  StreamContext context;
  model.ReadFromRoom(in, context);
  model.ReadFromRoom(in, context);
  EXPECT_FALSE(model.fresh());
  // Clearing the flag only after Read would give {true, false} here.
  EXPECT_EQ(model.freshDuringRead, (std::vector<bool>{false, false}));
}

TEST(RealtimeModelTest, SetParentReportsThePreviousAndCurrentParent) {
  ProbeModel a, b;
  ProbeModel model(&a);
  EXPECT_EQ(model.parent(), &a);
  model.SetParent(&b);
  model.SetParent(&b);  // no move: no hook
  model.SetParent(nullptr);
  using Pair = std::pair<RealtimeModel*, RealtimeModel*>;
  // Three SetParent calls leave two entries, and the parent passed to the constructor leaves none.
  EXPECT_EQ(model.replaced, (std::vector<Pair>{{&a, &b}, {&b, nullptr}}));
  EXPECT_EQ(model.parent(), nullptr);
}

TEST(RealtimeModelTest, MarkingTheReliableLengthStaleSetsTheFlagAndTellsTheObserver) {
  ProbeModel model;
  model.Touch();  // no observer yet: only the flag
  EXPECT_TRUE(model.reliableLengthStale());
  model.ClearReliableLengthStale();
  EXPECT_FALSE(model.reliableLengthStale());

  CountingObserver observer;
  model.SetObserver(&observer);
  model.Touch();
  EXPECT_TRUE(model.reliableLengthStale());
  // One entry, not two: the Touch made before the observer was set is not replayed to it.
  EXPECT_EQ(observer.stale, (std::vector<RealtimeModel*>{&model}));
}

}  // namespace
}  // namespace arena::net
