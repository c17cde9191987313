// The chat line, the on-screen keyboard and the click sound, through their public operations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/GameTesting.h"
#include "engine/Button.h"
#include "engine/SoundSource.h"
#include "frontend/ChatLine.h"
#include "frontend/OnScreenKeyboard.h"
#include "frontend/btnclk.h"

namespace arena {
namespace {

using testing::GameWorld;

// Member order matters: `field` and `label` must be bound before `chat`, whose setup lambda uses
// them.
struct ChatScreen {
  GameWorld w;
  InputField& field = w.Object("ChatInput").AddComponent<InputField>();
  TextLabel& label = w.Object("ChatLabel").AddComponent<TextLabel>();
  ChatLine& chat = w.Add<ChatLine>([this](ChatLine& c) {
    c.inputField = field;
    c.lineLabel = label;
  });
};

TEST(ChatLine, AcceptsMessagesOfTwoToThirtyNineCharactersWithTheNameInYellow) {
  struct Case {
    std::string message;
    bool sent;
  };
  // Both limits are tried from each side: 1 and 2, then 39 and 40. The emoji is a single code
  // point, so a count of code points would refuse it.
  const std::vector<Case> cases = {
      {"h", false},
      {"hi", true},
      {std::string(39, 'x'), true},
      {std::string(40, 'x'), false},
      {"", false},
      {"\xF0\x9F\x98\x80", true},  // one emoji is two UTF-16 units
  };
  for (const Case& c : cases) {
    // The trace shows the length in bytes, so the emoji row appears as 4.
    SCOPED_TRACE(c.message.size());
    ChatScreen s;
    s.w.prefs().SetString("DefaultName", "Ana");
    s.field.SetText(c.message);
    s.chat.SubmitLine();
    if (c.sent) {
      EXPECT_EQ(s.chat.ChatText(), Text("<color=yellow>Ana</color>:" + c.message));
      EXPECT_EQ(s.field.text(), "");
    } else {
      // After a refusal ChatText has no value at all, which is not the same as an empty text.
      EXPECT_EQ(s.chat.ChatText(), std::nullopt);
      EXPECT_EQ(s.field.text(), c.message) << "refused text stays in the field";
    }
  }
}

TEST(ChatLine, WithoutAStoredNameTheTagsMeetAndTheLabelShowsTheLineNextFrame) {
  ChatScreen s;
  s.field.SetText("gg");
  s.chat.SubmitLine();
  EXPECT_EQ(s.chat.ChatText(), Text("<color=yellow></color>:gg"));
  // SubmitLine changes ChatText only; the label is still untouched here and gets the line during
  // the frame below.
  EXPECT_EQ(s.label.text, "");
  s.w.engine.Frame(0.02f);
  EXPECT_EQ(s.label.text, "<color=yellow></color>:gg");
}

TEST(ChatLine, PublishesChatTextForBinding) {
  ChatScreen s;
  const PropertyInfo* p = s.chat.properties()->Find("ChatText");
  // Asserted, not just expected, because `p` is dereferenced from here on.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, ValueType::Text);
  ASSERT_TRUE(p->set);
  p->set(s.chat, PropertyValue(Text("<color=yellow>Bo</color>:hey")));
  p->set(s.chat, PropertyValue(Text("<color=yellow>Bo</color>:hey")));  // again: harmless
  // The property hands back a variant, and std::get throws if it holds anything other than a Text.
  EXPECT_EQ(std::get<Text>(p->get(s.chat)), Text("<color=yellow>Bo</color>:hey"));
  s.w.engine.Frame(0.02f);
  EXPECT_EQ(s.label.text, "<color=yellow>Bo</color>:hey");
  EXPECT_EQ(s.chat.properties()->Find("chatText"), nullptr) << "names are case-sensitive";
}

struct KeyboardScreen {
  GameWorld w;
  InputField& field = w.Object("Field").AddComponent<InputField>();
  // Declared ahead of `keys` because the lambda below appends to it. The captions start in mixed
  // case, so recasing in either direction shows, and so does leaving them alone.
  std::vector<TextLabel*> captions;
  OnScreenKeyboard& keys = w.Add<OnScreenKeyboard>([this](OnScreenKeyboard& k) {
    k.targetField = field;
    for (const char* c : {"Q", "w", "E"}) {
      TextLabel& label = w.Object(c).AddComponent<TextLabel>();
      label.text = c;
      captions.push_back(&label);
      k.keyCaptions.emplace_back(label);
    }
  });
  std::string Captions() const {
    std::string out;
    for (const TextLabel* c : captions) out += c->text;
    return out;
  }
};

TEST(OnScreenKeyboard, LetterCaseFollowsShiftOnlyWhenCaseAware) {
  struct Case {
    bool caseAware;
    bool shiftOn;
    std::string typed;
  };
  // The key is always given as "Q". It is lowered only when case-aware with shift off; when not
  // case-aware it goes in as given, whatever shift says.
  for (const Case& c : std::vector<Case>{
           {true, false, "q"}, {true, true, "Q"}, {false, false, "Q"}, {false, true, "Q"}}) {
    SCOPED_TRACE(std::string("caseAware ") + (c.caseAware ? "on" : "off") + ", shift " +
                 (c.shiftOn ? "on" : "off"));
    KeyboardScreen s;
    s.keys.caseAware = c.caseAware;
    s.keys.shiftOn = c.shiftOn;
    s.keys.TypeKey("Q");
    EXPECT_EQ(s.field.text(), c.typed);
  }
}

TEST(OnScreenKeyboard, ShiftStaysUntilToggledAndRecasesTheCaptionsEachFrame) {
  KeyboardScreen s;
  s.keys.caseAware = true;
  s.w.engine.Frame(0.02f);
  // The captions began as "QwE"; one frame with shift off lowers them all.
  EXPECT_EQ(s.Captions(), "qwe");
  s.keys.ToggleShift();
  s.keys.TypeKey("A");
  s.keys.TypeKey("B");
  EXPECT_EQ(s.field.text(), "AB") << "typing does not release shift";
  s.w.engine.Frame(0.02f);
  EXPECT_EQ(s.Captions(), "QWE");
  // No frame runs between the two toggles, so shift is on again by the time the captions are next
  // recased.
  s.keys.ToggleShift();
  s.keys.ToggleShift();
  s.w.engine.Frame(0.02f);
  EXPECT_EQ(s.Captions(), "QWE") << "two toggles bring the captions back";

  // Leaves `caseAware` unset, so this half relies on it being off by default.
  KeyboardScreen plain;
  plain.w.engine.Frame(0.02f);
  EXPECT_EQ(plain.Captions(), "QwE") << "not case aware: captions untouched";
}

TEST(OnScreenKeyboard, BackspaceRemovesOneWholeCharacterAndStopsAtEmpty) {
  KeyboardScreen s;
  // Seven bytes but three characters: "a" takes one, é two and the emoji four. Removing single
  // bytes would leave broken UTF-8 behind.
  s.field.SetText("a\xC3\xA9\xF0\x9F\x98\x80");
  s.keys.Backspace();
  EXPECT_EQ(s.field.text(), "a\xC3\xA9");
  s.keys.Backspace();
  EXPECT_EQ(s.field.text(), "a");
  s.keys.Backspace();
  // The field is already empty here, so this fourth press must change nothing.
  s.keys.Backspace();
  EXPECT_EQ(s.field.text(), "");
}

TEST(btnclk, PlaysTheClickSoundOnEveryClickOfItsButton) {
  GameWorld w;
  SoundSource& sound = w.Object("Sound").AddComponent<SoundSource>();
  // Declared outside the block because the clicks come after the build scope has closed.
  Button* button = nullptr;
  {
    Engine::BuildScope scope(w.engine);
    GameObject& o = w.engine.CreateObject("Send");
    button = &o.AddComponent<Button>();
    // Only the sound is handed over; nothing here passes the button, so btnclk has to find the one
    // on its own object.
    o.AddComponent<btnclk>().clickSound = sound;
  }
  button->Click();
  button->Click();
  EXPECT_EQ(sound.playCount(), 2);
}

}  // namespace
}  // namespace arena
