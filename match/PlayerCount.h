#pragma once
// The lobby of the match scene (on the object "PlayerCount"): counts both teams, runs the room's
// shared countdown (the bindable `Countdown`), chooses the score limit, starts the match at the
// first negative countdown and then marks the room running, or sends the player to "Train" when
// a team is empty. Late or surplus players go to "Full".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "match/Teams.h"

namespace arena {

class GameObject;
class LeaderboardShowcase;
class MatchClock;
class ObjectiveProgress;
class ParticleEffect;
class TeamMember;
class TextLabel;

class PlayerCount : public Component {
 public:
  std::int32_t countdown = 60;
  Ref<TextLabel> countdownLabel;
  Ref<TextLabel> countdownLabelMirror;
  Ref<TextLabel> blueCountLabel;
  Ref<TextLabel> redCountLabel;
  Ref<TextLabel> bluePlayersLabel;
  Ref<TextLabel> redPlayersLabel;
  Ref<TextLabel> selectedTeamLabel;
  Ref<TextLabel> scoreLimitLabel;
  std::vector<Ref<TeamMember>> blueMembers;
  std::vector<Ref<TeamMember>> redMembers;
  Ref<GameObject> teamChosenObject;
  Ref<GameObject> redFullMarker;
  Ref<GameObject> blueFullMarker;
  Ref<GameObject> missionObject;
  Ref<GameObject> uicount;
  Ref<GameObject> hiddenOnStart;
  Ref<GameObject> teamSelectView;
  Ref<GameObject> flashObjectA;
  Ref<GameObject> flashObjectB;
  Ref<GameObject> shownOnStartA;
  Ref<GameObject> shownOnStartB;
  Ref<GameObject> shownAfterStart;
  Ref<GameObject> shownOnStartC;
  Ref<GameObject> shownOnStartD;
  Ref<GameObject> shownOnStartE;
  Ref<GameObject> shortMatchMarker;
  Ref<ParticleEffect> blueParticles;
  Ref<ParticleEffect> redParticles;
  Ref<ObjectiveProgress> objective;
  bool teamChoiceOpen = true;
  bool matchStarted = false;
  bool roomMarkedRunning = false;
  Ref<MatchClock> matchClock;
  Ref<LeaderboardShowcase> roomBoard;
  bool armed = false;

  std::int32_t Countdown() const { return countdown; }
  void Countdown(std::int32_t value) { countdown = value; }
  const PropertyTable* properties() const override;

  // The score limit label: every "f" of the template becomes limit + 1, in red markup below 3.
  static std::string ScoreLimitText(const std::string& labelTemplate, std::int32_t scoreLimit);

  void CountdownTick();
  void CheckRoomCapacity();
  void Arm();
  void ShowAfterStart();
  void DestroyTeamSelectView();
  void DestroyFlashA();
  void DestroyFlashB();

  void OnCreate() override;
  void OnFrame() override;

 private:
  void StartMatch();
  void DecideRoom();
  std::string scoreLimitTemplate_;
  bool roomDecided_ = false;
  MemberIndex members_;
  // The label texts last built and what they were built from.
  bool labelsBuilt_ = false;
  std::int32_t shownScoreLimit_ = 0;
  std::int32_t shownCountdown_ = 0;
  std::size_t shownRed_ = 0;
  std::size_t shownBlue_ = 0;
  std::string scoreLimitText_;
  std::string countdownText_;
  std::string redCountText_, redPlayersText_, blueCountText_, bluePlayersText_;
};

}  // namespace arena
