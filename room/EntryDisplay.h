#pragma once
// One row of the room board: shows a room entry (rank, room name, status, upload time) and joins
// the row's room when its button is tapped.

#include <string>

#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/TextLabel.h"
#include "services/LeaderboardClient.h"

namespace arena {

class LeaderboardShowcase;

// The rank with its English ordinal suffix: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 111th.
std::string WithOrdinalSuffix(int rank);

class EntryDisplay : public Component {
 public:
  ~EntryDisplay() override;

  // Fills the row from a room entry; the row keeps its roomNumber whatever it shows.
  void SetEntry(const services::LeaderboardEntry& entry);
  // Bound to the row's button: stores the room under "Server" and "Room" and opens the match.
  void JoinRoom();

  Ref<TextLabel> _rankText;
  Ref<TextLabel> _usernameText;
  Ref<TextLabel> _scoreText;
  Ref<TextLabel> _timeText;
  int roomNumber = 0;

  // The row's background, tinted for the entry of this device's own user id.
  Ref<Image> background;
  // The board that built the row; its leaderboard client tells this device's user id.
  Ref<LeaderboardShowcase> showcase;
};

}  // namespace arena
