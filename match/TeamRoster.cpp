#include "match/TeamRoster.h"

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/TextLabel.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "room/HeroModelSelector.h"
#include "room/SameString.h"

namespace arena {
namespace {

// Rewrites only the entries that differ: the lists are the same frame after frame, and a Ref
// copy is not free.
void Fill(const std::vector<TeamMember*>& members, std::vector<Ref<TeamMember>>& memberRefs,
          std::vector<Ref<HeroModelSelector>>& heroes) {
  memberRefs.resize(members.size());
  heroes.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    TeamMember* m = members[i];
    if (memberRefs[i].get() != m) memberRefs[i] = m;
    auto* hero = m->gameObject().GetComponent<HeroModelSelector>();
    if (heroes[i].get() != hero || (hero == nullptr && heroes[i].WasSet())) heroes[i] = hero;
  }
}

// Shows the same pictures and names frame after frame: each is read once, and a text or a
// switch is written only where it differs from what the slot already shows.
void ShowSlots(const std::vector<Ref<TeamMember>>& members,
               const std::vector<Ref<HeroModelSelector>>& heroes,
               const std::vector<Ref<Image>>& icons, const std::vector<Ref<TextLabel>>& names,
               const std::vector<std::string>& heroIcons) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (Image* icon = i < icons.size() ? icons[i].get() : nullptr) {
      if (!icon->enabled()) icon->SetEnabled(true);
      const HeroModelSelector* selector = heroes[i].get();
      const int hero = selector != nullptr ? selector->heroIndex : -1;
      if (hero >= 0 && static_cast<std::size_t>(hero) < heroIcons.size()) {
        const std::string& sprite = heroIcons[static_cast<std::size_t>(hero)];
        if (!SameString(icon->sprite, sprite)) icon->sprite = sprite;
      }
    }
    TextLabel* label = i < names.size() ? names[i].get() : nullptr;
    const TeamMember* member = label != nullptr ? members[i].get() : nullptr;
    if (member != nullptr) {
      const std::string& name = member->gameObject().name();
      if (!SameString(label->text, name)) label->text = name;
      if (!label->enabled()) label->SetEnabled(true);
    }
  }
}

}  // namespace

void TeamRoster::OnFrame() {
  members_.Refresh(engine());
  const TeamLists& lists = members_.Gather();
  // While the scene stamp holds, the members filled last time are alive and carry the hero they
  // carried, so the same lists would fill the same references: only a changed list or stamp
  // (a code switched, a member or hero come or gone) sends Fill through every member.
  const std::uint64_t stamp = engine().sceneStamp();
  if (stamp != filledStamp_ || lists.red != filledRed_ || lists.blue != filledBlue_) {
    Fill(lists.red, redMembers, redHeroes);
    Fill(lists.blue, blueMembers, blueHeroes);
    filledStamp_ = stamp;
    filledRed_ = lists.red;
    filledBlue_ = lists.blue;
  }
  ShowSlots(redMembers, redHeroes, redIcons, redNames, heroIcons);
  ShowSlots(blueMembers, blueHeroes, blueIcons, blueNames, heroIcons);
}

}  // namespace arena
