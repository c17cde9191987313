/*
 * Checks the dispatcher and the subscription through what callbacks record, what the log counts
 * and how many registrations remain. Most cases add listeners, register them for small update ids,
 * dispatch, and compare the recorded calls in order. The last case drives dispatchers through a
 * subscription instead, including one that is destroyed while an update is still awaited.
 */
#include "net/client/StreamEventDispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/wire/StreamContext.h"

namespace arena::net {
namespace {

// Collects calls as "name@update", so one vector shows both who ran and in what order. The
// callbacks capture `this`, so a Recorder has to stay in place and outlive their last run.
struct Recorder {
  std::vector<std::string> calls;
  std::function<void(std::uint32_t)> Callback(std::string name) {
    return [this, name](std::uint32_t u) { calls.push_back(name + "@" + std::to_string(u)); };
  }
};

TEST(StreamEventDispatcherTest, RunsTheCallbacksOfOneUpdateOnceInRegistrationOrder) {
  StreamEventDispatcher dispatcher;
  Recorder rec;
  ListenerHandle a = dispatcher.AddListener(rec.Callback("a"));
  ListenerHandle b = dispatcher.AddListener(rec.Callback("b"));
  ListenerHandle c = dispatcher.AddListener(rec.Callback("c"));
  // b registers before a although a was added first, which tells registration order apart from the
  // order of the handles.
  dispatcher.Register(5, b);
  dispatcher.Register(5, a);
  dispatcher.Register(5, b);  // one listener counts once per id
  dispatcher.Register(6, c);
  // Update 5 holds b and a, update 6 holds c: 2 + 1 = 3.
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

TEST(StreamEventDispatcherTest, RemovingAListenerRemovesItFromEveryUpdate) {
  StreamEventDispatcher dispatcher;
  Recorder rec;
  ListenerHandle a = dispatcher.AddListener(rec.Callback("a"));
  ListenerHandle b = dispatcher.AddListener(rec.Callback("b"));
  dispatcher.Register(1, a);
  dispatcher.Register(2, a);
  dispatcher.Register(2, b);
  EXPECT_TRUE(dispatcher.RemoveListener(a));
  EXPECT_FALSE(dispatcher.RemoveListener(a));  // not there any more: nothing happens
  // a was the sole listener of update 1, so the whole entry is gone, while update 2 keeps b and
  // the count falls from 3 to 1.
  EXPECT_FALSE(dispatcher.HasRegistrations(1));
  EXPECT_EQ(dispatcher.registrationCount(), 1u);
  dispatcher.Dispatch(1);
  dispatcher.Dispatch(2);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"b@2"}));
  EXPECT_THROW(dispatcher.Register(3, a), std::logic_error);  // a removed listener waits for none
}

TEST(StreamEventDispatcherTest, AThrowingCallbackIsLoggedAndTheOthersStillRun) {
  Log log;
  StreamEventDispatcher dispatcher(&log);
  Recorder rec;
  dispatcher.Register(3, dispatcher.AddListener(rec.Callback("a")));
  // The throwing listener sits between a and c, so c's entry proves that the loop went on after
  // the exception.
  dispatcher.Register(
      3, dispatcher.AddListener([](std::uint32_t) { throw std::runtime_error("boom"); }));
  dispatcher.Register(3, dispatcher.AddListener(rec.Callback("c")));
  EXPECT_NO_THROW(dispatcher.Dispatch(3));
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"a@3", "c@3"}));
  EXPECT_EQ(log.Count(LogLevel::Exception), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));

  StreamEventDispatcher silent;  // no log: still contained
  // An int is not a std::exception, so this takes the catch-all branch, here with a null log.
  silent.Register(1, silent.AddListener([](std::uint32_t) { throw 7; }));
  EXPECT_NO_THROW(silent.Dispatch(1));
}

TEST(StreamEventDispatcherTest, RegisteringWhileDispatchingIsAnError) {
  Log log;
  StreamEventDispatcher dispatcher(&log);
  ListenerHandle b = dispatcher.AddListener([](std::uint32_t) {});
  bool threwLogicError = false;
  dispatcher.Register(1, dispatcher.AddListener([&](std::uint32_t) {
    // Dispatch swallows what a callback throws, so the exception type has to be noted in here;
    // rethrowing then lets Dispatch log it, which gives the count of 1 below.
    try {
      dispatcher.Register(2, b);
    } catch (const std::logic_error&) {
      threwLogicError = true;
      throw;
    }
  }));
  dispatcher.Dispatch(1);
  EXPECT_TRUE(threwLogicError);
  EXPECT_FALSE(dispatcher.HasRegistrations(2));
  EXPECT_EQ(log.Count(LogLevel::Exception), 1u);

  // After the dispatch registering works again.
  dispatcher.Register(2, b);
  EXPECT_TRUE(dispatcher.HasRegistrations(2));
}

TEST(StreamEventDispatcherTest, AListenerRemovedByAnEarlierCallbackIsSkipped) {
  StreamEventDispatcher dispatcher;
  Recorder rec;
  // Declared ahead of the lambda that captures it by reference; the handle is assigned before
  // Dispatch, when the lambda first reads it.
  ListenerHandle b;
  dispatcher.Register(1, dispatcher.AddListener([&](std::uint32_t) {
    rec.calls.push_back("a");
    dispatcher.RemoveListener(b);
  }));
  b = dispatcher.AddListener(rec.Callback("b"));
  dispatcher.Register(1, b);
  dispatcher.Dispatch(1);
  // b was already in the batch taken for update 1, so its absence shows that each handle is looked
  // up again just before its turn.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"a"}));
}

// A model's subscription follows the dispatcher it writes through and survives that
// dispatcher's end.
TEST(StreamEventDispatcherTest, ASubscriptionMovesBetweenDispatchersAndOutlivesThem) {
  Recorder rec;
  StreamEventSubscription subscription;
  StreamEventDispatcher first;
  // `first` is declared after the subscription and therefore destroyed before it, so the
  // subscription's destructor also meets a dispatcher that has ended.
  subscription.Expect({.dispatcher = &first, .updateID = 1}, rec.Callback("s"));
  subscription.Expect({.dispatcher = &first, .updateID = 2}, rec.Callback("s"));
  // Both updates wait on one listener, since the second Expect names the same dispatcher.
  EXPECT_EQ(first.registrationCount(), 2u);
  {
    StreamEventDispatcher second;
    subscription.Expect({.dispatcher = &second, .updateID = 7}, rec.Callback("s"));
    // Moving to `second` dropped updates 1 and 2 together with the listener.
    EXPECT_EQ(first.registrationCount(), 0u);  // left the first one
    second.Dispatch(7);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"s@7"}));
    // Leaves update 8 waiting when `second` is destroyed at the end of this scope.
    subscription.Expect({.dispatcher = &second, .updateID = 8}, rec.Callback("s"));
  }
  // The second dispatcher is gone: leaving it, or writing without one, touches nothing.
  subscription.Expect({.updateID = 9}, rec.Callback("s"));
  subscription.Leave();
  // Returning to `first` adds a new listener there, so only update 3 is awaited.
  subscription.Expect({.dispatcher = &first, .updateID = 3}, rec.Callback("s"));
  first.Dispatch(3);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"s@7", "s@3"}));
}

}  // namespace
}  // namespace arena::net
