// `arena services` as a real child process on 127.0.0.1 (a free port), over SQLite and over the
// test PostgreSQL server: hostile requests, many clients at once, and a host killed mid-load.

#include "services/host/ServiceHost.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/Web.h"
#include "services/host/StoreTesting.h"
#include "services/host/testing/HostProcess.h"

namespace arena::services {
namespace {

using testing::ScratchStore;
using testing::StoreKind;

// Valid by the key rule, since c is a hexadecimal digit. It must stay above kBoardPath, which is
// built from it when the program starts.
const std::string kKey(64, 'c');
const std::string kBoardPath = "/leaderboards/" + kKey + "/entries";
constexpr const char* kForm = "application/x-www-form-urlencoded";

// The fixed fields are valid (score 0, and an extra of one space), so a case that passes a bad
// name or user is refused for that value alone.
std::string UploadBody(const std::string& name, const std::string& user) {
  return Web::EncodeForm({{"username", name}, {"score", "0"}, {"extra", " "}, {"userGuid", user}});
}

// Each TEST_P below runs once per store kind, against a child process started in SetUp.
class HostTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    // A fatal failure or a skip in SetUp keeps the test body from running, so the tests need no
    // checks of their own for a missing host.
    if (HostProcess::ArenaPath().empty()) GTEST_FAIL() << "ARENA_BIN_DIR is not set";
    scratch = std::make_unique<ScratchStore>(GetParam());
    if (!scratch->available())
      GTEST_SKIP() << "ARENA_TEST_POSTGRES is not set; scripts/test.sh sets it";
    StartHost();
  }
  void StartHost(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = scratch->HostArgs();
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--rate-limit", "0"});
    std::string error;
    ASSERT_TRUE(host.Start(args, error)) << error;
  }
  // Reads the port at the time of the call, so a client made before a restart may point at the old
  // port; make a new one after StartHost.
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", host.port());
    c.set_read_timeout(10, 0);
    return c;
  }
  // Parses without exceptions: a malformed body yields a discarded value, and a missing reply
  // yields null after the recorded failure.
  nlohmann::json Board() {
    auto r = Client().Get(kBoardPath.c_str());
    EXPECT_TRUE(r && r->status == 200);
    return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
  }

  // Declared before host, so it is destroyed after it: the process object goes first, then the
  // store it was given.
  std::unique_ptr<ScratchStore> scratch;
  HostProcess host;
};

