// The storage rules both stores keep, run against SQLite and against a real PostgreSQL server.

#include <gtest/gtest.h>

#include <thread>

#include "services/host/StoreTesting.h"

namespace arena::services {
namespace {

using testing::ScratchStore;
using testing::StoreKind;

// Sixty-four characters long. kOtherBoard differs only in its letter and is there to show that
// boards are ranked apart.
const std::string kBoard(64, 'a');
const std::string kOtherBoard(64, 'b');

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // A skip here returns from SetUp with store still null, and GoogleTest then does not run the
    // test body, so the tests use store without a null check.
    scratch = std::make_unique<ScratchStore>(GetParam());
    if (!scratch->available())
      GTEST_SKIP() << "ARENA_TEST_POSTGRES is not set; scripts/test.sh sets it";
    store = scratch->Open();
  }
  // The fields follow StoredEntry's declaration order. The user id is the room number as text, the
  // name ends in ">" for a running room, and rank is passed as 0 because reads fill it.
  static StoredEntry Room(int n, std::int64_t date = 1000, int score = 0, bool running = false) {
    return {
        "Room " + std::to_string(n) + (running ? ">" : ""), score, date, " ", 0, std::to_string(n)};
  }
  // Flattens each entry to "user#rank", so one comparison checks both the order and the ranks.
  std::vector<std::string> Users(const EntryQuery& q, const std::string& board = kBoard) {
    std::vector<std::string> out;
    for (const StoredEntry& e : store->Entries(board, q))
      out.push_back(e.userGuid + "#" + std::to_string(e.rank));
    return out;
  }

  // Declared before store so that it is destroyed after it: the store closes before its folder or
  // schema is removed.
  std::unique_ptr<ScratchStore> scratch;
  std::unique_ptr<ServiceStore> store;
};

TEST_P(StoreTest, OneEntryPerUserRankedByScoreThenRoomNumber) {
  // Added out of order on purpose. Neither insertion order (10, 2, 1, 3) nor text order (1, 10, 2,
  // 3) matches the expected 1, 2, 3, 10.
  for (int n : {10, 2, 1, 3}) store->UpsertEntry(kBoard, Room(n));
  store->UpsertEntry(kBoard, Room(3, 2000, 0, true));  // replaces room 3's entry
  store->UpsertEntry(kBoard, {"x", 0, 1000, " ", 0, "guest"});
  store->UpsertEntry(kOtherBoard, Room(5));
  // Numbers in number order (10 after 3), a user id that is not a number after them all.
  EXPECT_EQ(Users({}), (std::vector<std::string>{"1#1", "2#2", "3#3", "10#4", "guest#5"}));
  auto room3 = store->Entry(kBoard, "3");
  ASSERT_TRUE(room3);
  EXPECT_EQ(room3->username, "Room 3>");
  EXPECT_EQ(room3->date, 2000);
  EXPECT_EQ(room3->rank, 3);

  store->UpsertEntry(kBoard, Room(10, 1000, 5));
  EXPECT_EQ(Users({}).front(), "10#1") << "a higher score ranks first";
  EXPECT_EQ(Users({}, kOtherBoard), (std::vector<std::string>{"5#1"}));
}

