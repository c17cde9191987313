/*
 * Draws one row of a fixed table at creation and applies it to the bots and slot icons on every
 * frame.
 */
#include "training/RDMAI.h"

#include "engine/Engine.h"

namespace arena {
namespace {

struct Loadout {
  int firstBot, secondBot;
  bool firstIconA, secondIconA;
};
constexpr Loadout kTable[RDMAI::kLoadouts] = {
    {0, 1, true, false},
    {0, 2, true, true},
    {1, 3, false, false},
};

}  // namespace

void RDMAI::OnCreate() {
  // The upper bound is exclusive, so this gives 0, 1 or 2.
  loadout = engine().random().Range(0, kLoadouts);
}

void RDMAI::OnFrame() {
  if (loadout < 0 || loadout >= kLoadouts) return;
  const Loadout& l = kTable[loadout];
  for (int index : {l.firstBot, l.secondBot}) {
    // Row 1 activates bots 0 and 2; an index past the list or an empty entry is skipped.
    if (static_cast<std::size_t>(index) < bots.size() && bots[index]) bots[index]->SetActive(true);
  }
  const bool iconIsA[2] = {l.firstIconA, l.secondIconA};
  for (std::size_t i = 0; i < 2 && i < slotIcons.size(); ++i) {
    if (slotIcons[i]) slotIcons[i]->sprite = iconIsA[i] ? iconA : iconB;
  }
}

}  // namespace arena
