/*
 * Takes each peer from the loaded match scene to the start of play. Delayed calls set it going: a
 * capacity check at 0.3 s, then at 1 s the first countdown tick and the flag that lets the room be
 * decided. Each frame gathers the team lists, sets the score limit while teams are still open,
 * starts the match once the countdown is negative and refreshes the labels. The tick and the
 * capacity check run outside the frame and read redMembers and blueMembers as the last frame left
 * them.
 */
#include "match/PlayerCount.h"

#include "engine/Engine.h"
#include "engine/ParticleEffect.h"
#include "engine/PrefStore.h"
#include "engine/SameString.h"
#include "engine/TextLabel.h"
#include "match/MatchClock.h"
#include "match/ObjectiveProgress.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "room/LeaderboardShowcase.h"

namespace arena {
namespace {

// The labels show the same texts frame after frame: a text is written only where it differs.
void SetText(const Ref<TextLabel>& label, const std::string& text) {
  if (TextLabel* l = label.get(); l != nullptr && !SameString(l->text, text)) l->text = text;
}
// Straight from the literal: a temporary string of a text this long would be allocated.
void SetText(const Ref<TextLabel>& label, const char* text) {
  if (TextLabel* l = label.get(); l != nullptr && !SameString(l->text, text)) l->text = text;
}

void SetActive(const Ref<GameObject>& o, bool active) {
  if (GameObject* g = o.get(); g != nullptr && g->activeSelf() != active) g->SetActive(active);
}

// Rewrites only the entries that differ: the lists are the same frame after frame.
void AssignRefs(std::vector<Ref<TeamMember>>& refs, const std::vector<TeamMember*>& members) {
  refs.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (refs[i].get() != members[i]) refs[i] = members[i];
  }
}

}  // namespace

const PropertyTable* PlayerCount::properties() const {
  // Built on the first call and shared by all instances; the string is the name under which the
  // countdown is published.
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<PlayerCount, std::int32_t>("Countdown", &PlayerCount::Countdown, &PlayerCount::Countdown);
    return t;
  }();
  return &table;
}

// With the template "Goal: f", a limit of 6 gives "Goal: 7" and a limit of 1 gives "Goal: 2" in
// red. The match is only a lower-case "f", so any other word in the template that contains one is
// changed too.
std::string PlayerCount::ScoreLimitText(const std::string& labelTemplate, std::int32_t scoreLimit) {
  const bool shortMatch = scoreLimit < 3;
  const std::string n = std::to_string(scoreLimit + 1);
  const std::string replacement = shortMatch ? "<color=red>" + n : n;
  std::string out;
  for (char c : labelTemplate) {
    if (c == 'f') {
      out += replacement;
    } else {
      out += c;
    }
  }
  if (shortMatch) out += "</color>";
  return out;
}

void PlayerCount::OnCreate() {
  engine().SetTargetFrameRate(90);
  roomMarkedRunning = false;
  // Has to be read before the first frame overwrites the label, because the "f" placeholders are
  // gone from its text after that.
  if (scoreLimitLabel) scoreLimitTemplate_ = scoreLimitLabel->text;
  Invoke(&PlayerCount::CheckRoomCapacity, 0.3f);
  Invoke(&PlayerCount::CountdownTick, 1);
  Invoke(&PlayerCount::Arm, 1);
}

