#pragma once
// The player's name on every copy of the avatar: the owner takes it from the preference
// "DefaultName" and publishes it as `Name`; every copy names the avatar object after it and
// shows it on the name tag.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TextLabel.h"

namespace arena {

class NameScript : public Component {
 public:
  // Scene data.
  Ref<TextLabel> nametext;
  Text name;

  Text Name() const { return name; }
  void Name(const Text& value) { name = value; }

  void OnFrame() override;
  const PropertyTable* properties() const override;
};

}  // namespace arena
