// Two players in one loopback room, each with the match scene's chat panel: a line typed on one
// player's on-screen keyboard shows on the other player's screen.

#include <gtest/gtest.h>

#include <string>

#include "content/FrontendContent.h"
#include "engine/Button.h"
#include "engine/InputField.h"
#include "engine/PrefStore.h"
#include "engine/TextLabel.h"
#include "net/testing/RoomTestWorld.h"

namespace arena {
namespace {

using net::testing::Player;
using net::testing::RoomTestWorld;

class ChatScenario : public ::testing::Test {
 protected:
  ChatScenario() {
    world.sceneExtras = [](Engine& e) { BuildChatPanel(e); };
  }

  Player& Join(const std::string& name) {
    Player& p = world.AddPlayer();
    p.engine->prefs().SetString("DefaultName", name);
    p.client->Connect("7");
    EXPECT_TRUE(world.PumpUntil([&] { return p.client->connected(); }));
    return p;
  }

  static void Press(Player& p, const std::string& button) {
    GameObject* o = p.engine->Find(button);
    ASSERT_NE(o, nullptr) << button;
    ASSERT_TRUE(o->GetComponent<Button>()->Click()) << button;
  }
  static std::string Shown(Player& p) {
    return p.engine->Find("ChatLineLabel")->GetComponent<TextLabel>()->text;
  }
  static std::string Typed(Player& p) {
    return p.engine->Find("ChatInput")->GetComponent<InputField>()->text();
  }

  RoomTestWorld world;
};

TEST_F(ChatScenario, ALineTypedOnOnePlayerShowsOnTheOther) {
  Player& ana = Join("Ana");
  Player& bo = Join("Bo");

  Press(ana, "Keys");  // opens the keyboard
  for (const char* key : {"KeyG", "KeyShift", "KeyG", "KeySpace", "KeyShift", "KeyG"}) {
    Press(ana, key);
  }
  EXPECT_EQ(Typed(ana), "Gg G") << "keys read with shift on; shift off types lower case";
  Press(ana, "Send");
  EXPECT_EQ(Typed(ana), "");

  const std::string line = "<color=yellow>Ana</color>:Gg G";
  EXPECT_TRUE(world.PumpUntil([&] { return Shown(bo) == line; }, 1.0)) << Shown(bo);
  EXPECT_EQ(Shown(ana), line);

  // And back the other way: the newest line wins on both screens.
  bo.engine->Find("ChatInput")->GetComponent<InputField>()->Type("hi all");
  Press(bo, "Send");
  const std::string reply = "<color=yellow>Bo</color>:hi all";
  EXPECT_TRUE(world.PumpUntil([&] { return Shown(ana) == reply && Shown(bo) == reply; }, 1.0))
      << Shown(ana);

  // A refused line (one character) stays with its writer and reaches nobody.
  bo.engine->Find("ChatInput")->GetComponent<InputField>()->Type("x");
  Press(bo, "Send");
  world.Pump(0.5);
  EXPECT_EQ(Typed(bo), "x");
  EXPECT_EQ(Shown(ana), reply);

  for (Player* p : {&ana, &bo}) {
    EXPECT_EQ(p->engine->log().Count(LogLevel::Error), 0u);
    EXPECT_EQ(p->engine->log().Count(LogLevel::Exception), 0u);
  }
}

}  // namespace
}  // namespace arena