// Seeds one board entry and one record, sends every bad request, then checks that both seeds are
// unchanged and that no form post was stored.
TEST_P(HostTest, HostileRequestsGetAClearErrorAndChangeNothing) {
  auto c = Client();
  ASSERT_EQ(c.Post(kBoardPath.c_str(), UploadBody("Room 1", "1"), kForm)->status, 200);
  ASSERT_EQ(c.Put("/records/good.json", R"({"asa":"a","fdf":"A:1"})", "application/json")->status,
            200);

  struct Case {
    const char* name;
    std::string method, path, body, type;
    int status;
  };
  // One character short, the right length in upper case, and the right length with g, just past
  // the hexadecimal digits, as the last character.
  const std::string badKeys[] = {std::string(63, 'c'), std::string(64, 'C'),
                                 std::string(63, 'c') + "g"};
  // Each row bends one rule, apart from the unknown id, which is well formed and gets 404. The
  // large body has 70 * 1024 = 71680 x characters, above the default limit of 65536. Score
  // 2147483648 is one more than a signed 32-bit integer holds. %2F, %5C and %0A stand for a slash,
  // a backslash and a line feed, so ids must be checked after decoding. "Room%2&" is a cut-off
  // escape and %zz is one without hexadecimal digits.
  const std::vector<Case> cases = {
      {"body over the size limit", "PUT", "/records/good.json",
       "{\"asa\":\"" + std::string(70 * 1024, 'x') + "\"}", "application/json", 413},
      {"malformed JSON record", "PUT", "/records/good.json", "{\"asa\":", "application/json", 400},
      {"id with a slash", "PUT", "/records/a%2Fgood.json", "{}", "application/json", 400},
      {"id with a backslash", "PUT", "/records/a%5Cb.json", "{}", "application/json", 400},
      {"id with a dot", "PUT", "/records/..%2Fgood.json", "{}", "application/json", 400},
      {"id with dots", "GET", "/records/a.b.json", "", "", 400},
      {"id with a control character", "PUT", "/records/a%0Ab.json", "{}", "application/json", 400},
      {"id without .json", "GET", "/records/good", "", "", 400},
      {"unknown id", "GET", "/records/nobody.json", "", "", 404},
      {"short key", "POST", "/leaderboards/" + badKeys[0] + "/entries", UploadBody("Room 2", "2"),
       kForm, 400},
      {"upper-case key", "GET", "/leaderboards/" + badKeys[1] + "/entries", "", "", 400},
      {"key with a non-hex character", "POST", "/leaderboards/" + badKeys[2] + "/entries",
       UploadBody("Room 2", "2"), kForm, 400},
      {"name of 128 characters", "POST", kBoardPath, UploadBody(std::string(128, 'n'), "2"), kForm,
       400},
      {"empty name", "POST", kBoardPath, UploadBody("", "2"), kForm, 400},
      {"malformed form body", "POST", kBoardPath, "username=Room%2&score=0&userGuid=2", kForm, 400},
      {"form part without =", "POST", kBoardPath, "username&score=0&userGuid=2", kForm, 400},
      {"score not a number", "POST", kBoardPath, "username=Room+2&score=zero&extra=+&userGuid=2",
       kForm, 400},
      {"score past 32 bits", "POST", kBoardPath,
       "username=Room+2&score=2147483648&extra=+&userGuid=2", kForm, 400},
      {"user id with a slash", "POST", kBoardPath, UploadBody("Room 2", "2/3"), kForm, 400},
      {"field twice", "POST", kBoardPath, UploadBody("Room 2", "2") + "&userGuid=3", kForm, 400},
      {"form upload sent as JSON", "POST", kBoardPath, R"({"username":"Room 2"})",
       "application/json", 415},
      {"take not a number", "GET", kBoardPath + "?take=ten", "", "", 400},
      {"negative skip", "GET", kBoardPath + "?skip=-1", "", "", 400},
      {"negative time period", "GET", kBoardPath + "?timePeriod=-7", "", "", 400},
      {"form id with a dot", "POST", "/forms/a.b/formResponse", "entry.1=x", kForm, 400},
      {"malformed web form", "POST", "/forms/arena/formResponse", "entry.1=%zz", kForm, 400},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    httplib::Request req;
    req.method = k.method;
    req.path = k.path;
    req.body = k.body;
    // Rows with an empty type, the GET requests, go out without the header.
    if (!k.type.empty()) req.set_header("Content-Type", k.type);
    auto r = c.send(req);
    // A dropped connection does not count as a refusal: even the oversized body must get a
    // readable answer.
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, k.status) << r->body;
    EXPECT_NE(r->body.find("\"error\""), std::string::npos) << r->body;
  }

  // The refused uploads name user 2 or Room 2, so one that got through would show as a second
  // entry or a changed name.
  auto board = Board();
  ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
  EXPECT_EQ(board["entries"][0]["Username"], "Room 1");
  // Compared byte for byte, because several refused PUTs aim at this record or at a path ending in
  // its name.
  EXPECT_EQ(c.Get("/records/good.json")->body, R"({"asa":"a","fdf":"A:1"})");
  std::string out;
  std::vector<std::string> args = {"services"};
  for (const std::string& a : scratch->HostArgs()) args.push_back(a);
  args.push_back("form-posts");
  // A separate process lists the form posts from the same store while the host is still running;
  // empty output means neither bad form was kept.
  ASSERT_EQ(arena::testing::RunArena(args, out), 0);
  EXPECT_EQ(out, "");
}

