#pragma once
// A damage number over an avatar: named after its text, shown on its label, and following its
// target on the peer that spawned it (other peers see it through the networked transform).

#include <string>

#include "engine/Component.h"

namespace arena {

class GameObject;
class TextLabel;

class FloatingNumber : public Component {
 public:
  Ref<TextLabel> label;
  std::string text;
  Ref<GameObject> followTarget;

  ::arena::Text Text() const { return text; }
  void Text(const ::arena::Text& value) { text = value.value_or(""); }
  const PropertyTable* properties() const override;

  void OnCreate() override { Refresh(); }
  void OnFrame() override { Refresh(); }

 private:
  void Refresh();
};

}  // namespace arena
