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

void MemberIndex::Refresh(const Engine& engine) {
  std::vector<GameObject*>& now = scratch_;
  engine.FindAllWithTag(kPlayerTag, now);
  bool same = now.size() == objects_.size();
  for (std::size_t i = 0; same && i < now.size(); ++i) {
    // A member being destroyed, or one added where there was none, needs the look-up again.
    same = objects_[i].get() == now[i] &&
           (hadMember_[i] ? members_[i] && !members_[i]->IsPendingDestroy()
                          : now[i]->GetComponent<TeamMember>() == nullptr);
  }
  if (same) return;
  objects_.assign(now.begin(), now.end());
  members_.clear();
  hadMember_.clear();
  for (GameObject* o : now) {
    auto* member = o->GetComponent<TeamMember>();
    members_.emplace_back(member);
    hadMember_.push_back(member != nullptr);
  }
}

const TeamLists& MemberIndex::Gather() {
  lists_.red.clear();
  lists_.blue.clear();
  for (const Ref<TeamMember>& ref : members_) {
    TeamMember* member = ref.get();
    if (member == nullptr) continue;
    if (member->teamCode == kRedCode) lists_.red.push_back(member);
    if (member->teamCode == kBlueCode) lists_.blue.push_back(member);
  }
  return lists_;
}

const std::vector<TeamMember*>& MemberIndex::All() {
  all_.clear();
  for (const Ref<TeamMember>& ref : members_) {
    if (TeamMember* member = ref.get()) all_.push_back(member);
  }
  return all_;
}

TeamMember* MemberIndex::Local() const {
  for (const Ref<TeamMember>& ref : members_) {
    TeamMember* member = ref.get();
    if (member != nullptr && IsLocallyOwned(member->gameObject())) return member;
  }
  return nullptr;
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