TEST_P(StoreTest, PagesFiltersAndPeriodsKeepTheBoardsRanks) {
  // Rooms 1 to 3 are dated 100 and rooms 4 to 6 are dated 5000. Only room 5 has ">" in its name.
  for (int n = 1; n <= 6; ++n) store->UpsertEntry(kBoard, Room(n, n <= 3 ? 100 : 5000, 0, n == 5));
  struct Case {
    const char* name;
    EntryQuery query;
    std::vector<std::string> users;
  };
  // Built by a function: g++ 12 at -O3 takes brace-built queries in this table for
  // uninitialised strings.
  auto query = [](int skip, int take, const char* name, std::int64_t notBefore) {
    EntryQuery q;
    q.skip = skip;
    q.take = take;
    q.usernameContains = name;
    q.notBefore = notBefore;
    return q;
  };
  // A name filter keeps the rank on the whole board, so room 5 is still 5. A date limit removes
  // entries before ranking, so room 4 becomes 1.
  const std::vector<Case> cases = {
      {"second page of two", query(2, 2, "", 0), {"3#3", "4#4"}},
      {"past the end", query(10, 5, "", 0), {}},
      {"name filter", query(0, 100, ">", 0), {"5#5"}},
      {"recent only", query(0, 100, "", 1000), {"4#1", "5#2", "6#3"}},
      {"take none", query(0, 0, "", 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Users(c.query), c.users);
  }
}

TEST_P(StoreTest, DeleteRecordsConfigAndFormPosts) {
  store->UpsertEntry(kBoard, Room(4));
  EXPECT_TRUE(store->DeleteEntry(kBoard, "4"));
  // The first call removed the row, so the second finds none and reports false.
  EXPECT_FALSE(store->DeleteEntry(kBoard, "4"));
  EXPECT_FALSE(store->Entry(kBoard, "4"));

  EXPECT_FALSE(store->GetRecord("abc"));
  // Text that would change a statement if it were pasted into one is stored as text.
  const std::string tricky = R"({"asa":"Robert'); DROP TABLE records;--","fdf":"A:1"})";
  store->PutRecord("abc", tricky);
  store->PutRecord("x' OR '1'='1", "{}");
  EXPECT_EQ(store->GetRecord("abc"), tricky);
  store->PutRecord("abc", R"({"asa":"b","fdf":"A:2"})");
  EXPECT_EQ(store->GetRecord("abc"), R"({"asa":"b","fdf":"A:2"})");
  EXPECT_EQ(store->GetRecord("x' OR '1'='1"), "{}");
  EXPECT_FALSE(store->GetRecord("x"));

  EXPECT_FALSE(store->Config());
  store->SetConfig(R"({"GameDelayJoin":6})");
  store->SetConfig(R"({"GameDelayJoin":7})");
  EXPECT_EQ(store->Config(), R"({"GameDelayJoin":7})");

  store->AddFormPost("arena", R"([["a","1"]])", 50);
  store->AddFormPost("arena", R"([["a","2"]])", 60);
  auto posts = store->FormPosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].fieldsJson, R"([["a","1"]])");
  EXPECT_EQ(posts[1].time, 60);
  EXPECT_LT(posts[0].id, posts[1].id);
}

TEST_P(StoreTest, ConcurrentUploadsForOneRoomLeaveOneEntry) {
  std::vector<std::thread> threads;
  // All 320 uploads hit the same board and user. A StoreError escaping a thread would end the
  // whole test program, so finishing at all shows that no upload threw.
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) store->UpsertEntry(kBoard, Room(7, t * 100 + i, 0, i % 2));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(store->Entries(kBoard, {}).size(), 1u);
}

TEST_P(StoreTest, WritesOutliveTheStore) {
  store->UpsertEntry(kBoard, Room(1));
  store->PutRecord("kept", R"({"asa":"k","fdf":"A:1"})");
  // Closes the first store before the second opens the same place, so the reads below cannot be
  // answered from the old object's memory.
  store.reset();
  store = scratch->Open();
  EXPECT_TRUE(store->Entry(kBoard, "1"));
  EXPECT_TRUE(store->GetRecord("kept"));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return testing::StoreKindName(info.param); });

TEST(SqliteStore, ADamagedFileIsRefusedWithItsName) {
  ScratchStore scratch(StoreKind::Sqlite);
  std::string path = scratch.folder() + "/services.db";
  FILE* f = std::fopen(path.c_str(), "wb");
  // SQLite does not read the file's header when it opens a handle, so the error comes from the
  // first statement the constructor runs.
  std::fputs("this is not a database, and it is long enough to look like a header.....", f);
  std::fclose(f);
  try {
    OpenSqliteStore(path);
    FAIL() << "a damaged file opened";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace arena::services
