/*
 * Recomputes the button's interactable state from the toggle every frame; with no toggle assigned
 * the button stays disabled.
 */
#include "frontend/LinkButtonGate.h"

#include "engine/Engine.h"
#include "engine/Platform.h"

namespace arena {

LinkButtonGate::~LinkButtonGate() = default;

void LinkButtonGate::OnFrame() {
  if (Button) Button->interactable = gateToggle && gateToggle->isOn();
}

void LinkButtonGate::OpenLink(const std::string& address) {
  engine().platform().OpenUrl(address);
}

}  // namespace arena
