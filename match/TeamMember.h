#pragma once
// The avatar's team: its code (shared through the bindable `TeamCode`), its team look and tags,
// and the no-team rule of the lobby.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class GameObject;
class OutlineEffect;
class PlayerCount;
class TextLabel;

class TeamMember : public Component {
 public:
  std::string teamCode;
  std::vector<Ref<OutlineEffect>> outlines;
  Ref<TextLabel> nameLabel;
  Ref<GameObject> enemyMarker;
  std::vector<Ref<GameObject>> teamTaggedParts;
  Color blueOutlineColor{0, 0.4f, 1, 1};
  Ref<PlayerCount> lobby;

  Text TeamCode() const { return teamCode; }
  void TeamCode(const Text& code) { teamCode = code.value_or(""); }
  const PropertyTable* properties() const override;

  // Gives the outlines, the name tag and the tagged parts the look of the current code's side.
  void ApplyTeamLook();

  void OnTriggerEnter(Collider& other) override;
  void OnFrame() override;
};

}  // namespace arena
