#pragma once
// On the local avatar: shows the manager's two base-zone objects while the avatar stands in one
// of the base zones at the ends of the arena and the objective is open, and watches the revive
// volumes ("Revive", "pler") every half second.

#include "engine/Component.h"
#include "engine/Math.h"

namespace arena {

class GameManager;
namespace net {
class RealtimeView;
}

class BaseZoneWatcher : public Component {
 public:
  Ref<GameManager> gameManager;
  Ref<net::RealtimeView> view;
  float reviveCounter = 0;
  float lastReviveCounter = 0;

  // Bounds exclusive: -13 < x < 13, y < 4, and -90 < z < -70 (Red's end) or 64 < z < 90 (Blue's).
  static bool InBaseZone(const Vector3& p);

  void CheckPosition();

  void OnCreate() override;
  void OnFrame() override;
  void OnTriggerStay(Collider& other) override;

 private:
  void ShowObjects(bool shown);
};

}  // namespace arena
