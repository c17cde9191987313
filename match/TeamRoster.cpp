#include "match/TeamRoster.h"

#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/SameString.h"
#include "engine/TextLabel.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "room/HeroModelSelector.h"

namespace arena {
namespace {

// Rewrites only the entries that differ: the lists are the same frame after frame, and a Ref
// copy is not free.
void Fill(const std::vector<TeamMember*>& members, std::vector<Ref<TeamMember>>& memberRefs,
          std::vector<Ref<HeroModelSelector>>& heroes) {
  // Shrinks the lists too, so members who left drop out here although their slots stay lit.
  memberRefs.resize(members.size());
  heroes.resize(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    TeamMember* m = members[i];
    if (memberRefs[i].get() != m) memberRefs[i] = m;
    auto* hero = m->gameObject().GetComponent<HeroModelSelector>();
    // A Ref can read null and yet have been set; the second test resets such a one to empty when
    // the avatar has no selector.
    if (heroes[i].get() != hero || (hero == nullptr && heroes[i].WasSet())) heroes[i] = hero;
  }
}

// Shows the same pictures and names frame after frame: each is read once, and a text or a
// switch is written only where it differs from what the slot already shows. The lists' lengths
// and places are read once up front, as a write to a text would otherwise make them be read again.
void ShowSlots(const std::vector<Ref<TeamMember>>& members,
               const std::vector<Ref<HeroModelSelector>>& heroes,
               const std::vector<Ref<Image>>& icons, const std::vector<Ref<TextLabel>>& names,
               const std::vector<std::string>& heroIcons) {
  const std::size_t count = members.size();
  const std::size_t iconCount = icons.size();
  const std::size_t nameCount = names.size();
  const std::size_t spriteCount = heroIcons.size();
  const Ref<TeamMember>* member = members.data();
  const Ref<HeroModelSelector>* hero = heroes.data();
  const Ref<Image>* icon = icons.data();
  const Ref<TextLabel>* name = names.data();
  const std::string* sprites = heroIcons.data();
  for (std::size_t i = 0; i < count; ++i) {
    if (Image* image = i < iconCount ? icon[i].get() : nullptr) {
      if (!image->enabled()) image->SetEnabled(true);
      const HeroModelSelector* selector = hero[i].get();
      const int index = selector != nullptr ? selector->heroIndex : -1;
      if (index >= 0 && static_cast<std::size_t>(index) < spriteCount) {
        const std::string& sprite = sprites[static_cast<std::size_t>(index)];
        if (!SameString(image->sprite, sprite)) image->sprite = sprite;
      }
    }
    TextLabel* label = i < nameCount ? name[i].get() : nullptr;
    const TeamMember* m = label != nullptr ? member[i].get() : nullptr;
    if (m != nullptr) {
      const std::string& shown = m->gameObject().name();
      if (!SameString(label->text, shown)) label->text = shown;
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
