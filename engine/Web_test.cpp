// The web facility against a small HTTP server in this process (its own threads; the engine's
// side runs only on the test's thread). Waits are bounded loops of frames; nothing asserts on
// how long a request took.

#include "engine/Web.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/Engine.h"

namespace arena {
namespace {

// Runs a real server and an engine side by side. Handlers run on the server's threads, so what
// they share with the test goes through `release`, which is atomic, or is guarded by `mutex`.
class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hi", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no such thing", "text/plain");
    });
    // The loop gives up after 500 sleeps of 10 ms, about 5 seconds, so the handler ends even if
    // `release` is never set.
    server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Held until the test lets go, so a short time-out surely fires first.
      for (int i = 0; i < 500 && !release; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("late", "text/plain");
    });
    // Records the request before the answer goes out, so once a test has its answer these fields
    // describe that request.
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      lastMethod = req.method;
      lastBody = req.body;
      lastType = req.get_header_value("Content-Type");
      res.set_content("ok", "text/plain");
    };
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Delete("/echo", echo);
    // Binding before the thread starts makes the system's choice of port known to Url; only the
    // accept loop runs on the other thread.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    // Frees a /slow handler that is still sleeping; otherwise the join below would wait out its
    // loop.
    release = true;
    // The engine's connections close first, so no server thread waits out a keep-alive.
    engine.reset();
    server.stop();
    // The thread was never started if SetUp stopped at its port assertion, and joining it then
    // would throw.
    if (thread.joinable()) thread.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  // Steps frames until `done` holds or a generous bound runs out.
  template <class Pred>
  bool FramesUntil(Pred done) {
    // Each round waits at most 10 ms for activity and then runs one frame, so 2000 rounds come to
    // about 20 seconds plus the frames' own time.
    for (int i = 0; i < 2000 && !done(); ++i) {
      engine->web().WaitForActivity(0.01);
      engine->Frame(0.016f);
    }
    // Asked once more because the last frame may be the one that made it true.
    return done();
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<bool> release{false};
  std::mutex mutex;
  std::string lastMethod, lastBody, lastType;
  // Held by pointer so that TearDown can destroy it while the server still runs; a plain member
  // would live until after TearDown.
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

TEST_F(WebTest, AnswersArriveInALaterFrameOnTheEnginesThread) {
  GameObject& owner = engine->CreateObject("owner");
  std::optional<WebResponse> got;
  std::uint64_t frameOfAnswer = 0;
  auto caller = std::this_thread::get_id();
  std::thread::id answeredOn;
  engine->Frame(0.016f);
  std::uint64_t startFrame = engine->frameCount();
  engine->web().Get(Url("/hello"), &owner, [&](const WebResponse& r) {
    got = r;
    frameOfAnswer = engine->frameCount();
    answeredOn = std::this_thread::get_id();
  });
  // However fast the server is, nothing is delivered outside a frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got);
  ASSERT_TRUE(FramesUntil([&] { return got.has_value(); }));
  // Strictly greater: an answer delivered under the count read just before Get would fail here.
  EXPECT_GT(frameOfAnswer, startFrame);
  EXPECT_EQ(answeredOn, caller);
  EXPECT_TRUE(got->ok());
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->body, "hi");
  EXPECT_EQ(engine->web().inFlight(), 0u);
}

// Three requests run at once and one loop waits for them all. A 404 is still an answer, with
// status and body; a refused or timed-out request has status 0 and its reason in `error`.
TEST_F(WebTest, ErrorStatusNetworkErrorAndTimeOutAreTold) {
  std::optional<WebResponse> missing, refused, slow;
  engine->web().Get(Url("/missing"), nullptr, [&](const WebResponse& r) { missing = r; });
  // A port nobody listens on: take one from a server that is gone.
  int deadPort = 0;
  {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves sin_port at 0, so the kernel picks a free port and getsockname
    // reads back which. The socket is bound but never listens.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    deadPort = ntohs(addr.sin_port);
    close(fd);
  }
  engine->web().Get("http://127.0.0.1:" + std::to_string(deadPort) + "/", nullptr,
                    [&](const WebResponse& r) { refused = r; });
  WebRequest request;
  request.url = Url("/slow");
  // With 0 the 15-second default would apply, and /slow, which gives in after about 5 seconds,
  // would answer first.
  request.timeoutSeconds = 0.2;
  engine->web().Send(request, nullptr, [&](const WebResponse& r) { slow = r; });
  ASSERT_TRUE(FramesUntil([&] { return missing && refused && slow; }));
  // Set only after all three results are in; any earlier and /slow could answer instead of timing
  // out.
  release = true;
  EXPECT_EQ(missing->status, 404);
  EXPECT_FALSE(missing->ok());
  EXPECT_EQ(missing->body, "no such thing");
  EXPECT_TRUE(refused->networkError());
  EXPECT_FALSE(refused->error.empty());
  EXPECT_TRUE(slow->networkError());
  // The first letter is left out so that both "Timeout" and "timeout" match.
  EXPECT_NE(slow->error.find("imeout"), std::string::npos) << slow->error;
}

