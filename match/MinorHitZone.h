#pragma once
// A trigger that takes a few points off whatever avatar part enters it, on every peer that sees
// the contact.

#include "engine/Component.h"

namespace arena {

class MinorHitZone : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace arena
