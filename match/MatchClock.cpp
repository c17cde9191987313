/*
 * Runs the match display from one frame update: low-time warning, scores, outcome and countdown,
 * in that order. Scores are the numbers of tagged tokens in the scene, counted again only when the
 * scene stamp moves, and the outcome is judged from the local avatar's side. Label texts are
 * cached but written in each frame, so a label changed elsewhere is put right at the next one.
 */
#include "match/MatchClock.h"

#include <cmath>
#include <cstdio>

#include "engine/Animator.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "room/LeaderboardShowcase.h"

namespace arena {
namespace {

void SetText(const Ref<TextLabel>& label, const std::string& text) {
  if (label) label->text = text;
}

void Show(const Ref<GameObject>& o) {
  if (o) o->SetActive(true);
}

}  // namespace

std::string MatchClock::ClockText(float t) {
  // The shown time runs one second ahead: 65.4 becomes 66.4 and reads "01:06", and 59 reads
  // "01:00".
  const float a = t + 1;
  const int minutes = static_cast<int>(std::floor(a / 60));
  const int seconds = static_cast<int>(std::floor(std::fmod(a, 60.0f)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", minutes, seconds);
  return buffer;
}

void MatchClock::ShowTime(float t) {
  // The text changes once a second while the time changes every frame: format it only then.
  const float a = t + 1;
  const int minutes = static_cast<int>(std::floor(a / 60));
  const int seconds = static_cast<int>(std::floor(std::fmod(a, 60.0f)));
  // The empty text forces the first formatting, whatever the remembered minutes and seconds hold.
  if (clockText_.empty() || minutes != shownMinutes_ || seconds != shownSeconds_) {
    shownMinutes_ = minutes;
    shownSeconds_ = seconds;
    clockText_ = ClockText(t);
  }
  SetText(clockLabel, clockText_);
}

void MatchClock::OnCreate() {
  running = true;
  ShowTime(timeLeft);
}

void MatchClock::ShowOutcome(const char* marker, const Color& color, const Ref<GameObject>& panel) {
  if (resultText) {
    resultText->text = marker;
    resultText->color = color;
  }
  for (const Ref<GameObject>& o : resultRemovals) {
    if (o) engine().Destroy(*o);
  }
  Show(panel);
}

void MatchClock::OnFrame() {
  if (timeLeft < 26) {
    Show(lowTimeWarning);
    if (lowTimeLabel) lowTimeLabel->color = Color(1, 0, 0, 1);
  }
  // The score tokens are counted again only when objects or tags changed.
  if (!tokensCounted_ || engine().sceneStamp() != tokensCountedAt_) {
    tokensCounted_ = true;
    tokensCountedAt_ = engine().sceneStamp();
    redTokens_ = static_cast<std::int32_t>(engine().CountWithTag(kRedPointTag));
    blueTokens_ = static_cast<std::int32_t>(engine().CountWithTag(kBluePointTag));
  }
  const std::int32_t redScore = redTokens_;
  const std::int32_t blueScore = blueTokens_;
  members_.Refresh(engine());
  const bool anyAvatar = members_.anyPlayer();

  const bool scoreChanged = blueScore != lastBlueScore || redScore != lastRedScore;
  if (blueScore != lastBlueScore && blueScoreAnimator) blueScoreAnimator->Play("Pentol");
  if (redScore != lastRedScore && redScoreAnimator) redScoreAnimator->Play("Pentol");
  // A play may fire its clip's events, which could touch the avatars; look again after one.
  if (scoreChanged) members_.Refresh(engine());
  lastBlueScore = blueScore;
  lastRedScore = redScore;

  // Formatted when a score changes, written every frame.
  if (!scoreTextsBuilt_ || redScore != shownRedScore_) {
    shownRedScore_ = redScore;
    redScoreText_ = std::to_string(redScore);
  }
  if (!scoreTextsBuilt_ || blueScore != shownBlueScore_) {
    shownBlueScore_ = blueScore;
    blueScoreText_ = std::to_string(blueScore);
  }
  // Set only after both texts, so the first pass builds each of them even if a score equals its
  // initial remembered value.
  scoreTextsBuilt_ = true;
  SetText(redScoreLabel, redScoreText_);
  SetText(blueScoreLabel, blueScoreText_);
  SetText(redScoreCopyLabel, redScoreText_);
  SetText(blueScoreCopyLabel, blueScoreText_);

  // Without a local avatar there is no side to judge from, so no win or defeat is shown.
  if (TeamMember* local = members_.Local()) {
    const bool blue = IsBlueSide(local->teamCode);
    bool won = false;
    // The limit itself doesn't win: with a limit of 10, the eleventh token decides. The same red
    // lead is a defeat for a blue player and a victory for a red one.
    if (redScore > scoreLimit) {
      Show(resultPanel);
      blue ? Defeat() : Victory();
      won = true;
    }
    if (blueScore > scoreLimit) {
      Show(resultPanel);
      blue ? Victory() : Defeat();
      won = true;
    }
    // The score stays over the limit in later frames, so the flag keeps the room from being marked
    // free again and again.
    if (won && !markedFree_ && anyAvatar) {
      markedFree_ = true;
      if (roomBoard) roomBoard->MarkRoomFree();
    }
  }

  if (running) {
    if (timeLeft > 0) {
      // The frame that uses up the time only subtracts. The next one finds nothing left, shows the
      // time-out result, sets the time to exactly zero and stops the countdown.
      timeLeft -= engine().deltaTime();
    } else {
      Show(resultPanel);
      if (resultText) {
        resultText->text = kTimesOut;
        resultText->color = Color::White();
      }
      timeLeft = 0;
      running = false;
    }
    ShowTime(timeLeft);
  }
}

}  // namespace arena
