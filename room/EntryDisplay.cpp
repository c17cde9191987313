/*
 * Fills one row of a room list from a leaderboard entry and joins the room behind it. A '>' in the
 * username marks the room as being played, unless the preference "sig" is nonzero; either way the
 * character is stripped before the name is shown. Text fields that are not set are skipped.
 */
#include "room/EntryDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "room/LeaderboardShowcase.h"

namespace arena {

namespace {

constexpr Color kYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr auto kFreshFor = std::chrono::minutes(5);

std::tm Utc(std::chrono::system_clock::time_point t) {
  std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return tm;
}

// `strftime` returns 0 when the result does not fit the buffer, which gives an empty string.
std::string Format(const char* pattern, const std::tm& tm) {
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

void EraseAll(std::string& text, char c) {
  std::erase(text, c);
}

}  // namespace

// Numbers ending in 11 to 13 keep "th": 21 gives "21st", but 111 gives "111th". Widening to long
// long lets the lowest int be negated without overflow.
std::string WithOrdinalSuffix(int rank) {
  long long n = rank < 0 ? -static_cast<long long>(rank) : rank;
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(rank) + suffix;
}

EntryDisplay::~EntryDisplay() = default;

void EntryDisplay::SetEntry(const services::LeaderboardEntry& entry) {
  Engine& e = engine();
  std::string username = entry.Username;
  std::string score = std::to_string(entry.Score);
  // A date past the year 9999 from a broken service is shown as that year's end, not overflowed.
  const auto date = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.Date, 253402300799));
  const auto uploaded = std::chrono::system_clock::time_point(std::chrono::seconds(date));

  if (e.prefs().GetInt("sig") != 0) {
    score = "AVAIBLE";
    EraseAll(username, '>');
  } else if (username.find('>') != std::string::npos) {
    EraseAll(username, '>');
    score = "<color=yellow>PLAYING</color>";
  } else {
    score = "AVAIBLE";
  }
  if (_rankText) _rankText->text = WithOrdinalSuffix(entry.Rank);
  if (_usernameText) _usernameText->text = username;
  if (_scoreText) _scoreText->text = score;

  const std::tm up = Utc(uploaded);
  e.log().Debug("room entry " + entry.UserGuid + " uploaded " + Format("%d/%m/%Y %H:%M:%S", up) +
                " (UTC)");
  const auto now = e.UtcNow();
  std::string time;
  // Exactly five minutes still counts as fresh, and so does an upload time ahead of this clock,
  // since the difference is negative.
  if (now - uploaded > kFreshFor) {
    time = "Time has exceeded 5 minutes since entry.\n" + Format("%d/%m/%Y %H:%M:%S", Utc(now)) +
           " (UTC)";
  } else {
    time = Format("%H:%M:%S", up) + " (UTC)\n" + Format("%d/%m/%Y", up);
  }
  if (_timeText) _timeText->text = time;

  // The row stays white when there is no showcase or it has no client to compare with.
  bool own = false;
  if (LeaderboardShowcase* board = showcase.get()) {
    const services::LeaderboardClient* client = board->client();
    own = client != nullptr && entry.UserGuid == client->userGuid();
  }
  if (background) background->color = own ? kYellow : Color::White();
}

void EntryDisplay::JoinRoom() {
  PrefStore& prefs = engine().prefs();
  // Both preferences are written before the scene load is requested, so they already hold the room
  // number when the new scene starts.
  prefs.SetInt("Server", roomNumber);
  prefs.SetInt("Room", roomNumber);
  engine().LoadScene("SampleScene");
}

}  // namespace arena
