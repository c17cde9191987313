/*
 * Checks how Event behaves when its listeners change while Invoke runs, and how listeners end: by
 * handle, by owner or by the owner's destruction. Listeners append to a local list or counter, and
 * the test compares that with the calls it expects. A second Invoke often follows, because changes
 * made during the first show their full effect only then.
 */
#include "engine/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace arena {
namespace {

TEST(Event, AListenerRemovingItselfRunsOnceAndOthersStillRun) {
  Event<int> event;
  std::vector<std::string> calls;
  ListenerHandle self;
  event.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
  // Captured by value, so the string lives inside the function object. Being on the heap, it would
  // be freed with that object if removal destroyed it too early.
  std::string label = "self-removing listener with a long enough name to live on the heap";
  self = event.AddListener([&, label](int v) {
    event.RemoveListener(self);
    // The function object is still alive while it runs after removing itself.
    calls.push_back(label.substr(0, 4) + std::to_string(v));
  });
  event.AddListener([&](int v) { calls.push_back("c" + std::to_string(v)); });

  event.Invoke(1);
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "self1", "c1", "a2", "c2"}));
  EXPECT_EQ(event.listenerCount(), 2u);
}

TEST(Event, ChangesDuringInvokeApplyToListenersNotYetCalled) {
  Event<> event;
  std::vector<std::string> calls;
  ListenerHandle later;
  event.AddListener([&] {
    calls.push_back("first");
    // `later` is already in the running Invoke's snapshot; its removed flag is what keeps it from
    // being called.
    event.RemoveListener(later);
    event.AddListener([&] { calls.push_back("added"); });
  });
  later = event.AddListener([&] { calls.push_back("later"); });

  event.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  calls.clear();
  event.Invoke();  // the first listener adds yet another one, which again waits a turn
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, RemoveAllDuringInvokeStopsTheRest) {
  Event<> event;
  int calls = 0;
  event.AddListener([&] {
    ++calls;
    event.RemoveAllListeners();
  });
  event.AddListener([&] { ++calls; });
  // The second listener is skipped although the snapshot holds it, and the next Invoke finds an
  // empty list.
  event.Invoke();
  event.Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(event.listenerCount(), 0u);
}

TEST(Event, RemovingByHandle) {
  Event<const std::string&> event;
  std::string seen;
  ListenerHandle h = event.AddListener([&](const std::string& s) { seen += s; });
  EXPECT_TRUE(h);
  EXPECT_FALSE(ListenerHandle{});
  // Handles count up from 1, so the zero handle matches no listener.
  EXPECT_FALSE(event.RemoveListener(ListenerHandle{}));
  event.Invoke("x");
  EXPECT_TRUE(event.RemoveListener(h));
  EXPECT_FALSE(event.RemoveListener(h));
  event.Invoke("y");
  EXPECT_EQ(seen, "x");
}

TEST(Event, AnOwnedListenerFallsSilentWithItsOwnerAndIsRemovedByIt) {
  Event<int> event;
  std::vector<std::string> calls;
  // Held by pointer so that the test can destroy it while the event still has its listener.
  auto owner = std::make_unique<Object>();
  Object other;
  event.AddListener([&](int v) { calls.push_back("first" + std::to_string(v)); }, owner.get());
  event.AddListener([&](int v) { calls.push_back("other" + std::to_string(v)); }, &other);
  event.AddListener([&](int v) { calls.push_back("last" + std::to_string(v)); }, owner.get());
  event.AddListener([&](int v) { calls.push_back("free" + std::to_string(v)); });

  EXPECT_TRUE(event.RemoveListenerOf(*owner));  // the one it added last
  event.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "other1", "free1"}));

  calls.clear();
  owner.reset();  // destroyed without unsubscribing
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"other2", "free2"}));
  // An object that added nothing gets false, and no other owner's listener is touched.
  Object stranger;
  EXPECT_FALSE(event.RemoveListenerOf(stranger));
  EXPECT_TRUE(event.RemoveListenerOf(other));
}

TEST(Event, AThrowingListenerEndsTheInvokeAndReachesTheCaller) {
  Event<> event;
  int later = 0;
  event.AddListener([] { throw std::runtime_error("boom"); });
  event.AddListener([&] { ++later; });
  // Invoke doesn't catch, so the loop ends before the second listener.
  EXPECT_THROW(event.Invoke(), std::runtime_error);
  EXPECT_EQ(later, 0);
}

}  // namespace
}  // namespace arena
