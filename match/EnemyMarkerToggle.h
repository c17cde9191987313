#pragma once
// Shows the enemy marker over every avatar of the other side than the local player's.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "match/Teams.h"

namespace arena {

class EnemyMarkerToggle : public Component {
 public:
  std::string localTeamCode;

  void OnFrame() override;

 private:
  MemberIndex members_;
  std::vector<unsigned char> local_;  // by avatar of this pass; kept to reuse its storage
};

}  // namespace arena
