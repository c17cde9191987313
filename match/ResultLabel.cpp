/*
 * Replaces result markers every frame; VICTORY contains a Y and so maps to itself.
 */
#include "match/ResultLabel.h"

#include "engine/TextLabel.h"

namespace arena {

void ResultLabel::OnFrame() {
  if (!label) return;
  if (label->text.find('y') != std::string::npos) label->text = "DEFEAT";
  if (label->text.find('Y') != std::string::npos) label->text = "VICTORY";
}

}  // namespace arena
