#pragma once
// The player's name on every copy of the avatar: the owner takes it from the preference
// "DefaultName" and publishes it as `Name`; every copy names the avatar object after it and
// shows it on the name tag.

#include <cstdint>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TextLabel.h"

namespace arena {
namespace net {
class RealtimeView;
}

class NameScript : public Component {
 public:
  // Scene data.
  Ref<TextLabel> nametext;
  Text name;

  Text Name() const { return name; }
  void Name(const Text& value) { name = value; }

  void OnFrame() override;
  const PropertyTable* properties() const override;

 private:
  // The view on this object or above it as last looked up, and the engine's scene stamp then: a
  // view can only come, go or leave the chain with the stamp moving.
  std::uint64_t viewStamp_ = 0;
  const net::RealtimeView* viewFound_ = nullptr;
};

}  // namespace arena
