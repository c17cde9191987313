/*
 * Builds the front end's screens as trees of named objects and gives the engine one builder per
 * scene name. A builder runs when its scene is loaded, so what it needs by then is captured by
 * value at registration; the economy data is loaded once and shared this way. Inside a screen the
 * widgets are created first, then components are pointed at them and button clicks are bound to
 * the components' operations. What one scene must tell the next, such as a finished tutorial, goes
 * through stored preferences. Object names matter, because screens are searched by path.
 */
#include "content/FrontendContent.h"

#include <memory>
#include <string>
#include <vector>

#include "content/EconomyContent.h"
#include "content/EconomyData.h"
#include "content/FrontendUi.h"
#include "content/TrainingContent.h"
#include "economy/CoinBalanceLabel.h"
#include "economy/HeroShopSlot.h"
#include "economy/ProfileKeys.h"
#include "economy/PurchaseHint.h"
#include "engine/Engine.h"
#include "frontend/ChatLine.h"
#include "frontend/FirstRunGate.h"
#include "frontend/FirstRunSetup.h"
#include "frontend/FlagReset.h"
#include "frontend/MainMnutesting.h"
#include "frontend/NameGate.h"
#include "frontend/OnScreenKeyboard.h"
#include "frontend/PlayerNameLabel.h"
#include "frontend/PrefsAutoSave.h"
#include "frontend/PrefsFlagSetter.h"
#include "frontend/sc.h"
#include "frontend/tutor.h"
#include "net/client/RealtimeView.h"
#include "property_sync/RealtimeStringSync.h"
#include "property_sync/StringValuePropertyBinder.h"

