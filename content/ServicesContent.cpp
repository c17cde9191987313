/*
 * Builds the room board and the screens for cloud save, remote configuration and the web form in
 * code, from one settings object. The settings come from JSON, where a missing or bad field
 * throws. Registration hands the engine a row template and one builder per scene, each scene
 * builder holding its own copy of the settings. When a scene is built, small helpers create
 * labels, buttons, inputs and hidden notices, and the builder wires them into the component that
 * runs the screen. Button handlers reach that component through a Ref and test it on each click.
 */
#include "content/ServicesContent.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "content/ContentFolder.h"
#include "engine/Button.h"
#include "engine/CanvasGroup.h"
#include "engine/Dropdown.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/TextLabel.h"
#include "engine/Toggle.h"
#include "frontend/AccountIdGenerator.h"
#include "frontend/CloudSave.h"
#include "frontend/LinkButtonGate.h"
#include "frontend/LinkOpener.h"
#include "frontend/RemoteConfigFetcher.h"
#include "frontend/Survey.h"
#include "frontend/WalletAddressField.h"
#include "room/EntryDisplay.h"
#include "room/LeaderboardShowcase.h"

namespace arena {

namespace {

// Where the personal entry panel rests off screen, and where it slides in.
constexpr float kPersonalPanelHiddenX = 800;
// The integer preferences a cloud backup carries: balance, hero, tutorial, first purchase,
// starting balance and the six heroes owned.
const std::vector<std::string> kBackupKeys = {
    "LengthUI", "hro",      "daifj",    "WidthUIStabilizer", "UILENGTHSETTED", "pusimak0",
    "pusimak1", "pusimak2", "pusimak3", "pusimak4",          "pusimak5"};
// Leaves out I, O, 0 and 1, which are easily mistaken for one another when an id is read and typed
// in again. That leaves 24 letters and 8 digits, 32 symbols in all.
constexpr const char* kAccountAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr const char* kSurveyAllowKey = "SurveyGrant";

// Returns the component rather than its object, so a caller can assign it straight to a screen
// component's field, or ignore it when the text is fixed.
TextLabel& Label(Engine& e, const std::string& name, GameObject* parent, std::string text = {}) {
  TextLabel& label = e.CreateObject(name, parent).AddComponent<TextLabel>();
  label.text = std::move(text);
  return label;
}

// The caption is a child object named after the button, so LoadButton gets LoadButtonText. The
// handler runs long after the builder has returned, so it must capture values or a Ref, not
// references to the builder's locals.
Button& AddButton(Engine& e, const std::string& name, GameObject* parent, std::string caption,
                  std::function<void()> onClick) {
  GameObject& obj = e.CreateObject(name, parent);
  Button& button = obj.AddComponent<Button>();
  Label(e, name + "Text", &obj, std::move(caption));
  button.onClick.AddListener(std::move(onClick));
  return button;
}

InputField& Input(Engine& e, const std::string& name, GameObject* parent) {
  return e.CreateObject(name, parent).AddComponent<InputField>();
}

// The text sits on a child, so a component switches this one object to show the whole notice.
GameObject& Notice(Engine& e, const std::string& name, GameObject* parent, std::string text) {
  GameObject& obj = e.CreateObject(name, parent);
  Label(e, name + "Text", &obj, std::move(text));
  obj.SetActive(false);  // the screens' components only ever show their notices
  return obj;
}

// Builds one row without a parent. The board knows it only by the template name in entryTemplate,
// so the name registered and the name given to the board must stay the same.
GameObject& RoomBoardRow(Engine& e) {
  GameObject& row = e.CreateObject("EntryDisplay");
  row.AddComponent<RectTransform>();
  EntryDisplay& display = row.AddComponent<EntryDisplay>();
  display.background = row.AddComponent<Image>();
  display._rankText = Label(e, "RankText", &row);
  display._usernameText = Label(e, "UsernameText", &row);
  // A room that never had an entry is free.
  display._scoreText = Label(e, "ScoreText", &row, "AVAIBLE");
  display._timeText = Label(e, "TimeText", &row);
  // The click handler outlives this function, so it captures a Ref instead of the local reference,
  // and an empty Ref makes the click do nothing.
  Ref<EntryDisplay> self(display);
  row.AddComponent<Button>().onClick.AddListener([self] {
    if (self) self->JoinRoom();
  });
  return row;
}

// Loading, paging and entry handling are calls into LeaderboardShowcase; this function only gives
// it its address, key, row template and widgets. A widget field added to that component needs a
// matching line here.
void BuildRoomBoard(Engine& e, const ServicesContentSettings& s) {
  GameObject& canvas = e.CreateObject("Canvas");
  GameObject& boardObject = e.CreateObject("RoomBoard", &canvas);
  LeaderboardShowcase& board = boardObject.AddComponent<LeaderboardShowcase>();
  board.leaderboardBaseUrl = s.services.leaderboardBaseUrl;
  board.roomBoardLeaderboard = s.services.roomBoardPublicKey;
  board.Length = s.roomBoardLength;
  board.entryTemplate = kRoomBoardRowTemplate;
  board._entryDisplayParent = e.CreateObject("Rows", &canvas);
  board._playerScoreText = Label(e, "PlayerScoreText", &canvas);
  board._playerUsernameInput = Input(e, "PlayerUsernameInput", &canvas);

  GameObject& loading = e.CreateObject("LoadingPanel", &canvas);
  board._leaderboardLoadingPanel = loading.AddComponent<CanvasGroup>();
  Label(e, "LoadingText", &loading, "Loading");

  Dropdown& period = e.CreateObject("TimePeriodDropdown", &canvas).AddComponent<Dropdown>();
  period.options = {"All time", "Today", "This week", "This month", "This year"};
  board._timePeriodDropdown = period;
  board._pageInput = Input(e, "PageInput", &canvas);
  board._entriesToTakeInput = Input(e, "EntriesToTakeInput", &canvas);

  GameObject& personal = e.CreateObject("PersonalEntryPanel", &canvas);
  RectTransform& personalRect = personal.AddComponent<RectTransform>();
  // The panel starts at x 800, and its Close button passes the same constant to
  // MovePersonalEntryMenu, so closing aims for the place where the panel began.
  personalRect.anchoredPosition = {kPersonalPanelHiddenX, 0, 0};
  board._personalEntryPanel = personalRect;
  board._personalEntryText = Label(e, "PersonalEntryText", &personal);

  Ref<LeaderboardShowcase> b(board);
  // Wraps an action on the board as a click handler without arguments. The generic parameter
  // accepts each of the lambdas below, and the copy of b is tested before the action runs, so the
  // buttons share one guard. For "<" the click ends in ChangePageBy(-1).
  auto call = [b](auto method) {
    return [b, method] {
      if (b) method(*b);
    };
  };
  AddButton(e, "LoadButton", &canvas, "Refresh", call([](auto& x) { x.Load(); }));
  AddButton(e, "PreviousPageButton", &canvas, "<", call([](auto& x) { x.ChangePageBy(-1); }));
  AddButton(e, "NextPageButton", &canvas, ">", call([](auto& x) { x.ChangePageBy(1); }));
  AddButton(e, "PersonalEntryButton", &canvas, "My room",
            call([](auto& x) { x.GetPersonalEntry(); }));
  // A child of the panel rather than of the canvas, so it moves in and out with it.
  AddButton(e, "ClosePersonalEntryButton", &personal, "Close",
            call([](auto& x) { x.MovePersonalEntryMenu(kPersonalPanelHiddenX); }));
  AddButton(e, "DeleteEntryButton", &canvas, "Delete my entry",
            call([](auto& x) { x.DeleteEntry(); }));
  AddButton(e, "ResetPlayerButton", &canvas, "Reset", call([](auto& x) { x.ResetPlayer(); }));
  AddButton(e, "AddScoreButton", &canvas, "+1", call([](auto& x) { x.AddPlayerScore(); }));
}

// Runs anew for each build of the scene, which is why the snapshot is passed in: every CloudSave
// made here has to point at the same one.
void BuildCloudSaveScreen(Engine& e, const ServicesContentSettings& s,
                          const std::shared_ptr<CloudSnapshot>& snapshot) {
  GameObject& canvas = e.CreateObject("Canvas");
  AccountIdGenerator& generator =
      e.CreateObject("AccountIdGenerator", &canvas).AddComponent<AccountIdGenerator>();
  generator.alphabet = kAccountAlphabet;
  // Created after the generator, so it shows the id just made.
  GameObject& idObject = e.CreateObject("AccountId", &canvas);
  // The same component type in a second role: displayOnly is set and it gets a field to show the
  // id in. That field is not interactable, so the player cannot type over the id.
  AccountIdGenerator& display = idObject.AddComponent<AccountIdGenerator>();
  display.displayOnly = true;
  display.idField = idObject.AddComponent<InputField>();
  display.idField->interactable = false;

  CloudSave& save = e.CreateObject("CloudSave", &canvas).AddComponent<CloudSave>();
  save.databaseBaseUrl = s.services.databaseBaseUrl;
  // These names are preference keys and work as data. Tidying their spelling would make a backup
  // miss the values stored under them.
  save.backupKeys = kBackupKeys;
  save.snapshot = snapshot;
  save.restoreIdInput = Input(e, "RestoreIdInput", &canvas);
  save.loadingIndicator = Notice(e, "LoadingIndicator", &canvas, "Loading...");
  save.linkedBadge = Notice(e, "LinkedBadge", &canvas, "Linked");
  Ref<CloudSave> c(save);
  AddButton(e, "BackupButton", &canvas, "Back up now", [c] {
    if (c) c->BackupNow();
  });
  AddButton(e, "RestoreButton", &canvas, "Restore", [c] {
    if (c) c->Restore();
  });
}

// The notices start hidden and both labels start as a dash, so the screen shows no figure until
// one has been written to it.
void BuildRemoteConfigScreen(Engine& e, const ServicesContentSettings& s) {
  GameObject& canvas = e.CreateObject("Canvas");
  RemoteConfigFetcher& f =
      e.CreateObject("RemoteConfigFetcher", &canvas).AddComponent<RemoteConfigFetcher>();
  f.configUrl = s.services.configUrl;
  f.localVersion = s.buildVersion;
  f.updateNotice = Notice(e, "UpdateNotice", &canvas, "A newer version of Arena is available.");
  f.errorNotice = Notice(e, "ErrorNotice", &canvas, "The configuration could not be loaded.");
  f.optionalNotice = Notice(e, "OptionalNotice", &canvas, "News from the Arena team.");
  f.rateLabel = Label(e, "RateLabel", &canvas, "-");
  f.convertedBalanceLabel = Label(e, "ConvertedBalanceLabel", &canvas, "-");
}

// One address field and one Send button serve two components. Survey has the field as its
// answerField and is called by the button, while WalletAddressField holds the same field and the
// same button. Replacing either widget means updating both.
void BuildWebFormScreen(Engine& e, const ServicesContentSettings& s) {
  GameObject& canvas = e.CreateObject("Canvas");
  InputField& address = Input(e, "AddressField", &canvas);
  Survey& survey = e.CreateObject("Survey", &canvas).AddComponent<Survey>();
  survey.answerField = address;
  survey.formUrl = s.services.formUrl;
  survey.profileKey = "DefaultName";
  survey.allowKey = kSurveyAllowKey;
  survey.infoLabel = Label(e, "InfoLabel", &canvas, "Arena");
  survey.sentNotice = Notice(e, "SentNotice", &canvas, "Sent. Thank you!");
  survey.toastText = "Sent";
  Ref<Survey> sv(survey);
  Button& submit = AddButton(e, "SubmitButton", &canvas, "Send", [sv] {
    if (sv) sv->Send();
  });

  WalletAddressField& gate =
      e.CreateObject("WalletAddressField", &canvas).AddComponent<WalletAddressField>();
  gate.submitButton = submit;
  gate.addressField = address;
  // Built by hand rather than with Notice, so it starts active while the notices start hidden.
  gate.lengthHint = e.CreateObject("LengthHint", &canvas);
  Label(e, "LengthHintText", gate.lengthHint.get(), "The address has 42 characters.");

  GameObject& links = e.CreateObject("Links", &canvas);
  Ref<LinkOpener> opener(links.AddComponent<LinkOpener>());
  // Copied out of the settings because s is a reference and both link handlers run after this
  // function has returned.
  std::string url = s.linkUrl;
  AddButton(e, "OpenLinkButton", &links, "More", [opener, url] {
    if (opener) opener->OpenLink(url);
  });
  // The same address has two routes: "More" goes straight to LinkOpener, while "Terms" goes
  // through LinkButtonGate, which also holds the toggle.
  LinkButtonGate& gated = links.AddComponent<LinkButtonGate>();
  gated.gateToggle = e.CreateObject("AgreeToggle", &links).AddComponent<Toggle>();
  // Gate and button refer to each other, so the order is fixed: the gate exists first, the handler
  // captures it, and the finished button is then assigned back.
  Ref<LinkButtonGate> g(gated);
  gated.Button = AddButton(e, "GatedLinkButton", &links, "Terms", [g, url] {
    if (g) g->OpenLink(url);
  });
}

}  // namespace

// Reads the text twice: once for the service fields, then again for the three fields kept here.
// Each check tests presence, then type, then value. That order matters, because get on a value of
// the wrong type throws the JSON library's own error instead of a SettingsError naming the field.
ServicesContentSettings ServicesContentSettings::Parse(const std::string& json,
                                                       const std::string& source) {
  ServicesContentSettings s;
  s.services = services::ServicesSettings::Parse(json, source);
  auto doc = nlohmann::json::parse(json);  // already known to parse
  auto link = doc.find("linkUrl");
  if (link == doc.end() || !link->is_string() || link->get<std::string>().rfind("http", 0) != 0)
    throw services::SettingsError(source + ": \"linkUrl\" must be an http:// or https:// address");
  s.linkUrl = link->get<std::string>();
  auto version = doc.find("buildVersion");
  // Compared as 64 bits before narrowing, so a number too large for int is refused instead of
  // wrapping: 2147483647 passes, 2147483648 and -1 throw. A value written as 3.0 is not an integer
  // to the parser and throws too.
  if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() < 0 ||
      version->get<std::int64_t>() > INT32_MAX)
    throw services::SettingsError(source + ": \"buildVersion\" must be a non-negative integer");
  s.buildVersion = version->get<int>();
  auto rooms = doc.find("roomBoardLength");
  // Both ends are allowed: 1 and 1000 pass, 0 and 1001 throw.
  if (rooms == doc.end() || !rooms->is_number_integer() || rooms->get<std::int64_t>() < 1 ||
      rooms->get<std::int64_t>() > 1000)
    throw services::SettingsError(source +
                                  ": \"roomBoardLength\" must be an integer from 1 to 1000");
  s.roomBoardLength = rooms->get<int>();
  return s;
}

