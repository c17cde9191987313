#pragma once
// Lists both teams: one slot per member with the hero's icon and the player's name. Slots are
// only ever switched on, so a slot whose member left keeps its last picture and name.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "match/Teams.h"

namespace arena {

class HeroModelSelector;
class Image;
class TeamMember;
class TextLabel;

class TeamRoster : public Component {
 public:
  std::vector<Ref<Image>> redIcons;
  std::vector<Ref<Image>> blueIcons;
  std::vector<Ref<TextLabel>> redNames;
  std::vector<Ref<TextLabel>> blueNames;
  std::vector<std::string> heroIcons;  // sprite ids by hero index
  std::vector<Ref<TeamMember>> blueMembers;
  std::vector<Ref<TeamMember>> redMembers;
  std::vector<Ref<HeroModelSelector>> blueHeroes;
  std::vector<Ref<HeroModelSelector>> redHeroes;

  void OnFrame() override;

 private:
  MemberIndex members_;
  // The scene stamp and the member lists of the last Fill; no stamp is ever this one.
  std::uint64_t filledStamp_ = std::numeric_limits<std::uint64_t>::max();
  std::vector<TeamMember*> filledRed_;
  std::vector<TeamMember*> filledBlue_;
};

}  // namespace arena
