/*
 * A zone's object name serves as the team code: touching a trigger whose name contains the mark
 * stores that whole name, and colors and tags are then derived from it. The frame step acts only
 * for the locally owned avatar.
 */
#include "match/TeamMember.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/OutlineEffect.h"
#include "engine/TextLabel.h"
#include "match/HeldByName.h"
#include "match/PlayerCount.h"
#include "match/Teams.h"

namespace arena {

const PropertyTable* TeamMember::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<TeamMember, Text>("TeamCode", &TeamMember::teamCode, &TeamMember::TeamCode);
    return t;
  }();
  return &table;
}

void TeamMember::ApplyTeamLook() {
  const bool blue = IsBlueSide(teamCode);
  const Color look = blue ? blueOutlineColor : Color(1, 0, 0, 1);
  for (const Ref<OutlineEffect>& outline : outlines) {
    if (outline) outline->outlineColor = look;
  }
  if (nameLabel) nameLabel->color = blue ? Color(0, 1, 1, 1) : Color(1, 0, 0, 1);
  for (const Ref<GameObject>& part : teamTaggedParts) {
    if (part) part->SetTag(TeamTag(teamCode));
  }
}

void TeamMember::OnTriggerEnter(Collider& other) {
  const std::string& name = other.gameObject().name();
  if (HasTeam(name)) teamCode = name;
  // Runs on contact with anything once a code is held, so a code that came in through the property
  // gets its look at the next contact.
  if (!teamCode.empty()) ApplyTeamLook();
}

void TeamMember::OnFrame() {
  if (!IsLocallyOwned(gameObject())) return;
  // Held between frames: finding it by name scans the whole scene.
  FindHeld(engine(), lobby, "PlayerCount");
  if (lobby && !lobby->teamChoiceOpen && teamCode.empty()) engine().LoadScene("Full");
}

}  // namespace arena