TEST_F(WebTest, DestroyedOwnerOrCancelledRequestDeliversNothing) {
  GameObject& doomed = engine->CreateObject("doomed");
  // The owner is a component, while the test destroys its object, so destruction has to reach the
  // request through the component.
  Component& part = doomed.AddComponent<Component>();
  GameObject& keeper = engine->CreateObject("keeper");
  int doomedCalls = 0, cancelledCalls = 0, keeperCalls = 0;
  engine->web().Get(Url("/hello"), &part, [&](const WebResponse&) { ++doomedCalls; });
  auto id =
      engine->web().Get(Url("/hello"), &keeper, [&](const WebResponse&) { ++cancelledCalls; });
  engine->web().Get(Url("/hello"), &keeper, [&](const WebResponse&) { ++keeperCalls; });
  EXPECT_TRUE(engine->web().Cancel(id));
  // The first Cancel already removed the request, so the same id is no longer in flight.
  EXPECT_FALSE(engine->web().Cancel(id));
  engine->Destroy(doomed);
  // Waiting for inFlight to reach 0 as well matters: with the doomed request still under way, its
  // count of 0 would prove nothing.
  ASSERT_TRUE(FramesUntil([&] { return keeperCalls == 1 && engine->web().inFlight() == 0; }));
  // A few more frames give a wrongly kept callback the chance to show itself.
  for (int i = 0; i < 5; ++i) engine->Frame(0.016f);
  EXPECT_EQ(doomedCalls, 0);
  EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(WebTest, BodiesAndContentTypesGoOutAsAsked) {
  struct Case {
    const char* name;
    std::function<void(Web&, const Web::Callback&)> send;
    std::string method, body, type;
  };
  const std::string url = Url("/echo");
  const std::vector<Case> cases = {
      {"form post keeps field order and escapes",
       [&](Web& w, const Web::Callback& cb) {
         // Covers a space (%20), the form's own separators (& as %26, = as %3D), an empty value
         // that keeps its "=", and é, which is escaped as its two UTF-8 bytes C3 and A9.
         w.PostForm(url, {{"entry.1", "a b&c=d"}, {"entry.2", ""}, {"x", "é/"}}, nullptr, cb);
       },
       "POST", "entry.1=a%20b%26c%3Dd&entry.2=&x=%C3%A9%2F", "application/x-www-form-urlencoded"},
      {"put of json",
       [&](Web& w, const Web::Callback& cb) {
         w.PutJson(url, R"({"asa":"n","fdf":"A:1"})", nullptr, cb);
       },
       "PUT", R"({"asa":"n","fdf":"A:1"})", "application/json"},
      {"delete", [&](Web& w, const Web::Callback& cb) { w.Delete(url, nullptr, cb); }, "DELETE", "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<WebResponse> got;
    c.send(engine->web(), [&](const WebResponse& r) { got = r; });
    ASSERT_TRUE(FramesUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->ok()) << got->Describe();
    std::lock_guard lock(mutex);
    EXPECT_EQ(lastMethod, c.method);
    EXPECT_EQ(lastBody, c.body);
    // An empty type stands for a request without a Content-Type header, as the delete case
    // expects.
    EXPECT_EQ(lastType, c.type);
  }
}

TEST(WebForm, DecodeReadsWhatEncodeWroteAndRefusesBrokenBodies) {
  // Encoded, this is "a=1%202&b=x%2By%25&=": a literal plus must become %2B, or decoding would
  // turn it into a space, and the empty pair survives as a bare "=".
  FormFields fields = {{"a", "1 2"}, {"b", "x+y%"}, {"", ""}};
  FormFields back;
  ASSERT_TRUE(Web::DecodeForm(Web::EncodeForm(fields), back));
  EXPECT_EQ(back, fields);
  // `back` still holds three pairs from the round trip, so the comparison below also requires
  // DecodeForm to replace them, not append.
  ASSERT_TRUE(Web::DecodeForm("a=1+2&b=%41", back));
  EXPECT_EQ(back, (FormFields{{"a", "1 2"}, {"b", "A"}}));
  // "a" and "b" have no "=", "%4" and "%" end too early, and "zz" is not hexadecimal.
  for (const char* bad : {"a", "a=1&b", "a=%4", "a=%zz", "a=%"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Web::DecodeForm(bad, back));
  }
}

}  // namespace
}  // namespace arena
