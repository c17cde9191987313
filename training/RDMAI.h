#pragma once
// Picks one of three bot loadouts for the training ground and shows it: which two of the four
// bots appear and the icons of the two slots.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Image.h"

namespace arena {

class RDMAI : public Component {
 public:
  static constexpr int kLoadouts = 3;

  void OnCreate() override;
  // Re-applied every frame; it only ever activates.
  void OnFrame() override;

  std::vector<Ref<GameObject>> bots;  // kinds A, B, A, B
  std::vector<Ref<Image>> slotIcons;  // two
  std::string iconA;                  // sprite
  std::string iconB;                  // sprite
  int loadout = 0;
};

}  // namespace arena