// All uploads carry userGuid 7 but alternate between two names, so the single entry at the end
// shows that the user, not the name, decides which row is replaced.
TEST_P(HostTest, ConcurrentUploadsForOneRoomEndWithOneEntry) {
  std::atomic<int> stored{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 50; ++t) {
    clients.emplace_back([&, t] {
      // A client per thread gives each its own connection, so the uploads really overlap.
      auto c = Client();
      std::string name = t % 2 ? "Room 7>" : "Room 7";
      for (int i = 0; i < 4; ++i) {
        auto r = c.Post(kBoardPath.c_str(), UploadBody(name, "7"), kForm);
        if (r && r->status == 200) {
          ++stored;
        } else {
          // Non-fatal, so the thread goes on with its remaining uploads and every failure is
          // reported.
          ADD_FAILURE() << (r ? std::to_string(r->status) + " " + r->body
                              : httplib::to_string(r.error()));
        }
      }
    });
  }
  for (auto& t : clients) t.join();
  // 50 threads times 4 uploads: contention may not turn any of them into an error answer.
  EXPECT_EQ(stored, 200);
  auto board = Board();
  ASSERT_EQ(board["entries"].size(), 1u);
  EXPECT_EQ(board["entries"][0]["UserGuid"], "7");
}

TEST_P(HostTest, AHostKilledMidLoadKeepsEveryWriteItAcknowledged) {
  // Guards acknowledged while the writers run; after the joins it is read without the lock.
  std::mutex mutex;
  std::vector<std::string> acknowledged;
  std::atomic<bool> stop{false};
  std::atomic<int> count{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([&, t] {
      auto c = Client();
      // Shorter than the usual 10 seconds, so a writer waiting on the killed host gives up soon.
      c.set_read_timeout(2, 0);
      for (int i = 0; !stop; ++i) {
        // Unique per write: writer 3's sixth is w3n5. The id also goes into the body, so the later
        // check can tell that the right record came back.
        std::string id = "w" + std::to_string(t) + "n" + std::to_string(i);
        auto r = c.Put(("/records/" + id + ".json").c_str(), R"({"asa":")" + id + R"(","fdf":""})",
                       "application/json");
        if (!r) break;  // the host is gone
        // Only answered writes are recorded. One in flight at the kill may or may not be stored,
        // and either outcome is allowed.
        if (r->status == 200) {
          std::lock_guard lock(mutex);
          acknowledged.push_back(id);
          ++count;
        }
      }
    });
  }
  // Kill it while the writers are busy, once a fair number of writes have been answered.
  for (int i = 0; i < 2000 && count < 200; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // SIGKILL cannot be caught, so the host gets no chance to flush or close its store. The wait
  // above ends after 2000 sleeps of 5 ms, about 10 seconds, even if fewer than 200 writes were
  // answered.
  host.Kill(SIGKILL);
  // A death by signal is reported as 128 plus its number, here 128 + 9 = 137.
  EXPECT_EQ(host.Wait(), 128 + SIGKILL);
  stop = true;
  for (auto& t : writers) t.join();
  // Without this, a run with no acknowledged writes would pass with nothing checked.
  ASSERT_GT(acknowledged.size(), 0u);

  StartHost();
  auto c = Client();
  std::size_t missing = 0;
  for (const std::string& id : acknowledged) {
    auto r = c.Get(("/records/" + id + ".json").c_str());
    // No reply, a status other than 200 and a body without the id all count as a lost write.
    if (!r || r->status != 200 || r->body.find(id) == std::string::npos) ++missing;
  }
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged writes";
}

INSTANTIATE_TEST_SUITE_P(Stores, HostTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         [](const auto& info) { return testing::StoreKindName(info.param); });

TEST(ServicesCommand, ConfigFromAFileOrTheStoreAndFormPostsListed) {
  ScratchStore scratch(StoreKind::Sqlite);
  std::string data = scratch.folder() + "/services.db";
  std::string file = scratch.folder() + "/config.json";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // command reads it.
  std::ofstream(file) << R"({"GameDelayJoin": 6, "saf": 4})";
  std::string out;
  ASSERT_EQ(arena::testing::RunArena({"services", "--data", data, "set-config", file}, out), 0);
  // Cut-off JSON must be refused; the later GET of /config shows that the first configuration is
  // still in place.
  std::ofstream(scratch.folder() + "/broken.json") << "{\"saf\":";
  EXPECT_NE(arena::testing::RunArena(
                {"services", "--data", data, "set-config", scratch.folder() + "/broken.json"}, out),
            0);

  HostProcess fromStore;
  std::string error;
  ASSERT_TRUE(fromStore.Start({"--data", data}, error)) << error;
  httplib::Client c("127.0.0.1", fromStore.port());
  auto r = c.Get("/config");
  ASSERT_TRUE(r);
  EXPECT_EQ(nlohmann::json::parse(r->body),
            nlohmann::json::parse(R"({"GameDelayJoin":6,"saf":4})"));
  // The plus decodes to a space, and the empty second field must be kept rather than dropped.
  ASSERT_EQ(c.Post("/forms/arena/formResponse", "entry.1=a+b&entry.2=", kForm)->status, 200);
  ASSERT_EQ(arena::testing::RunArena({"services", "--data", data, "form-posts"}, out), 0);
  // Parses the whole output as one document, so a second listed post would make it throw.
  auto line = nlohmann::json::parse(out);
  EXPECT_EQ(line["form"], "arena");
  EXPECT_EQ(line["fields"], nlohmann::json::parse(R"([["entry.1","a b"],["entry.2",""]])"));

  HostProcess fromFile;
  ASSERT_TRUE(fromFile.Start({"--data", data, "--config-file", file}, error)) << error;
  httplib::Client f("127.0.0.1", fromFile.port());
  std::ofstream(file) << R"({"ck": 1})";  // edited in place: the next request sees it
  // Compared as text, including the space after the colon: the file is served as written, not the
  // record set in the store earlier.
  EXPECT_EQ(f.Get("/config")->body, R"({"ck": 1})");

  fromFile.Kill(SIGTERM);
  // Unlike the SIGKILL case, the process handles the signal and exits with 0.
  EXPECT_EQ(fromFile.Wait(), 0) << "SIGTERM stops the host cleanly";
}

TEST(ServicesCommand, BadStartupSettingsFailWithAMessage) {
  ScratchStore scratch(StoreKind::Sqlite);
  // 200 letters j lack the header that SQLite expects at the start of a database file.
  std::ofstream(scratch.folder() + "/junk.db") << std::string(200, 'j');
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"not a postgresql address", {"--db", "mysql://x"}, "postgresql://"},
      {"damaged data file", {"--data", scratch.folder() + "/junk.db"}, "junk.db"},
      {"port out of range", {"--port", "70000"}, "port"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HostProcess p;
    std::string error;
    EXPECT_FALSE(p.Start(k.args, error));
    // The message must mention the expected form, file or setting, so an unrelated startup failure
    // does not pass.
    EXPECT_NE(error.find(k.says), std::string::npos) << error;
  }
}