// The path is passed on as the source, so an error about a field names the file it came from.
ServicesContentSettings ServicesContentSettings::LoadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw services::SettingsError(path.string() + ": cannot be read");
  std::stringstream text;
  // An empty file yields an empty string, which is not valid JSON, so Parse throws instead of
  // returning default settings.
  text << in.rdbuf();
  return Parse(text.str(), path.string());
}

ServicesContentSettings ServicesContentSettings::Load() {
  return LoadFile(ContentDataDir() / "Services.json");
}

// The settings are loaded before the other overload is entered, so a missing file or a bad field
// leaves the engine without a half-registered set of scenes.
void RegisterServicesContent(Engine& engine) {
  RegisterServicesContent(engine, ServicesContentSettings::Load());
}

void RegisterServicesContent(Engine& engine, const ServicesContentSettings& settings) {
  // One snapshot per player, outliving the screens that hold CloudSave.
  auto snapshot = std::make_shared<CloudSnapshot>();
  engine.RegisterTemplate(kRoomBoardRowTemplate,
                          [](Engine& e) -> GameObject& { return RoomBoardRow(e); });
  // The builders capture the settings by value because the engine runs them later. The overload
  // above passes a temporary that is gone once registration returns, so a captured reference would
  // dangle.
  engine.RegisterScene(kRoomBoardScene, [settings](Engine& e) { BuildRoomBoard(e, settings); });
  // The builder's copy of the pointer keeps the snapshot alive between visits. Making the snapshot
  // inside the lambda would give each build a new one.
  engine.RegisterScene(kCloudSaveScene, [settings, snapshot](Engine& e) {
    BuildCloudSaveScreen(e, settings, snapshot);
  });
  engine.RegisterScene(kRemoteConfigScene,
                       [settings](Engine& e) { BuildRemoteConfigScreen(e, settings); });
  engine.RegisterScene(kWebFormScene, [settings](Engine& e) { BuildWebFormScreen(e, settings); });
}

}  // namespace arena
