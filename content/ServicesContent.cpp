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
#include "engine/VerticalLayoutGroup.h"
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
// Hidden, the panel lies wholly past the canvas's right edge (640).
constexpr float kPersonalPanelHiddenX = 800;
constexpr float kPersonalPanelWidth = 300;
// The board's list: ten rows fill it, each one wide enough for its four columns.
constexpr float kRowWidth = 620;
constexpr float kRowHeight = 44;
constexpr float kRowTextHeight = 32;
constexpr float kRowSpacing = 6;
// The integer preferences a cloud backup carries: balance, hero, tutorial, first purchase,
// starting balance and the six heroes owned.
const std::vector<std::string> kBackupKeys = {
    "LengthUI", "hro",      "daifj",    "WidthUIStabilizer", "UILENGTHSETTED", "pusimak0",
    "pusimak1", "pusimak2", "pusimak3", "pusimak4",          "pusimak5"};
constexpr const char* kAccountAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr const char* kSurveyAllowKey = "SurveyGrant";

TextLabel& Label(Engine& e, const std::string& name, GameObject* parent, std::string text = {}) {
  TextLabel& label = e.CreateObject(name, parent).AddComponent<TextLabel>();
  label.text = std::move(text);
  return label;
}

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

// Gives an object its place on the 1280 x 720 canvas (centre origin, y up), relative to its
// parent's rectangle.
RectTransform& Place(GameObject& obj, float x, float y, float w, float h) {
  RectTransform& rect = obj.GetComponent<RectTransform>() != nullptr
                            ? *obj.GetComponent<RectTransform>()
                            : obj.AddComponent<RectTransform>();
  rect.anchoredPosition = {x, y, 0};
  rect.sizeDelta = {w, h, 0};
  return rect;
}

RectTransform& Place(Component& c, float x, float y, float w, float h) {
  return Place(c.gameObject(), x, y, w, h);
}

GameObject& Notice(Engine& e, const std::string& name, GameObject* parent, std::string text) {
  GameObject& obj = e.CreateObject(name, parent);
  Label(e, name + "Text", &obj, std::move(text));
  obj.SetActive(false);  // the screens' components only ever show their notices
  return obj;
}

GameObject& RoomBoardRow(Engine& e) {
  GameObject& row = e.CreateObject("EntryDisplay");
  // The list above stacks the rows; the columns sit across the row's width.
  Place(row, 0, 0, kRowWidth, kRowHeight);
  EntryDisplay& display = row.AddComponent<EntryDisplay>();
  display.background = row.AddComponent<Image>();
  display._rankText = Label(e, "RankText", &row);
  Place(*display._rankText, -260, 0, 80, kRowTextHeight);
  display._usernameText = Label(e, "UsernameText", &row);
  Place(*display._usernameText, -110, 0, 200, kRowTextHeight);
  // A room that never had an entry is free.
  display._scoreText = Label(e, "ScoreText", &row, "AVAIBLE");
  Place(*display._scoreText, 90, 0, 180, kRowTextHeight);
  display._timeText = Label(e, "TimeText", &row);
  Place(*display._timeText, 240, 0, 120, kRowTextHeight);
  Ref<EntryDisplay> self(display);
  row.AddComponent<Button>().onClick.AddListener([self] {
    if (self) self->JoinRoom();
  });
  return row;
}

