/*
 * Runs two passes over one list of avatars each frame: the first takes the local side from the
 * locally owned avatars, the second sets the markers of the rest.
 */
#include "match/EnemyMarkerToggle.h"

#include "engine/Engine.h"
#include "engine/SameString.h"
#include "match/TeamMember.h"
#include "match/Teams.h"

namespace arena {

void EnemyMarkerToggle::OnFrame() {
  members_.Refresh(engine());
  const std::vector<TeamMember*>& avatars = members_.All();
  local_.assign(avatars.size(), 0);
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    TeamMember* member = avatars[i];
    local_[i] = IsLocallyOwned(member->gameObject());
    if (local_[i] == 0) continue;
    // The same code frame after frame: written only when the side changed.
    const char* code = IsBlueSide(member->teamCode) ? kBlueCode : kRedCode;
    if (!SameString(localTeamCode, code)) localTeamCode = code;
  }
  // Kept apart from the first pass because a local avatar late in the list would leave the earlier
  // ones compared with last frame's side.
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    TeamMember* member = avatars[i];
    if (local_[i] != 0) continue;
    GameObject* marker = member->enemyMarker.get();
    if (marker == nullptr) continue;
    const bool enemy = !SameString(member->teamCode, localTeamCode);
    if (marker->activeSelf() != enemy) marker->SetActive(enemy);
  }
}

}  // namespace arena