namespace arena {
namespace {

using namespace ui;

// A button that goes to another scene through the scene changer of the screen.
void SceneButton(Engine& e, sc& changer, const std::string& name, const std::string& caption,
                 const std::string& scene, float x, float y, GameObject* parent = nullptr) {
  OnClick(MakeButton(e, name, caption, x, y, parent), changer, &sc::ChangeScene, scene);
}

sc& SceneChanger(Engine& e) {
  return e.CreateObject("SceneChanger").AddComponent<sc>();
}

// The program's first scene. Each routing step loads as the scene is created and a later load
// replaces an earlier one: the first-run setup's "MainMenu" gives way to the name entry, and that
// to "Tutorial" for a player who has not finished it.
void BuildStart(Engine& e) {
  GameObject& root = Panel(e, "Startup");
  Label(e, "Title", "ARENA", 0, 120, &root);
  // These three components have to stay in this order, since the last load asked for wins. A new
  // player leaves through the gate's load, one who has finished the tutorial through the name
  // scene's.
  root.AddComponent<FirstRunSetup>();
  sc& toName = root.AddComponent<sc>();
  toName.loadOnStart = true;
  toName.sceneName = kNameScene;
  root.AddComponent<FirstRunGate>();
}

// The tutorial: the last steps and the button that finishes it appear 35 s in.
void BuildTutorial(Engine& e) {
  GameObject& root = Panel(e, "Tutorial");
  Label(e, "Step1", "Drag the left stick to move, the right side of the screen to look", 0, 200,
        &root);
  TextLabel& step2 =
      Label(e, "Step2", "Tap Attack to strike, the skill buttons for skills", 0, 120, &root);
  sc& changer = SceneChanger(e);
  PrefsFlagSetter& flags = root.AddComponent<PrefsFlagSetter>();
  Button& done = MakeButton(e, "Done", "DONE", 0, -200, &root);
  // The button returns to the first scene instead of naming the next one, so the choice stays with
  // the routing there. That routing depends on the flag: without it the player would land in the
  // tutorial again.
  OnClick(done, flags, &PrefsFlagSetter::SetFlag, std::string(profile::kTutorialDone));
  OnClick(done, changer, &sc::ChangeScene, std::string(kFirstScene));
  tutor& reveal = root.AddComponent<tutor>();
  reveal.firstDelayedObject = step2.gameObject();
  reveal.secondDelayedObject = done.gameObject();
}

// Keys of the on-screen keyboard, as they read with shift on.
constexpr const char* kKeyRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};

// An on-screen keyboard that types into `field`, under `parent`.
OnScreenKeyboard& BuildKeyboard(Engine& e, InputField& field, GameObject& parent, float top) {
  GameObject& board = Panel(e, "Keyboard", &parent, 0, top);
  OnScreenKeyboard& keys = board.AddComponent<OnScreenKeyboard>();
  keys.targetField = field;
  // Letters are bound in upper case whatever the shift state, so the case of a typed letter is
  // settled inside TypeKey. Shift starts on to agree with the capital captions.
  keys.caseAware = true;
  keys.shiftOn = true;
  float y = 0;
  for (const char* row : kKeyRows) {
    std::string letters(row);
    // Centres the row: keys are 60 apart, so ten letters start at -270 and end at 270, nine start
    // at -240 and seven at -180.
    float x = -0.5f * 60 * static_cast<float>(letters.size() - 1);
    for (char c : letters) {
      std::string key(1, c);
      Button& b = MakeButton(e, "Key" + key, key, x, y, &board);
      Size(b.gameObject(), 54, 54);
      keys.keyCaptions.emplace_back(b.gameObject().GetComponent<TextLabel>());
      OnClick(b, keys, &OnScreenKeyboard::TypeKey, key);
      x += 60;
    }
    y -= 60;
  }
  Button& shift = MakeButton(e, "KeyShift", "SHIFT", -250, y, &board);
  Button& space = MakeButton(e, "KeySpace", "SPACE", 0, y, &board);
  Button& backspace = MakeButton(e, "KeyBackspace", "DEL", 250, y, &board);
  // As wide as the letter rows, no wider.
  for (Button* b : {&shift, &space, &backspace}) Size(b->gameObject(), 150, 54);
  OnClick(shift, keys, &OnScreenKeyboard::ToggleShift);
  OnClick(space, keys, &OnScreenKeyboard::TypeKey, std::string(" "));
  OnClick(backspace, keys, &OnScreenKeyboard::Backspace);
  return keys;
}

// Name entry: stays until a name is stored, then the name gate opens the menu.
void BuildName(Engine& e) {
  GameObject& root = Panel(e, "NameEntry");
  root.AddComponent<NameGate>();
  Label(e, "Prompt", "Your name", 0, 260, &root);
  InputField& field = ui::Field(e, "NameInput", "4 to 16 characters", 0, 200, &root);
  TextLabel& status = Label(e, "Status", "", 0, 150, &root, Color(1, 0.3f, 0.3f, 1));
  // The main menu uses the same component class. Here it gets the input field and the status line
  // for setName; the menu leaves both unset and uses other operations.
  MainMnutesting& menu = root.AddComponent<MainMnutesting>();
  menu.nameInput = field;
  menu.status = status;
  OnClick(MakeButton(e, "Ok", "OK", 0, 90, &root), menu, &MainMnutesting::setName);
  BuildKeyboard(e, field, root, 0);
}

// One hero button of the menu: locked until owned, then selectable, marked once selected.
void BuildHeroButton(Engine& e, MainMnutesting& menu, const HeroEntry& hero, GameObject& row,
                     float x) {
  // The number is the hero's own index, not the place in the row, so a path such as
  // MainMenu/Heroes/Hero4 survives a reordering of the data.
  GameObject& slotObject = Panel(e, "Hero" + std::to_string(hero.index), &row, x, 0);
  Label(e, "Name", hero.name, 0, 40, &slotObject);
  GameObject& locked = Panel(e, "Locked", &slotObject);
  Label(e, "Caption", "LOCKED", 0, 0, &locked);
  // The select button hangs under this panel, so it is hidden together with it while the hero is
  // locked.
  GameObject& owned = Panel(e, "Owned", &slotObject);
  owned.SetActive(false);
  OnClick(MakeButton(e, "Select", "SELECT", 0, 0, &owned), menu, &MainMnutesting::Slecthero,
          hero.index);
  GameObject& marker = Panel(e, "Selected", &slotObject, 0, -40);
  marker.AddComponent<Image>().sprite = "selected";
  marker.SetActive(false);
  HeroShopSlot& slot = slotObject.AddComponent<HeroShopSlot>();
  slot.slotHeroIndex = hero.index;
  slot.lockedView = locked;
  slot.ownedView = owned;
  slot.selectedMarker = marker;
}

void BuildMainMenu(Engine& e, const EconomyData& data, const FrontendLinks& links) {
  GameObject& root = Panel(e, "MainMenu");
  root.AddComponent<FlagReset>();
  root.AddComponent<PrefsAutoSave>();
  MainMnutesting& menu = root.AddComponent<MainMnutesting>();
  sc& changer = SceneChanger(e);

  root.AddComponent<PlayerNameLabel>().label = Label(e, "PlayerName", "", -520, 320, &root);
  root.AddComponent<CoinBalanceLabel>().label = Label(e, "Coins", "", 520, 320, &root, kYellow);

  GameObject& heroes = Panel(e, "Heroes", &root, 0, 120);
  // Centres the row with 150 between heroes: eight of them run from -525 to 525. With no heroes
  // size() - 1 wraps round, but x is then never used.
  float x = -0.5f * 150 * static_cast<float>(data.heroes.size() - 1);
  for (const HeroEntry& hero : data.heroes) {
    BuildHeroButton(e, menu, hero, heroes, x);
    x += 150;
  }

  OnClick(MakeButton(e, "Play", "PLAY", 0, -60, &root), menu, &MainMnutesting::goscene);
  struct Link {
    const char* object;
    const char* caption;
    std::string scene;
  };
  const std::vector<Link> menuLinks = {
      {"Rooms", "ROOMS", links.roomBoard},  {"Shop", "SHOP", "Shop"},
      {"Reward", "REWARD", "Reward"},       {"Bonus", "BONUS", "Bonus"},
      {"Train", "TRAINING", "Train"},       {"CloudSave", "CLOUD SAVE", links.cloudSave},
      {"News", "NEWS", links.remoteConfig}, {"WebForm", "FEEDBACK", links.webForm},
  };
  // Two columns of links under the play button.
  int shown = 0;
  for (const Link& link : menuLinks) {
    if (!e.HasScene(link.scene)) continue;
    // Places follow the count of buttons shown, not the table, so a left-out link leaves no gap: 0
    // lands at (-160, -130), 1 at (160, -130), 2 at (-160, -185), and all eight end at y -295.
    // Without a room board scene SHOP moves to the first place.
    float x = shown % 2 == 0 ? -160.0f : 160.0f;
    float y = -130.0f - 55.0f * static_cast<float>(shown / 2);
    SceneButton(e, changer, link.object, link.caption, link.scene, x, y, &root);
    ++shown;
  }
  OnClick(MakeButton(e, "Reset", "RESET", 520, -320, &root), menu, &MainMnutesting::res);

  // Beside the SHOP button (right column, first row of links), clear of it.
  GameObject& hint = Size(Panel(e, "ShopHint", &root, 450, -130), 340, 30);
  hint.AddComponent<TextLabel>().text = "Spend your coins in the shop!";
  hint.SetActive(false);
  root.AddComponent<PurchaseHint>().hint = hint;
}

// An exit: a message and the way back to the menu.
void BuildExit(Engine& e, const std::string& scene, const std::string& message) {
  GameObject& root = Panel(e, scene);
  Label(e, "Message", message, 0, 60, &root);
  sc& changer = SceneChanger(e);
  SceneButton(e, changer, "Back", "MAIN MENU", "MainMenu", 0, -60, &root);
}

}  // namespace

