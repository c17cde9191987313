#include "match/EnemyMarkerToggle.h"

#include "engine/Engine.h"
#include "match/TeamMember.h"
#include "match/Teams.h"

namespace arena {

void EnemyMarkerToggle::OnFrame() {
  std::vector<GameObject*> avatars = engine().FindAllWithTag(kPlayerTag);
  for (GameObject* o : avatars) {
    auto* member = o->GetComponent<TeamMember>();
    if (member != nullptr && IsLocallyOwned(*o)) {
      localTeamCode = IsBlueSide(member->teamCode) ? kBlueCode : kRedCode;
    }
  }
  for (GameObject* o : avatars) {
    auto* member = o->GetComponent<TeamMember>();
    if (member == nullptr || IsLocallyOwned(*o) || !member->enemyMarker) continue;
    member->enemyMarker->SetActive(member->teamCode != localTeamCode);
  }
}

}  // namespace arena
