/*
 * Finds team members through the "Player" tag and sorts them by exact code, either in a single
 * scan or through MemberIndex, which keeps the component look-ups between scene changes. Refresh
 * has to run before Gather, All or Local, since these read only the kept entries. Codes and
 * ownership are tested at each call.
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
    // Stricter than the side test: "xkdrkbb" gets the Blue look but is in neither list.
    if (SameText(member->teamCode, kRedCode)) lists.red.push_back(member);
    if (SameText(member->teamCode, kBlueCode)) lists.blue.push_back(member);
  }
  return lists;
}

void MemberIndex::Refresh(const Engine& engine) {
  // Nothing tagged, destroyed, reparented, switched or given components since the last look.
  if (&engine == seenEngine_ && engine.sceneStamp() == seenStamp_) return;
  seenEngine_ = &engine;
  seenStamp_ = engine.sceneStamp();
  engine.FindAllWithTag(kPlayerTag, scratch_);
  entries_.clear();
  // An avatar without a TeamMember still gets an entry, which anyPlayer counts and the other
  // readers skip.
  for (GameObject* o : scratch_) entries_.push_back({o->GetComponent<TeamMember>()});
}

const TeamLists& MemberIndex::Gather() {
  // The same vectors are refilled, so a reference kept from an earlier call shows the new
  // contents.
  lists_.red.clear();
  lists_.blue.clear();
  for (const Entry& e : entries_) {
    TeamMember* member = e.member.get();
    if (member == nullptr) continue;
    if (SameText(member->teamCode, kRedCode)) lists_.red.push_back(member);
    if (SameText(member->teamCode, kBlueCode)) lists_.blue.push_back(member);
  }
  return lists_;
}

const std::vector<TeamMember*>& MemberIndex::All() {
  all_.clear();
  for (const Entry& e : entries_) {
    if (TeamMember* member = e.member.get()) all_.push_back(member);
  }
  return all_;
}

TeamMember* MemberIndex::Local() const {
  for (const Entry& e : entries_) {
    TeamMember* member = e.member.get();
    if (member != nullptr && IsLocallyOwned(member->gameObject())) return member;
  }
  return nullptr;
}

bool IsLocallyOwned(const GameObject& object) {
  // With no view on the object or its parents, the object counts as not owned.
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
