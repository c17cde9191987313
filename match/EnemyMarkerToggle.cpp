#include "match/EnemyMarkerToggle.h"

#include "engine/Engine.h"
#include "match/TeamMember.h"
#include "match/Teams.h"

namespace arena {

void EnemyMarkerToggle::OnFrame() {
  struct Seen {
    TeamMember* member;
    bool local;
  };
  std::vector<Seen> avatars;
  for (TeamMember* member : members_.All(engine())) {
    const bool local = IsLocallyOwned(member->gameObject());
    if (local) localTeamCode = IsBlueSide(member->teamCode) ? kBlueCode : kRedCode;
    avatars.push_back({member, local});
  }
  for (const Seen& a : avatars) {
    if (a.local || !a.member->enemyMarker) continue;
    a.member->enemyMarker->SetActive(a.member->teamCode != localTeamCode);
  }
}

}  // namespace arena
