#pragma once
// Stacks the children of a screen element top-down inside its rectangle, so a list built at run
// time (one object per row from a template) reads as a list without each row knowing its index.
// The client places every active child that has a RectTransform: its anchoredPosition.x still
// moves it sideways, its y is replaced by its place in the stack.

#include "engine/Component.h"

namespace arena {

class VerticalLayoutGroup : public Component {
 public:
  ~VerticalLayoutGroup() override;

  // Canvas units between the parent's top edge and the first child.
  float paddingTop = 0;
  // Canvas units between one child and the next.
  float spacing = 0;
};

}  // namespace arena