TEST(ServiceHost, TooManyRequestsFromOneAddressAreRefusedUntilTheBucketRefills) {
  ScratchStore scratch(StoreKind::Sqlite);
  auto store = scratch.Open();
  // A clock moved by hand and shared with the lambda. It stands still between requests, so nothing
  // refills unless the test says so.
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  ServiceHostOptions options;
  options.port = 0;
  options.rateLimitPerSecond = 1;
  options.rateBurst = 3;
  options.steadyNow = [now] { return *now; };
  ServiceHost host(*store, options);
  std::string error;
  ASSERT_TRUE(host.Start(error)) << error;
  httplib::Client c("127.0.0.1", host.port());
  std::vector<int> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(c.Get("/records/x.json")->status);
  // The burst of 3 lets three requests reach the store, which has no record x; the other two are
  // refused first.
  EXPECT_EQ(statuses, (std::vector<int>{404, 404, 404, 429, 429}));
  *now += std::chrono::seconds(1);
  // One second at 1 per second returns one token: one request passes and the next is refused.
  EXPECT_EQ(c.Get("/records/x.json")->status, 404);
  EXPECT_EQ(c.Get("/records/x.json")->status, 429);
}

// Start, Run and Stop in any order and with any timing end without waiting for good. Each case
// runs on a thread of its own under a generous bound, so a host that hangs fails the suite
// instead of holding it up; the bound is no measure of how fast a stop is.
TEST(ServiceHost, StartRunAndStopInAnyOrderNeverHang) {
  ScratchStore scratch(StoreKind::Sqlite);
  auto store = scratch.Open();
  ServiceHostOptions options;
  options.port = 0;
  options.rateLimitPerSecond = 0;
  struct Case {
    const char* name;
    std::function<void(ServiceHost&)> run;
  };
  const std::vector<Case> cases = {
      {"stopped right after Start",
       [](ServiceHost& host) {
         std::string error;
         ASSERT_TRUE(host.Start(error)) << error;
         host.Stop();
       }},
      {"stopped right after Run began on a caller's thread",
       [](ServiceHost& host) {
         std::string error;
         ASSERT_TRUE(host.Bind(error)) << error;
         std::thread serving([&host] { host.Run(); });
         // May come before or after the new thread enters Run; both orders must let the join below
         // finish.
         host.Stop();
         serving.join();
       }},
      {"stopped before Run, which then returns at once",
       [](ServiceHost& host) {
         std::string error;
         ASSERT_TRUE(host.Bind(error)) << error;
         host.Stop();
         // Runs on the round's own thread, so if it blocked, the timed wait below would notice.
         host.Run();
       }},
      {"stopped before anything, twice, and not started after",
       [](ServiceHost& host) {
         host.Stop();
         host.Stop();
         std::string error;
         EXPECT_FALSE(host.Start(error));
         EXPECT_FALSE(error.empty());
       }},
      {"stopped after serving, then again by its destructor",
       [](ServiceHost& host) {
         std::string error;
         ASSERT_TRUE(host.Start(error)) << error;
         httplib::Client c("127.0.0.1", host.port());
         c.set_read_timeout(10, 0);
         auto r = c.Get("/");
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         host.Stop();
         // The listening socket must be gone after Stop, so the request gets no response at all.
         EXPECT_FALSE(c.Get("/"));
       }},
  };
  for (const Case& k : cases) {
    // The race with the host's thread is lost on one try or another: try many times.
    auto done = std::make_shared<std::promise<void>>();
    std::thread rounds([&, done] {
      // Traces belong to the thread that sets them, so this one must be set inside the thread.
      SCOPED_TRACE(k.name);
      // An ASSERT in a case returns only from its lambda; this check then ends the remaining
      // rounds.
      for (int round = 0; round < 100 && !::testing::Test::HasFatalFailure(); ++round) {
        ServiceHost host(*store, options);
        k.run(host);
      }
      // Set after the last host is destroyed, so a destructor that hangs is caught too.
      done->set_value();
    });
    if (done->get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      std::fprintf(stderr, "ServiceHost hung when %s\n", k.name);
      // A hung thread can be neither joined nor destroyed while joinable, so the process ends here
      // without running destructors. The message goes straight to stderr because the test
      // framework gets no chance to report.
      std::_Exit(1);
    }
    rounds.join();
  }
}

}  // namespace
}  // namespace arena::services
