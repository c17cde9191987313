/*
 * Leads FindHeld through a chain of changes to two objects that share a name and checks which
 * manager it returns after each.
 */
#include "match/HeldByName.h"

#include <gtest/gtest.h>

#include <functional>

#include "match/GameManager.h"

namespace arena {
namespace {

// The held component serves while its object is live, active and so named; otherwise it looks
// again.
TEST(FindHeldTest, LooksAgainOnceTheHeldObjectNoLongerAnswersToTheName) {
  Engine engine;
  GameObject& first = engine.CreateObject("GameController");
  GameManager& firstManager = first.AddComponent<GameManager>();
  Ref<GameManager> held;
  EXPECT_EQ(FindHeld(engine, held, "GameController"), &firstManager);
  // This call finds the reference already filled by the one above.
  EXPECT_EQ(FindHeld(engine, held, "GameController"), &firstManager);

  GameObject& second = engine.CreateObject("GameController");
  GameManager& secondManager = second.AddComponent<GameManager>();
  struct Case {
    const char* what;
    std::function<void()> change;
    GameManager* expected;
  };
  // The order matters, since each case starts from the state the previous one left. Destroying the
  // first object, for example, gives null only because the second is still inactive from an
  // earlier case.
  const Case cases[] = {
      {"renamed", [&] { first.SetName("Other"); }, &secondManager},
      {"deactivated", [&] { second.SetActive(false); }, nullptr},
      {"named so again", [&] { first.SetName("GameController"); }, &firstManager},
      {"object being destroyed", [&] { engine.Destroy(first); }, nullptr},
      {"active again", [&] { second.SetActive(true); }, &secondManager},
      {"component being destroyed", [&] { engine.Destroy(secondManager); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(FindHeld(engine, held, "GameController"), c.expected);
  }
}

}  // namespace
}  // namespace arena
