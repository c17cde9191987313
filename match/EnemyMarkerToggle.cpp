/*
 * Works in two passes: the first takes the side code from the locally owned avatar, the second
 * compares the others with it, so the order of the list doesn't matter. Without a local avatar the
 * previous code stays in use.
 */
#include "match/EnemyMarkerToggle.h"

#include "engine/Engine.h"
#include "match/TeamMember.h"
#include "match/Teams.h"

namespace arena {

void EnemyMarkerToggle::OnFrame() {
  members_.Refresh(engine());
  const std::vector<TeamMember*>& avatars = members_.All();
  local_.assign(avatars.size(), false);
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    TeamMember* member = avatars[i];
    local_[i] = IsLocallyOwned(member->gameObject());
    if (local_[i]) localTeamCode = IsBlueSide(member->teamCode) ? kBlueCode : kRedCode;
  }
  for (std::size_t i = 0; i < avatars.size(); ++i) {
    TeamMember* member = avatars[i];
    if (local_[i] || !member->enemyMarker) continue;
    member->enemyMarker->SetActive(member->teamCode != localTeamCode);
  }
}

}  // namespace arena
