// The web form screen against a real service host: the 42-character gate, one submission per
// grant, the fields as posted, and the toggle-gated link.

#include <nlohmann/json.hpp>

#include "engine/Button.h"
#include "engine/Platform.h"
#include "engine/Toggle.h"
#include "frontend/LinkButtonGate.h"
#include "frontend/Survey.h"
#include "frontend/WalletAddressField.h"
#include "tests/ServicesWorld.h"

namespace arena::testing {
namespace {

// Each accessor looks its object up by name when called, so a test has to Open the form scene
// before using one.
class WebFormScreen : public ServicesWorld {
 protected:
  // The posts the host stored, as listed by `arena services form-posts`.
  std::vector<nlohmann::json> Posts() {
    // Runs the arena program as a second process with the same store arguments as the running
    // host, so the result shows what was really stored and not what the client believes it sent.
    // Call Settle first, because a post still in flight may not be in the store yet.
    std::vector<std::string> args = {"services"};
    for (const std::string& a : scratch->HostArgs()) args.push_back(a);
    args.push_back("form-posts");
    std::string out;
    EXPECT_EQ(arena::testing::RunArena(args, out), 0);
    std::vector<nlohmann::json> posts;
    std::size_t start = 0;
    // Each post is one line of JSON. Only text ended by a newline is parsed, so empty output gives
    // an empty list.
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
      posts.push_back(nlohmann::json::parse(out.substr(start, nl - start)));
    return posts;
  }
  InputField& Address() { return Find<InputField>("AddressField"); }
  Button& Submit() { return Find<Button>("SubmitButton"); }
  Survey& Form() { return Find<Survey>("Survey"); }
};

TEST_F(WebFormScreen, TheSubmitButtonWaitsForExactly42Characters) {
  Open(kWebFormScene);
  GameObject* hint = engine->Find("LengthHint");
  ASSERT_NE(hint, nullptr);
  struct Case {
    std::string text;
    bool ready;
  };
  // The gate counts UTF-16 units, not bytes. "0x", 39 letters and é make 2 + 39 + 1 = 42 units in
  // 43 bytes; 40 letters and the emoji make 40 + 2 = 42 units in 44 bytes.
  for (const Case& c : {Case{std::string(41, 'a'), false}, Case{std::string(43, 'a'), false},
                        Case{std::string(42, 'a'), true},
                        Case{"0x" + std::string(39, 'f') + "\xc3\xa9", true},   // é: one unit
                        Case{std::string(40, 'a') + "\xf0\x9f\x98\x80", true},  // two units
                        Case{"", false}}) {
    SCOPED_TRACE(c.text);
    Address().SetText(c.text);
    Frames(1);
    EXPECT_EQ(Submit().interactable, c.ready);
    EXPECT_EQ(hint->activeSelf(), !c.ready);
  }
}

TEST_F(WebFormScreen, AGrantOfThreeSendsOnceAndLeavesZero) {
  prefs().SetString("DefaultName", "Kim");
  prefs().SetInt("SurveyGrant", 3);
  Open(kWebFormScene);
  Address().SetText("0x" + std::string(40, 'b'));
  Frames(1);
  ASSERT_TRUE(Submit().Click());
  // One send uses up the whole grant, from 3 to 0 and not to 2, and does so before the host has
  // answered.
  EXPECT_EQ(prefs().GetInt("SurveyGrant"), 0);
  ASSERT_FALSE(engine->platform().toasts().empty());
  EXPECT_EQ(engine->platform().toasts().back().message, "Sent");
  EXPECT_FALSE(engine->platform().toasts().back().longDuration);
  EXPECT_TRUE(engine->Find("SentNotice") != nullptr);
  // The click itself still succeeds because the address keeps its 42 characters; the spent grant
  // is what stops a second post.
  ASSERT_TRUE(Submit().Click());  // right after: no grant left
  EXPECT_EQ(Form().postsInFlight(), 1);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Form().postsInFlight(), 0);
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["form"], "arena");
  // The raw string closes after 0x so that the 40 generated letters can be joined in. Fields are
  // compared as an array of pairs, so their order counts too.
  EXPECT_EQ(posts[0]["fields"], nlohmann::json::parse(R"([["entry.170139962","Kim"],
      ["entry.648130115","0x)" + std::string(40, 'b') +
                                                      R"("],["entry.2020056138","Arena"]])"));
}

TEST_F(WebFormScreen, EmptyValuesAreSentAsEmptyFieldsAndNothingIsSentWithoutAnAnswer) {
  prefs().SetInt("SurveyGrant", 1);
  Open(kWebFormScene);
  // Calling Send directly goes round the button and its length gate, which is how the
  // six-character answer below can be posted.
  Form().Send();  // no answer typed: nothing
  EXPECT_EQ(prefs().GetInt("SurveyGrant"), 1);
  // This label supplies the third field. The first is empty because this test leaves DefaultName
  // unset.
  Form().infoLabel->text.clear();
  Address().SetText("answer");
  Form().Send();
  ASSERT_TRUE(Settle());
  auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["fields"], nlohmann::json::parse(R"([["entry.170139962",""],
      ["entry.648130115","answer"],["entry.2020056138",""]])"));
}

TEST_F(WebFormScreen, TheGatedLinkOpensOnlyWhileItsToggleIsOn) {
  Open(kWebFormScene);
  LinkButtonGate& gate = Find<LinkButtonGate>("Links");
  Frames(1);
  EXPECT_FALSE(gate.Button->Click());
  ASSERT_TRUE(gate.gateToggle->Click());
  Frames(1);
  EXPECT_TRUE(gate.Button->Click());
  ASSERT_TRUE(Find<Button>("OpenLinkButton").Click());
  // The refused click added nothing: one entry comes from the gated button, the other from the
  // ungated one.
  EXPECT_EQ(engine->platform().openedUrls(),
            (std::vector<std::string>{settings.linkUrl, settings.linkUrl}));
}

}  // namespace
}  // namespace arena::testing
