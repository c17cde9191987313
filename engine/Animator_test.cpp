#include "engine/Animator.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"

namespace arena {
namespace {

TEST(Animator, RecordsPlaysInOrderAndKeepsOnlyRecentHistory) {
  Engine engine;
  Animator& animator = engine.CreateObject("Hero").AddComponent<Animator>();
  EXPECT_EQ(animator.currentState(), "");
  animator.Play("Idle");
  animator.Play("BasicAttack1");
  animator.Play("");
  animator.Play("Idle");
  EXPECT_EQ(animator.currentState(), "Idle");
  EXPECT_EQ(animator.playedStates(), (std::deque<std::string>{"Idle", "BasicAttack1", "", "Idle"}));
  EXPECT_EQ(animator.PlayCount("Idle"), 2);
  EXPECT_EQ(animator.PlayCount("Walk"), 0);

  // A per-frame caller plays for a whole match: history stays bounded, counts stay exact.
  for (int i = 0; i < 1000; ++i) animator.Play(i == 999 ? "Jump" : "Walk");
  EXPECT_EQ(animator.playedStates().size(), Animator::kHistoryLength);
  EXPECT_EQ(animator.playedStates().back(), "Jump");
  EXPECT_EQ(animator.playedStates().front(), "Walk");
  EXPECT_EQ(animator.PlayCount("Walk"), 999);
  EXPECT_EQ(animator.PlayCount("Idle"), 2);
  EXPECT_EQ(animator.currentState(), "Jump");
}

}  // namespace
}  // namespace arena
