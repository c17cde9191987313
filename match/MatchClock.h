#pragma once
// The match clock: counts 300 s down, keeps both scores (the other team's death tokens in the
// room), decides victory or defeat for the local player against the lobby's score limit, and
// marks the room free on the room board when a side has won. Time running out reads "TIMES OUT".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "match/Teams.h"

namespace arena {

class Animator;
class GameObject;
class LeaderboardShowcase;
class TextLabel;

class MatchClock : public Component {
 public:
  static constexpr const char* kVictoryMarker = "VY";
  static constexpr const char* kDefeatMarker = "jkasdfjy";
  static constexpr const char* kTimesOut = "TIMES OUT";
  // Death tokens: a Blue death scores for Red, a Red death for Blue.
  static constexpr const char* kRedPointTag = "Respawn";
  static constexpr const char* kBluePointTag = "EditorOnly";

  Ref<TextLabel> redScoreLabel;
  Ref<TextLabel> blueScoreLabel;
  float timeLeft = 300;
  Ref<TextLabel> clockLabel;
  Ref<TextLabel> redScoreCopyLabel;
  Ref<TextLabel> blueScoreCopyLabel;
  bool running = false;
  Ref<GameObject> resultPanel;
  Ref<TextLabel> resultText;
  Color victoryColor{1, 0.85f, 0, 1};
  Color defeatColor{0.6f, 0.6f, 0.6f, 1};
  std::int32_t lastBlueScore = 0;
  std::int32_t lastRedScore = 0;
  Ref<Animator> blueScoreAnimator;
  Ref<Animator> redScoreAnimator;
  Ref<TextLabel> lowTimeLabel;
  Ref<GameObject> lowTimeWarning;
  Ref<GameObject> victoryPanel;
  Ref<GameObject> defeatPanel;
  Ref<LeaderboardShowcase> roomBoard;
  std::vector<Ref<GameObject>> resultRemovals;
  std::int32_t scoreLimit = 6;

  // "{0:00}:{1:00}" of (t + 1) as minutes and seconds: 300 shows 05:01, 0 shows 00:01.
  static std::string ClockText(float t);
  void ShowTime(float t);

  bool roomMarkedFree() const { return markedFree_; }

  void OnCreate() override;
  void OnFrame() override;

 private:
  void Victory() { ShowOutcome(kVictoryMarker, victoryColor, victoryPanel); }
  void Defeat() { ShowOutcome(kDefeatMarker, defeatColor, defeatPanel); }
  void ShowOutcome(const char* marker, const Color& color, const Ref<GameObject>& panel);
  bool markedFree_ = false;
  MemberIndex members_;
  // The clock text last formatted, and the minutes and seconds it shows.
  std::string clockText_;
  int shownMinutes_ = 0;
  int shownSeconds_ = 0;
  // The score texts last formatted, and the scores they show.
  bool scoreTextsBuilt_ = false;
  std::int32_t shownRedScore_ = 0;
  std::int32_t shownBlueScore_ = 0;
  std::string redScoreText_;
  std::string blueScoreText_;
  // The score tokens as last counted, and the engine's scene stamp then.
  bool tokensCounted_ = false;
  std::uint64_t tokensCountedAt_ = 0;
  std::int32_t redTokens_ = 0;
  std::int32_t blueTokens_ = 0;
};

}  // namespace arena
