#include "net/client/StreamEventDispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace arena::net {
namespace {

struct Recorder {
  std::vector<std::string> calls;
  std::function<void(std::uint32_t)> Callback(std::string name) {
    return [this, name](std::uint32_t u) { calls.push_back(name + "@" + std::to_string(u)); };
  }
};

TEST(StreamEventDispatcherTest, RunsTheCallbacksOfOneUpdateOnceInRegistrationOrder) {
  StreamEventDispatcher dispatcher;
  Recorder rec;
  int a, b, c;
  dispatcher.Register(5, &b, rec.Callback("b"));
  dispatcher.Register(5, &a, rec.Callback("a"));
  dispatcher.Register(5, &b, rec.Callback("b-again"));  // one owner counts once per id
  dispatcher.Register(6, &c, rec.Callback("c"));
  EXPECT_EQ(dispatcher.registrationCount(), 3u);

  dispatcher.Dispatch(4);  // nothing registered: nothing runs
  dispatcher.Dispatch(5);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"b@5", "a@5"}));
  EXPECT_FALSE(dispatcher.HasRegistrations(5));
  EXPECT_TRUE(dispatcher.HasRegistrations(6));

  dispatcher.Dispatch(5);  // forgotten after the first run
  EXPECT_EQ(rec.calls.size(), 2u);
  dispatcher.Dispatch(6);
  EXPECT_EQ(rec.calls.back(), "c@6");
  EXPECT_EQ(dispatcher.registrationCount(), 0u);
}

TEST(StreamEventDispatcherTest, UnregisterRemovesAnOwnerFromEveryUpdate) {
  StreamEventDispatcher dispatcher;
  Recorder rec;
  int a, b;
  dispatcher.Register(1, &a, rec.Callback("a"));
  dispatcher.Register(2, &a, rec.Callback("a"));
  dispatcher.Register(2, &b, rec.Callback("b"));
  dispatcher.Unregister(&a);
  dispatcher.Unregister(&a);  // not there any more: nothing happens
  EXPECT_FALSE(dispatcher.HasRegistrations(1));
  EXPECT_EQ(dispatcher.registrationCount(), 1u);
  dispatcher.Dispatch(1);
  dispatcher.Dispatch(2);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"b@2"}));
}

TEST(StreamEventDispatcherTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
  Log log;
  StreamEventDispatcher dispatcher(&log);
  Recorder rec;
  int a, b, c;
  dispatcher.Register(3, &a, rec.Callback("a"));
  dispatcher.Register(3, &b, [](std::uint32_t) { throw std::runtime_error("boom"); });
  dispatcher.Register(3, &c, rec.Callback("c"));
  EXPECT_NO_THROW(dispatcher.Dispatch(3));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"a@3", "c@3"}));
  EXPECT_EQ(log.Count(LogLevel::Exception), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));

  StreamEventDispatcher silent;  // no log: still contained
  silent.Register(1, &a, [](std::uint32_t) { throw 7; });
  EXPECT_NO_THROW(silent.Dispatch(1));
}

TEST(StreamEventDispatcherTest, RegisteringWhileDispatchingIsAnError) {
  Log log;
  StreamEventDispatcher dispatcher(&log);
  int a, b;
  bool threwLogicError = false;
  dispatcher.Register(1, &a, [&](std::uint32_t) {
    try {
      dispatcher.Register(2, &b, [](std::uint32_t) {});
    } catch (const std::logic_error&) {
      threwLogicError = true;
      throw;
    }
  });
  dispatcher.Dispatch(1);
  EXPECT_TRUE(threwLogicError);
  EXPECT_FALSE(dispatcher.HasRegistrations(2));
  EXPECT_EQ(log.Count(LogLevel::Exception), 1u);

  // After the dispatch registering works again.
  dispatcher.Register(2, &b, [](std::uint32_t) {});
  EXPECT_TRUE(dispatcher.HasRegistrations(2));
}

TEST(StreamEventDispatcherTest, AnOwnerUnregisteredByAnEarlierCallbackIsSkipped) {
  StreamEventDispatcher dispatcher;
  Recorder rec;
  int a, b;
  dispatcher.Register(1, &a, [&](std::uint32_t) {
    rec.calls.push_back("a");
    dispatcher.Unregister(&b);
  });
  dispatcher.Register(1, &b, rec.Callback("b"));
  dispatcher.Dispatch(1);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"a"}));
}

TEST(StreamEventDispatcherTest, LifetimeExpiresWithTheDispatcher) {
  std::weak_ptr<const void> lifetime;
  {
    StreamEventDispatcher dispatcher;
    lifetime = dispatcher.lifetime();
    EXPECT_FALSE(lifetime.expired());
  }
  EXPECT_TRUE(lifetime.expired());
}

}  // namespace
}  // namespace arena::net
