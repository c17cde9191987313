#pragma once
// Launches an attack each time its object is enabled: the avatar's owner spawns the attack
// object and, when `stampTeam` is set, stamps it with the local player's team.

#include <string>

#include "engine/Component.h"

namespace arena {

class GameObject;
namespace net {
class RealtimeView;
}

class TeamSpawner : public Component {
 public:
  Ref<GameObject> spawnPoint;
  std::string templateName;
  Ref<net::RealtimeView> ownerView;
  bool stampTeam = true;

  void OnEnable() override;
};

}  // namespace arena
