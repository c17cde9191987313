/*
 * Passes the address on unchanged to the platform layer, which opens it.
 */
#include "frontend/LinkOpener.h"

#include "engine/Engine.h"
#include "engine/Platform.h"

namespace arena {

LinkOpener::~LinkOpener() = default;

void LinkOpener::OpenLink(const std::string& address) {
  engine().platform().OpenUrl(address);
}

}  // namespace arena