void BuildRoomBoard(Engine& e, const ServicesContentSettings& s) {
  GameObject& canvas = e.CreateObject("Canvas");
  Place(canvas, 0, 0, 1280, 720);
  GameObject& boardObject = e.CreateObject("RoomBoard", &canvas);
  LeaderboardShowcase& board = boardObject.AddComponent<LeaderboardShowcase>();
  board.leaderboardBaseUrl = s.services.leaderboardBaseUrl;
  board.roomBoardLeaderboard = s.services.roomBoardPublicKey;
  board.Length = s.roomBoardLength;
  board.entryTemplate = kRoomBoardRowTemplate;
  // The list of rooms on the left, the player's own controls in a column on the right, the
  // paging along the top.
  GameObject& rows = e.CreateObject("Rows", &canvas);
  Place(rows, -170, -20, kRowWidth, 10 * kRowHeight + 9 * kRowSpacing);
  rows.AddComponent<VerticalLayoutGroup>().spacing = kRowSpacing;
  board._entryDisplayParent = rows;
  board._playerScoreText = Label(e, "PlayerScoreText", &canvas);
  Place(*board._playerScoreText, 440, 230, 300, 36);
  board._playerUsernameInput = Input(e, "PlayerUsernameInput", &canvas);
  Place(*board._playerUsernameInput, 440, 170, 300, 48);

  GameObject& loading = e.CreateObject("LoadingPanel", &canvas);
  Place(loading, 440, -260, 300, 40);
  board._leaderboardLoadingPanel = loading.AddComponent<CanvasGroup>();
  Label(e, "LoadingText", &loading, "Loading");

  Dropdown& period = e.CreateObject("TimePeriodDropdown", &canvas).AddComponent<Dropdown>();
  period.options = {"All time", "Today", "This week", "This month", "This year"};
  Place(period, -260, 310, 240, 44);
  board._timePeriodDropdown = period;
  board._pageInput = Input(e, "PageInput", &canvas);
  Place(*board._pageInput, 30, 310, 80, 44);
  board._entriesToTakeInput = Input(e, "EntriesToTakeInput", &canvas);
  Place(*board._entriesToTakeInput, 200, 310, 80, 44);

  GameObject& personal = e.CreateObject("PersonalEntryPanel", &canvas);
  RectTransform& personalRect = Place(personal, kPersonalPanelHiddenX, 0, kPersonalPanelWidth, 160);
  // Opaque, so the entry reads over the list when it slides in.
  personal.AddComponent<Image>().color = Color(0.1f, 0.12f, 0.18f, 1);
  board._personalEntryPanel = personalRect;
  board._personalEntryText = Label(e, "PersonalEntryText", &personal);
  Place(*board._personalEntryText, 0, 35, 280, 36);

  Ref<LeaderboardShowcase> b(board);
  auto call = [b](auto method) {
    return [b, method] {
      if (b) method(*b);
    };
  };
  Place(AddButton(e, "LoadButton", &canvas, "Refresh", call([](auto& x) { x.Load(); })), -530, 310,
        160, 44);
  Place(AddButton(e, "PreviousPageButton", &canvas, "<", call([](auto& x) { x.ChangePageBy(-1); })),
        -50, 310, 60, 44);
  Place(AddButton(e, "NextPageButton", &canvas, ">", call([](auto& x) { x.ChangePageBy(1); })), 110,
        310, 60, 44);
  Place(AddButton(e, "PersonalEntryButton", &canvas, "My room",
                  call([](auto& x) { x.GetPersonalEntry(); })),
        440, 90, 300, 44);
  Place(AddButton(e, "ClosePersonalEntryButton", &personal, "Close",
                  call([](auto& x) { x.MovePersonalEntryMenu(kPersonalPanelHiddenX); })),
        0, -35, 160, 44);
  Place(AddButton(e, "DeleteEntryButton", &canvas, "Delete my entry",
                  call([](auto& x) { x.DeleteEntry(); })),
        440, 30, 300, 44);
  Place(AddButton(e, "ResetPlayerButton", &canvas, "Reset", call([](auto& x) { x.ResetPlayer(); })),
        440, -30, 300, 44);
  Place(AddButton(e, "AddScoreButton", &canvas, "+1", call([](auto& x) { x.AddPlayerScore(); })),
        440, -90, 300, 44);
}

void BuildCloudSaveScreen(Engine& e, const ServicesContentSettings& s,
                          const std::shared_ptr<CloudSnapshot>& snapshot) {
  GameObject& canvas = e.CreateObject("Canvas");
  Place(canvas, 0, 0, 1280, 720);
  AccountIdGenerator& generator =
      e.CreateObject("AccountIdGenerator", &canvas).AddComponent<AccountIdGenerator>();
  generator.alphabet = kAccountAlphabet;
  // Created after the generator, so it shows the id just made.
  GameObject& idObject = e.CreateObject("AccountId", &canvas);
  AccountIdGenerator& display = idObject.AddComponent<AccountIdGenerator>();
  display.displayOnly = true;
  display.idField = idObject.AddComponent<InputField>();
  display.idField->interactable = false;
  Place(idObject, 0, 160, 420, 48);

  CloudSave& save = e.CreateObject("CloudSave", &canvas).AddComponent<CloudSave>();
  save.databaseBaseUrl = s.services.databaseBaseUrl;
  save.backupKeys = kBackupKeys;
  save.snapshot = snapshot;
  save.restoreIdInput = Input(e, "RestoreIdInput", &canvas);
  Place(*save.restoreIdInput, 0, 20, 420, 48);
  save.loadingIndicator = Notice(e, "LoadingIndicator", &canvas, "Loading...");
  Place(*save.loadingIndicator, 0, -160, 300, 36);
  save.linkedBadge = Notice(e, "LinkedBadge", &canvas, "Linked");
  Place(*save.linkedBadge, 0, 220, 200, 36);
  Ref<CloudSave> c(save);
  Place(AddButton(e, "BackupButton", &canvas, "Back up now",
                  [c] {
                    if (c) c->BackupNow();
                  }),
        0, 100, 240, 44);
  Place(AddButton(e, "RestoreButton", &canvas, "Restore",
                  [c] {
                    if (c) c->Restore();
                  }),
        0, -50, 240, 44);
}

void BuildRemoteConfigScreen(Engine& e, const ServicesContentSettings& s) {
  GameObject& canvas = e.CreateObject("Canvas");
  Place(canvas, 0, 0, 1280, 720);
  RemoteConfigFetcher& f =
      e.CreateObject("RemoteConfigFetcher", &canvas).AddComponent<RemoteConfigFetcher>();
  f.configUrl = s.services.configUrl;
  f.localVersion = s.buildVersion;
  f.updateNotice = Notice(e, "UpdateNotice", &canvas, "A newer version of Arena is available.");
  Place(*f.updateNotice, 0, 200, 700, 40);
  f.errorNotice = Notice(e, "ErrorNotice", &canvas, "The configuration could not be loaded.");
  Place(*f.errorNotice, 0, 140, 700, 40);
  f.optionalNotice = Notice(e, "OptionalNotice", &canvas, "News from the Arena team.");
  Place(*f.optionalNotice, 0, 80, 700, 40);
  f.rateLabel = Label(e, "RateLabel", &canvas, "-");
  Place(*f.rateLabel, 0, -20, 400, 36);
  f.convertedBalanceLabel = Label(e, "ConvertedBalanceLabel", &canvas, "-");
  Place(*f.convertedBalanceLabel, 0, -80, 400, 36);
}

