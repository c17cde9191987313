/*
 * Polls the tag, so a scene that starts without bots is left on the first frame.
 */
#include "training/BotsClearedWatcher.h"

#include "engine/Engine.h"

namespace arena {

void BotsClearedWatcher::OnFrame() {
  if (engine().FindWithTag("Bot") == nullptr) engine().LoadScene("wl");
}

}  // namespace arena
