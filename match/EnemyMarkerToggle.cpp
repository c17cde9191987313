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
  for (GameObject* o : engine().FindAllWithTag(kPlayerTag)) {
    auto* member = o->GetComponent<TeamMember>();
    if (member == nullptr) continue;
    const bool local = IsLocallyOwned(*o);
    if (local) localTeamCode = IsBlueSide(member->teamCode) ? kBlueCode : kRedCode;
    avatars.push_back({member, local});
  }
  for (const Seen& a : avatars) {
    if (a.local || !a.member->enemyMarker) continue;
    a.member->enemyMarker->SetActive(a.member->teamCode != localTeamCode);
  }
}

}  // namespace arena