void BuildWebFormScreen(Engine& e, const ServicesContentSettings& s) {
  GameObject& canvas = e.CreateObject("Canvas");
  Place(canvas, 0, 0, 1280, 720);
  InputField& address = Input(e, "AddressField", &canvas);
  Place(address, 0, 120, 600, 48);
  Survey& survey = e.CreateObject("Survey", &canvas).AddComponent<Survey>();
  survey.answerField = address;
  survey.formUrl = s.services.formUrl;
  survey.profileKey = "DefaultName";
  survey.allowKey = kSurveyAllowKey;
  survey.infoLabel = Label(e, "InfoLabel", &canvas, "Arena");
  Place(*survey.infoLabel, 0, 220, 600, 40);
  survey.sentNotice = Notice(e, "SentNotice", &canvas, "Sent. Thank you!");
  Place(*survey.sentNotice, 0, -40, 400, 36);
  survey.toastText = "Sent";
  Ref<Survey> sv(survey);
  Button& submit = AddButton(e, "SubmitButton", &canvas, "Send", [sv] {
    if (sv) sv->Send();
  });
  Place(submit, 0, 30, 200, 44);

  WalletAddressField& gate =
      e.CreateObject("WalletAddressField", &canvas).AddComponent<WalletAddressField>();
  gate.submitButton = submit;
  gate.addressField = address;
  gate.lengthHint = e.CreateObject("LengthHint", &canvas);
  Place(*gate.lengthHint, 0, 75, 600, 32);
  Label(e, "LengthHintText", gate.lengthHint.get(), "The address has 42 characters.");

  GameObject& links = e.CreateObject("Links", &canvas);
  Place(links, 0, -200, 900, 60);
  Ref<LinkOpener> opener(links.AddComponent<LinkOpener>());
  std::string url = s.linkUrl;
  Place(AddButton(e, "OpenLinkButton", &links, "More",
                  [opener, url] {
                    if (opener) opener->OpenLink(url);
                  }),
        -260, 0, 160, 44);
  LinkButtonGate& gated = links.AddComponent<LinkButtonGate>();
  gated.gateToggle = e.CreateObject("AgreeToggle", &links).AddComponent<Toggle>();
  Place(*gated.gateToggle, 0, 0, 220, 40);
  Ref<LinkButtonGate> g(gated);
  gated.Button = AddButton(e, "GatedLinkButton", &links, "Terms", [g, url] {
    if (g) g->OpenLink(url);
  });
  Place(*gated.Button, 260, 0, 160, 44);
}

}  // namespace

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
  if (version == doc.end() || !version->is_number_integer() || version->get<std::int64_t>() < 0 ||
      version->get<std::int64_t>() > INT32_MAX)
    throw services::SettingsError(source + ": \"buildVersion\" must be a non-negative integer");
  s.buildVersion = version->get<int>();
  auto rooms = doc.find("roomBoardLength");
  if (rooms == doc.end() || !rooms->is_number_integer() || rooms->get<std::int64_t>() < 1 ||
      rooms->get<std::int64_t>() > 1000)
    throw services::SettingsError(source +
                                  ": \"roomBoardLength\" must be an integer from 1 to 1000");
  s.roomBoardLength = rooms->get<int>();
  return s;
}

ServicesContentSettings ServicesContentSettings::LoadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw services::SettingsError(path.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path.string());
}

ServicesContentSettings ServicesContentSettings::Load() {
  return LoadFile(ContentDataDir() / "Services.json");
}

void RegisterServicesContent(Engine& engine) {
  RegisterServicesContent(engine, ServicesContentSettings::Load());
}

void RegisterServicesContent(Engine& engine, const ServicesContentSettings& settings) {
  // One snapshot per player, outliving the screens that hold CloudSave.
  auto snapshot = std::make_shared<CloudSnapshot>();
  engine.RegisterTemplate(kRoomBoardRowTemplate,
                          [](Engine& e) -> GameObject& { return RoomBoardRow(e); });
  engine.RegisterScene(kRoomBoardScene, [settings](Engine& e) { BuildRoomBoard(e, settings); });
  engine.RegisterScene(kCloudSaveScene, [settings, snapshot](Engine& e) {
    BuildCloudSaveScreen(e, settings, snapshot);
  });
  engine.RegisterScene(kRemoteConfigScene,
                       [settings](Engine& e) { BuildRemoteConfigScreen(e, settings); });
  engine.RegisterScene(kWebFormScene, [settings](Engine& e) { BuildWebFormScreen(e, settings); });
}

}  // namespace arena
