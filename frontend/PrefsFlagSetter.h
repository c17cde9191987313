#pragma once
// Lets scene controls set an integer flag of the profile, such as "daifj" at the end of the
// tutorial or a "pusimak" hero key in the hero shop.

#include <string>

#include "engine/Component.h"

namespace arena {

class PrefsFlagSetter : public Component {
 public:
  // Writes 1 under `key`.
  void SetFlag(const std::string& key);
};

}  // namespace arena
