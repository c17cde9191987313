/*
 * When enabled on the owner's peer, spawns the networked attack at the spawn point, then copies
 * the local member's code into its tag.
 */
#include "match/TeamSpawner.h"

#include "engine/Engine.h"
#include "match/Spawning.h"
#include "match/TeamDamageTag.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "net/client/RealtimeView.h"

namespace arena {

void TeamSpawner::OnEnable() {
  if (!ownerView || !ownerView->isOwnedLocallyInHierarchy() || !spawnPoint) return;
  const Transform& at = spawnPoint->transform();
  GameObject* attack = SpawnNetworked(engine(), templateName, at.position(), at.rotation());
  if (attack == nullptr || !stampTeam) return;
  auto* tag = attack->GetComponent<TeamDamageTag>();
  TeamMember* local = LocalMember(engine());
  // Without a tag on the attack or a local member, the attack still launches, only unstamped.
  if (tag != nullptr && local != nullptr) tag->teamCode = local->teamCode;
}

}  // namespace arena