GameObject& BuildChatPanel(Engine& e) {
  // Bottom centre, between the client's stick (left) and its buttons (right); the keyboard opens
  // above it, over the arena.
  GameObject& chat = Panel(e, "Chat", nullptr, 0, -318);
  chat.AddComponent<net::RealtimeView>();
  ChatLine& line = chat.AddComponent<ChatLine>();
  line.lineLabel = Label(e, "ChatLineLabel", "", 0, 36, &chat);
  Size(line.lineLabel->gameObject(), 500, 26);
  InputField& field = ui::Field(e, "ChatInput", "Say something", -60, 0, &chat);
  Size(field.gameObject(), 320, 40);
  line.inputField = field;
  // The property is named by a string, so renaming it in ChatLine needs the same change here; the
  // compiler does not see the link.
  auto binder = std::make_shared<StringValuePropertyBinder>();
  binder->Target = line;
  binder->PropertyName = "ChatText";
  chat.AddComponent<RealtimeStringSync>().PropertyBinders({{binder}});
  Button& send = MakeButton(e, "Send", "SEND", 155, 0, &chat);
  Size(send.gameObject(), 100, 40);
  OnClick(send, line, &ChatLine::SubmitLine);
  // The wrapper panel starts hidden and is switched as one, keys included. With the chat at -318,
  // an offset of 430 puts the first key row at 112 on the screen and the SHIFT row at -68.
  GameObject& keyboard = Panel(e, "ChatKeys", &chat, 0, 430);
  keyboard.SetActive(false);
  BuildKeyboard(e, field, keyboard, 0);
  Button& toggle = MakeButton(e, "Keys", "ABC", 265, 0, &chat);
  Size(toggle.gameObject(), 100, 40);
  // The listener holds a Ref, so a press after the keyboard has been destroyed does nothing. It
  // flips the panel's own flag, which does not depend on whether its parents are shown.
  Ref<GameObject> keys(keyboard);
  toggle.onClick.AddListener([keys] {
    if (keys) keys->SetActive(!keys->activeSelf());
  });
  return chat;
}

void RegisterFrontendContent(Engine& engine, const FrontendLinks& links) {
  // Loaded before anything is registered, so a failure here does not leave the engine with half of
  // the scenes. The closures share ownership, which keeps the data alive for later builds.
  auto data = std::make_shared<const EconomyData>(LoadEconomyData());
  engine.RegisterScene(kFirstScene, BuildStart);
  engine.RegisterScene("Tutorial", BuildTutorial);
  engine.RegisterScene(kNameScene, BuildName);
  // links is captured by copy because the argument may be the default temporary, gone long before
  // the menu is built.
  engine.RegisterScene("MainMenu", [data, links](Engine& e) { BuildMainMenu(e, *data, links); });
  engine.RegisterScene("Full", [](Engine& e) {
    BuildExit(e, "Full", "This room is full or its match has started");
  });
  engine.RegisterScene("Lag", [](Engine& e) { BuildExit(e, "Lag", "Connection lost"); });
  engine.RegisterScene(
      "wl", [](Engine& e) { BuildExit(e, "wl", "Training complete: every bot is down"); });
  RegisterEconomyContent(engine, data);
  // Controls and chat become one tree under the controls' root, so whoever instantiates the
  // template gets both and removes both together.
  engine.RegisterTemplate("MatchHud", [data](Engine& e) -> GameObject& {
    GameObject& hud = BuildControlsHud(e, *data);
    BuildChatPanel(e).SetParent(&hud, false);
    return hud;
  });
  RegisterTrainingContent(engine, data);
}

}  // namespace arena
