#include "match/Teams.h"

#include "engine/Engine.h"
#include "match/TeamMember.h"
#include "net/client/RealtimeView.h"

namespace arena {

TeamLists GatherMembers(const Engine& engine) {
  TeamLists lists;
  for (GameObject* o : engine.FindAllWithTag(kPlayerTag)) {
    auto* member = o->GetComponent<TeamMember>();
    if (member == nullptr) continue;
    if (member->teamCode == kRedCode) lists.red.push_back(member);
    if (member->teamCode == kBlueCode) lists.blue.push_back(member);
  }
  return lists;
}

bool IsLocallyOwned(const GameObject& object) {
  auto* view = object.GetComponentInParent<net::RealtimeView>();
  return view != nullptr && view->isOwnedLocallyInHierarchy();
}

TeamMember* LocalMember(const Engine& engine) {
  for (GameObject* o : engine.FindAllWithTag(kPlayerTag)) {
    auto* member = o->GetComponent<TeamMember>();
    if (member != nullptr && IsLocallyOwned(*o)) return member;
  }
  return nullptr;
}

}  // namespace arena
