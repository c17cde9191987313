#pragma once
// The room board. Rooms 1..Length have one entry each on a hosted leaderboard, whose name tells
// the room's state ("Room N" free, "Room N>" a match running); the board lists them in rows,
// and the match scene marks its room running and free through MarkRoomRunning and MarkRoomFree.

#include <optional>
#include <string>
#include <vector>

#include "engine/CanvasGroup.h"
#include "engine/Component.h"
#include "engine/Dropdown.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/TextLabel.h"
#include "room/EntryDisplay.h"
#include "services/LeaderboardClient.h"

namespace arena {

class LeaderboardShowcase : public Component {
 public:
  ~LeaderboardShowcase() override;

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  // Uploads "Room " + N + ">" with score 0 for the room N in "Room". Called by the lobby when
  // the match starts.
  void MarkRoomRunning();
  // Uploads "Room " + N with score 0. Called by the match clock when the match ends.
  void MarkRoomFree();
  // Queries the leaderboard and fills the rows.
  void Load();

  // Bound to controls by scene data.
  void ChangePageBy(int amount);
  void MovePersonalEntryMenu(float xPos);
  void GetPersonalEntry();
  void DeleteEntry();
  void ResetPlayer();
  void AddPlayerScore();

  // Scheduled and called back.
  void InitializeAndLoad();
  void OnLeaderboardLoaded(const std::vector<services::LeaderboardEntry>& entries);
  void Callback(bool success);
  void ErrorCallback(const std::string& error);
  void HideLoadingPanel();
  void ShowLoadingPanel();

  // The client, once the board is created; null before.
  const services::LeaderboardClient* client() const { return client_ ? &*client_ : nullptr; }
  bool isSliding() const { return slide_.has_value(); }

  Ref<TextLabel> _playerScoreText;
  Ref<InputField> _playerUsernameInput;
  Ref<GameObject> _entryDisplayParent;
  // Name of the object template of one row (a root object with an EntryDisplay); rows are built
  // from it, never copied from a live object.
  std::string entryTemplate;
  Ref<CanvasGroup> _leaderboardLoadingPanel;
  Ref<GameObject> entryDisplay;
  int Length = 0;
  std::vector<Ref<GameObject>> roomRows;
  std::vector<Ref<GameObject>> roomRowList;
  Ref<Dropdown> _timePeriodDropdown;
  Ref<InputField> _pageInput;
  Ref<InputField> _entriesToTakeInput;
  int _defaultPageNumber = 1;
  int _defaultEntriesToTake = 100;
  Ref<RectTransform> _personalEntryPanel;
  Ref<TextLabel> _personalEntryText;
  int _playerScore = 0;

  // Settings given by scene data: the leaderboard service and the room board's public key.
  std::string leaderboardBaseUrl;
  std::string roomBoardLeaderboard;

 private:
  struct Slide {
    Vector3 start;
    Vector3 target;
    float elapsed = 0;
  };

  void BuildRoomRows();
  void SetUpControls();
  void LoadingDots();
  void Upload(const std::string& name);
  // The page in _pageInput, or the default when it does not hold an integer.
  int ReadPage() const;

  std::optional<services::LeaderboardClient> client_;
  std::optional<Slide> slide_;
  Ref<TextLabel> loadingText_;
  int loadingDots_ = 0;
  ListenerHandle pageListener_, takeListener_;
};

}  // namespace arena
