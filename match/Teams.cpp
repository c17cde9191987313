/*
 * Finds team members among the objects tagged as players and sorts them by exact code, either in
 * one scan or through an index that keeps the component look-ups. The index needs Refresh before
 * Gather or Local. Gather rereads the codes, so a switched code shows without a rebuild.
 */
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
    if (SameString(member->teamCode, kRedCode)) lists.red.push_back(member);
    if (SameString(member->teamCode, kBlueCode)) lists.blue.push_back(member);
  }
  return lists;
}

void MemberIndex::Rebuild(const Engine& engine) {
  seenEngine_ = &engine;
  seenStamp_ = engine.sceneStamp();
  engine.FindAllWithTag(kPlayerTag, scratch_);
  // Counted before objects without a TeamMember are dropped, so such an object still makes
  // anyPlayer true.
  players_ = scratch_.size();
  members_.clear();
  for (GameObject* o : scratch_) {
    if (auto* member = o->GetComponent<TeamMember>()) members_.push_back(member);
  }
}

const TeamLists& MemberIndex::Gather() {
  lists_.red.clear();
  lists_.blue.clear();
  for (TeamMember* member : members_) {
    if (SameString(member->teamCode, kRedCode)) lists_.red.push_back(member);
    if (SameString(member->teamCode, kBlueCode)) lists_.blue.push_back(member);
  }
  return lists_;
}

TeamMember* MemberIndex::Local() const {
  for (TeamMember* member : members_) {
    if (IsLocallyOwned(member->gameObject())) return member;
  }
  return nullptr;
}

bool IsLocallyOwned(const GameObject& object) {
  auto* view = object.GetComponentInParent<net::RealtimeView>();
  // An object with no view on itself or a parent counts as not owned, whichever peer asks.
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
