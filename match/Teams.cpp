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
  std::vector<GameObject*> now = engine.FindAllWithTag(kPlayerTag);
  bool same = now.size() == objects_.size();
  for (std::size_t i = 0; same && i < now.size(); ++i) {
    same = objects_[i].get() == now[i] && (!hadMember_[i] || members_[i]);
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

TeamLists MemberIndex::Gather(const Engine& engine) {
  Refresh(engine);
  TeamLists lists;
  for (const Ref<TeamMember>& ref : members_) {
    TeamMember* member = ref.get();
    if (member == nullptr) continue;
    if (member->teamCode == kRedCode) lists.red.push_back(member);
    if (member->teamCode == kBlueCode) lists.blue.push_back(member);
  }
  return lists;
}

std::vector<TeamMember*> MemberIndex::All(const Engine& engine) {
  Refresh(engine);
  std::vector<TeamMember*> out;
  for (const Ref<TeamMember>& ref : members_) {
    if (TeamMember* member = ref.get()) out.push_back(member);
  }
  return out;
}

TeamMember* MemberIndex::Local(const Engine& engine) {
  Refresh(engine);
  for (std::size_t i = 0; i < members_.size(); ++i) {
    TeamMember* member = members_[i].get();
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
