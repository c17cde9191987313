/*
 * Builds one row per room at creation, then asks the leaderboard client for a page of entries and
 * fills the rows by position. Load reads page, count and period afresh from the controls, so they
 * hold the query's state between loads. Answers arrive through callbacks that hold a Ref to the
 * board and test it before use. A successful upload or deletion leads back into Load, while a
 * failure is logged and leaves the rows as they were.
 */
#include "room/LeaderboardShowcase.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/TextInt.h"

namespace arena {

namespace {

constexpr Color kEditedYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr float kDotSeconds = 0.25f;
constexpr float kSlideSeconds = 0.25f;
constexpr float kPanelTimeout = 5;

// Turns a dropdown position into the query's TimePeriod: position 3 gives 30. Position 0, which
// Load also uses when there is no dropdown, gives 0, as does anything above 4.
int TimePeriodOf(int index) {
  switch (index) {
    case 1:
      return 1;
    case 2:
      return 7;
    case 3:
      return 30;
    case 4:
      return 365;
    default:
      return 0;
  }
}

}  // namespace

LeaderboardShowcase::~LeaderboardShowcase() = default;

// The client is made before the rows, because each row is handed a pointer to this board, whose
// client() is null until then. The controls and the first query follow 0.2 s later.
void LeaderboardShowcase::OnCreate() {
  engine().SetTargetFrameRate(90);
  client_.emplace(engine(), *this, leaderboardBaseUrl);
  client_->Initialize();
  BuildRoomRows();
  Invoke(&LeaderboardShowcase::InitializeAndLoad, 0.2f);
}

// The input fields are separate components that can outlive the board, so its listeners are taken
// off with the handles kept by SetUpControls.
void LeaderboardShowcase::OnDestroy() {
  if (_pageInput) _pageInput->onValueChanged.RemoveListener(pageListener_);
  if (_entriesToTakeInput) _entriesToTakeInput->onValueChanged.RemoveListener(takeListener_);
}

// Rooms count from 1 and the list from 0, so the row of room k is at index k - 1. A Length of 0
// builds nothing.
void LeaderboardShowcase::BuildRoomRows() {
  Engine& e = engine();
  for (int k = 1; k <= Length; ++k) {
    GameObject* row = e.Instantiate(entryTemplate, [&](GameObject& obj) {
      obj.SetParent(_entryDisplayParent.get(), false);
      if (EntryDisplay* display = obj.GetComponent<EntryDisplay>()) {
        display->roomNumber = k;
        display->showcase = this;
        if (display->_usernameText) display->_usernameText->text = "Room " + std::to_string(k);
      }
    });
    // Leaving here skips the copy into roomRows, the list that OnLeaderboardLoaded fills.
    if (row == nullptr) return;  // no such template: logged by the engine
    // Overwritten on each pass, so it ends up holding the last row built.
    entryDisplay = row;
    roomRowList.emplace_back(row);
  }
  roomRows = roomRowList;
}

void LeaderboardShowcase::InitializeAndLoad() {
  SetUpControls();
  Load();
}

// Meant to run once per board: a second call would overwrite the listener handles, and OnDestroy
// could then no longer remove the first pair.
void LeaderboardShowcase::SetUpControls() {
  if (_leaderboardLoadingPanel) {
    loadingText_ = _leaderboardLoadingPanel->gameObject().GetComponentInChildren<TextLabel>();
  }
  loadingDots_ = 0;
  LoadingDots();
  // Yellow marks a field edited since the last Load, which paints it white again. The listener
  // holds the field, not the board.
  auto tint = [](Ref<InputField> field) {
    return [field](const std::string&) {
      if (InputField* f = field.get()) f->backgroundColor = kEditedYellow;
    };
  };
  if (_pageInput) pageListener_ = _pageInput->onValueChanged.AddListener(tint(_pageInput));
  if (_entriesToTakeInput) {
    takeListener_ = _entriesToTakeInput->onValueChanged.AddListener(tint(_entriesToTakeInput));
  }
  if (_pageInput) _pageInput->placeholder = std::to_string(_defaultPageNumber);
  if (_entriesToTakeInput) _entriesToTakeInput->placeholder = std::to_string(_defaultEntriesToTake);
}

// Starting from 0, the count runs 1, 2, 3 and then 3 % 3 + 1 = 1 again. The timer is renewed even
// without a label.
void LeaderboardShowcase::LoadingDots() {
  // One, two, three dots, a quarter second each, for the life of the board.
  loadingDots_ = loadingDots_ % 3 + 1;
  if (TextLabel* label = loadingText_.get())
    label->text = "Loading" + std::string(loadingDots_, '.');
  Invoke(&LeaderboardShowcase::LoadingDots, kDotSeconds);
}

// The typed page is returned without a lower bound; Load raises anything below 1 to 1, and
// ChangePageBy checks its own sum.
int LeaderboardShowcase::ReadPage() const {
  std::optional<int> page = _pageInput ? ParseTextInt(_pageInput->text()) : std::nullopt;
  return page.value_or(_defaultPageNumber);
}

void LeaderboardShowcase::Load() {
  int period = TimePeriodOf(_timePeriodDropdown ? _timePeriodDropdown->value() : 0);

  // The corrected values are written back to the fields, so the player sees the page and count
  // that are really queried.
  int page = std::max(ReadPage(), 1);
  if (_pageInput) _pageInput->SetText(std::to_string(page));

  std::optional<int> typed =
      _entriesToTakeInput ? ParseTextInt(_entriesToTakeInput->text()) : std::nullopt;
  // The default passes through the same limits as typed text: 250 becomes 100, 0 becomes 1, and
  // text that is no integer gives _defaultEntriesToTake.
  int take = std::max(std::min(typed.value_or(_defaultEntriesToTake), 100), 1);
  if (_entriesToTakeInput) _entriesToTakeInput->SetText(std::to_string(take));

  // Done after both SetText calls, so that a change event from them cannot leave a field yellow.
  if (_pageInput) _pageInput->backgroundColor = Color::White();
  if (_entriesToTakeInput) _entriesToTakeInput->backgroundColor = Color::White();

  // Page 3 with 50 entries a page skips 50 * 2 = 100 and takes the next 50.
  services::LeaderboardSearchQuery query;
  // Far pages would overflow 32 bits; past the end is past the end.
  query.Skip = static_cast<int>(
      std::min<std::int64_t>(static_cast<std::int64_t>(take) * (page - 1), INT_MAX));
  query.Take = take;
  query.TimePeriod = period;
  if (client_) {
    Ref<LeaderboardShowcase> self(this);
    client_->GetEntries(
        roomBoardLeaderboard, query,
        [self](const std::vector<services::LeaderboardEntry>& entries) {
          if (self) self->OnLeaderboardLoaded(entries);
        },
        [self](const std::string& error) {
          if (self) self->ErrorCallback(error);
        });
  }
  ShowLoadingPanel();
  // ErrorCallback does not touch the panel, so after a failed query this timer is what takes it
  // down.
  Invoke(&LeaderboardShowcase::HideLoadingPanel, kPanelTimeout);
}

void LeaderboardShowcase::OnLeaderboardLoaded(
    const std::vector<services::LeaderboardEntry>& entries) {
  // With 10 rows and 7 entries, rows 0 to 6 are filled and 7 to 9 keep what they showed; entries
  // beyond the last row are dropped.
  for (std::size_t i = 0; i < roomRows.size(); ++i) {
    if (i >= entries.size()) continue;
    GameObject* row = roomRows[i].get();
    if (row == nullptr) continue;
    row->SetActive(true);
    if (EntryDisplay* display = row->GetComponent<EntryDisplay>()) display->SetEntry(entries[i]);
  }
  HideLoadingPanel();
}

// Sends the name with a score of 0, as the name alone carries the room's state. On success
// Callback reloads the board, so the new state shows.
void LeaderboardShowcase::Upload(const std::string& name) {
  if (!client_) {
    engine().log().Error("room board: the board is not created yet; \"" + name + "\" not sent");
    return;
  }
  Ref<LeaderboardShowcase> self(this);
  client_->UploadNewEntry(
      roomBoardLeaderboard, name, 0, " ",
      [self](bool success) {
        if (self) self->Callback(success);
      },
      [self](const std::string& error) {
        if (self) self->ErrorCallback(error);
      });
}

// A row reads the '>' as a running match and strips it from the shown name; MarkRoomFree sends the
// same name without it.
void LeaderboardShowcase::MarkRoomRunning() {
  Upload("Room " + std::to_string(engine().prefs().GetInt("Room")) + ">");
}

void LeaderboardShowcase::MarkRoomFree() {
  Upload("Room " + std::to_string(engine().prefs().GetInt("Room")));
}

void LeaderboardShowcase::Callback(bool success) {
  if (success) Load();
}

void LeaderboardShowcase::ErrorCallback(const std::string& error) {
  engine().log().Error(error);
}

void LeaderboardShowcase::ShowLoadingPanel() {
  if (CanvasGroup* panel = _leaderboardLoadingPanel.get()) {
    panel->alpha = 1;
    panel->interactable = true;
    panel->blocksRaycasts = true;
  }
}

// All three settings change together: a panel that is merely transparent could still catch the
// taps meant for the rows below it.
void LeaderboardShowcase::HideLoadingPanel() {
  if (CanvasGroup* panel = _leaderboardLoadingPanel.get()) {
    panel->alpha = 0;
    panel->interactable = false;
    panel->blocksRaycasts = false;
  }
}

// Only changes the field; the new page is fetched by the next Load. The sum is made in 64 bits so
// it cannot wrap, and a result outside 1 to INT_MAX is ignored: -1 on page 1 gives 0 and the field
// stays.
void LeaderboardShowcase::ChangePageBy(int amount) {
  std::int64_t next = static_cast<std::int64_t>(ReadPage()) + amount;
  if (next >= 1 && next <= INT_MAX && _pageInput) _pageInput->SetText(std::to_string(next));
}

void LeaderboardShowcase::GetPersonalEntry() {
  if (!client_) return;
  Ref<LeaderboardShowcase> self(this);
  client_->GetPersonalEntry(
      roomBoardLeaderboard,
      [self](const services::LeaderboardEntry& entry) {
        if (!self) return;
        if (self->_personalEntryText) {
          // Rank 3 with score 12 reads "3rd. ", the name, then " : 12".
          self->_personalEntryText->text = WithOrdinalSuffix(entry.Rank) + ". " + entry.Username +
                                           " : " + std::to_string(entry.Score);
        }
        self->MovePersonalEntryMenu(0);
      },
      [self](const std::string& error) {
        if (self) self->ErrorCallback(error);
      });
}

// Starts from where the panel is now, so a call in the middle of a slide turns it without a jump.
// Only x moves; y and z are kept.
void LeaderboardShowcase::MovePersonalEntryMenu(float xPos) {
  slide_.reset();
  RectTransform* panel = _personalEntryPanel.get();
  if (panel == nullptr) return;
  Vector3 start = panel->anchoredPosition;
  slide_ = Slide{start, Vector3{xPos, start.y, start.z}, 0};
}

void LeaderboardShowcase::OnFrame() {
  if (!slide_) return;
  RectTransform* panel = _personalEntryPanel.get();
  if (panel == nullptr) {
    slide_.reset();
    return;
  }
  slide_->elapsed += engine().deltaTime();
  // The end position is set outright, so rounding in the steps before cannot leave the panel
  // slightly off.
  if (slide_->elapsed >= kSlideSeconds) {
    panel->anchoredPosition = slide_->target;
    slide_.reset();
    return;
  }
  // The 4 is 1 / kSlideSeconds and must change with it. After 0.1 s the factor is 0.4, so a slide
  // from -400 to 0 stands at -240.
  float f = std::min(1.0f, 4 * slide_->elapsed);
  panel->anchoredPosition = slide_->start + (slide_->target - slide_->start) * f;
}

void LeaderboardShowcase::DeleteEntry() {
  if (!client_) return;
  Ref<LeaderboardShowcase> self(this);
  client_->DeleteEntry(
      roomBoardLeaderboard,
      [self](bool success) {
        if (self && success) self->Load();
      },
      [self](const std::string& error) {
        if (self) self->ErrorCallback(error);
      });
}

void LeaderboardShowcase::ResetPlayer() {
  if (client_) client_->ResetPlayer();
}

// Counts on this device only; Upload does not send this score.
void LeaderboardShowcase::AddPlayerScore() {
  ++_playerScore;
  if (_playerScoreText) _playerScoreText->text = "Your score: " + std::to_string(_playerScore);
}

}  // namespace arena