void PlayerCount::OnFrame() {
  // Pins the countdown below zero once the match runs, so a value written through the property
  // cannot bring it back, and a peer that joins late and receives it fails the capacity check.
  if (matchStarted) countdown = -1;
  members_.Refresh(engine());
  const TeamLists& lists = members_.Gather();

  if (TeamMember* local = members_.Local(); local != nullptr && !local->teamCode.empty()) {
    SetText(selectedTeamLabel,
            IsBlueSide(local->teamCode) ? "Team Selected : Blue" : "Team Selected : Red");
  }
  // The limit follows the team sizes until StartMatch closes the choice, then keeps its last
  // value: 2 against 1 gives 1, 2 against 2 gives 6.
  if (teamChoiceOpen && matchClock) {
    matchClock->scoreLimit = (lists.red.size() < 2 || lists.blue.size() < 2) ? 1 : 6;
  }
  const std::int32_t scoreLimit = matchClock ? matchClock->scoreLimit : 6;
  if (!labelsBuilt_ || scoreLimit != shownScoreLimit_) {
    shownScoreLimit_ = scoreLimit;
    scoreLimitText_ = ScoreLimitText(scoreLimitTemplate_, scoreLimit);
  }
  SetText(scoreLimitLabel, scoreLimitText_);
  SetActive(shortMatchMarker, scoreLimit < 3);

  AssignRefs(redMembers, lists.red);
  AssignRefs(blueMembers, lists.blue);
  SetActive(redFullMarker, lists.red.size() >= 3);
  SetActive(blueFullMarker, lists.blue.size() >= 3);

  const Input& input = engine().input();
  if (input.GetButtonDown("Red") || input.GetButtonDown("Blue")) {
    SetActive(teamChosenObject, true);
    Invoke(&PlayerCount::DestroyTeamSelectView, 1.5f);
  }
  if (countdown < 0 && !matchStarted) StartMatch();
  // StartMatch may have run just above, so both can happen in one frame. If Arm has not fired yet,
  // the decision waits for a later frame.
  if (matchStarted && armed && !roomDecided_) DecideRoom();

  // The texts are built when what they show changes, and written every frame.
  if (!labelsBuilt_ || countdown != shownCountdown_) {
    shownCountdown_ = countdown;
    // Counting from 60, the hint about players stays up through 40, even while the ticks are
    // already running; the number first appears at 39.
    countdownText_ = countdown <= 39 ? "Match Started In : " + std::to_string(countdown)
                                     : std::string("Atleast 1 Player/Team");
  }
  SetText(countdownLabel, countdownText_);
  SetText(countdownLabelMirror, countdownText_);

  if (!labelsBuilt_ || lists.red.size() != shownRed_) {
    shownRed_ = lists.red.size();
    const std::string red = std::to_string(shownRed_);
    redCountText_ = red + "/3";
    redPlayersText_ = red + "/3 Players";
  }
  if (!labelsBuilt_ || lists.blue.size() != shownBlue_) {
    shownBlue_ = lists.blue.size();
    const std::string blue = std::to_string(shownBlue_);
    blueCountText_ = blue + "/3";
    bluePlayersText_ = blue + "/3 Players";
  }
  // Set only after every cached text has had its turn. An empty team equals the initial shown
  // count of 0, so without this flag its "0/3" would never be built.
  labelsBuilt_ = true;
  SetText(blueCountLabel, blueCountText_);
  SetText(redCountLabel, redCountText_);
  SetText(bluePlayersLabel, bluePlayersText_);
  SetText(redPlayersLabel, redPlayersText_);
}

// Runs once, since it sets matchStarted, which its caller tests. Clearing teamChoiceOpen freezes
// the score limit, and unlocking the objective happens here too.
void PlayerCount::StartMatch() {
  SetActive(flashObjectB, true);
  SetActive(flashObjectA, true);
  SetActive(missionObject, true);
  Invoke(&PlayerCount::ShowAfterStart, 5);
  SetActive(uicount, false);
  if (blueParticles) blueParticles->looping = false;
  if (redParticles) redParticles->looping = false;
  SetActive(hiddenOnStart, false);
  Invoke(&PlayerCount::DestroyFlashB, 5);
  SetActive(shownOnStartA, true);
  SetActive(shownOnStartB, true);
  Invoke(&PlayerCount::DestroyFlashA, 5);
  SetActive(shownOnStartC, true);
  SetActive(shownOnStartD, true);
  SetActive(shownOnStartE, true);
  matchStarted = true;
  if (objective) objective->locked = false;
  teamChoiceOpen = false;
}

// Sets its flag first so that later frames do not repeat the scene load or the room marking. It
// uses the member lists refreshed earlier in the same frame.
void PlayerCount::DecideRoom() {
  roomDecided_ = true;
  if (!blueMembers.empty() && !redMembers.empty()) {
    if (roomBoard) roomBoard->MarkRoomRunning();
    roomMarkedRunning = true;
  } else {
    engine().prefs().SetInt("kntl", 1);
    engine().LoadScene("Train");
  }
}

// Reschedules itself until the match has started. While a team is empty the countdown holds its
// value rather than resetting, except in "SampleScene", where it always runs. From 60 it takes 61
// counted ticks to reach -1, the first value that starts the match.
void PlayerCount::CountdownTick() {
  if (matchStarted) return;
  if ((!blueMembers.empty() && !redMembers.empty()) ||
      engine().activeSceneName() == "SampleScene") {
    countdown -= 1;
  }
  Invoke(&PlayerCount::CountdownTick, 1);
}

// Runs once, 0.7 s before Arm is due, so a player who came too late is sent off before DecideRoom
// can act. Six members in total pass; a seventh makes this peer leave.
void PlayerCount::CheckRoomCapacity() {
  if (countdown < 0 || blueMembers.size() + redMembers.size() >= 7) engine().LoadScene("Full");
}

void PlayerCount::Arm() {
  armed = true;
}

void PlayerCount::ShowAfterStart() {
  SetActive(shownAfterStart, true);
}

void PlayerCount::DestroyTeamSelectView() {
  if (teamSelectView) engine().Destroy(*teamSelectView);
}

void PlayerCount::DestroyFlashA() {
  if (flashObjectA) engine().Destroy(*flashObjectA);
}

void PlayerCount::DestroyFlashB() {
  if (flashObjectB) engine().Destroy(*flashObjectB);
}

}  // namespace arena
