/*
 * Turns the owner's stats into a text and the text back into numbers on every copy, the owner's
 * included. The owner's half of the frame runs first, so its own copy applies a new text in the
 * same frame. Building and parsing are skipped while their input is unchanged, but the numbers are
 * applied each frame, which undoes edits made to the targets in between. An empty or unparsable
 * text ends the frame early and leaves the targets as they were.
 */
#include "match/HeroStatsSync.h"

#include <algorithm>
#include <charconv>

#include "engine/Engine.h"
#include "engine/SameString.h"
#include "match/DamageSource.h"
#include "match/GameManager.h"
#include "match/HeldByName.h"
#include "match/PlayerHealth.h"
#include "net/client/RealtimeView.h"
#include "room/AvatarController.h"

namespace arena {

const PropertyTable* HeroStatsSync::properties() const {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Add<HeroStatsSync, Text>("StatsText", &HeroStatsSync::statsText, &HeroStatsSync::StatsText);
    return t;
  }();
  return &table;
}

std::string HeroStatsSync::BuildStatsText(const GameManager& gm) {
  return std::to_string(gm.basicDamage.Get()) + "," + std::to_string(gm.skillDamage.Get()) + "," +
         std::to_string(gm.maxHealth.Get()) + "," + std::to_string(gm.speedBonus.Get());
}

std::optional<std::vector<std::int32_t>> HeroStatsSync::ParseStatsText(const std::string& text) {
  std::vector<std::int32_t> out;
  std::size_t begin = 0;
  while (true) {
    std::size_t end = text.find(',', begin);
    if (end == std::string::npos) end = text.size();
    std::int32_t value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars skips no spaces and reports overflow, and ptr != last refuses trailing
    // characters. In "1,2,,4" the third field is empty, so first == last and the whole text is
    // refused.
    if (first == last || ec != std::errc() || ptr != last) return std::nullopt;
    out.push_back(value);
    if (end == text.size()) break;
    begin = end + 1;
  }
  if (out.size() != 4) return std::nullopt;
  return out;
}

void HeroStatsSync::Warn() {
  for (const Ref<GameObject>& w : statsWarnings) {
    if (w) w->SetActive(true);
  }
}

void HeroStatsSync::OnFrame() {
  if (view && view->isOwnedLocallyInHierarchy()) {
    GameManager* gm = FindHeld(engine(), manager_, "GameController");
    if (gm != nullptr && !gm->StatsIntact()) {
      Warn();
      // Leaves before the applying half as well, so statsText and this copy's targets keep their
      // earlier values.
      return;
    }
    if (gm != nullptr) {
      // The stats change at a phase gate, not every frame: the text is rebuilt only then.
      const std::array<std::int32_t, 4> stats{gm->basicDamage.Get(), gm->skillDamage.Get(),
                                              gm->maxHealth.Get(), gm->speedBonus.Get()};
      if (!builtFrom_ || *builtFrom_ != stats) {
        builtFrom_ = stats;
        builtText_ = BuildStatsText(*gm);
      }
      if (!SameString(statsText, builtText_)) statsText = builtText_;
    }
  }
  if (statsText.empty()) return;
  // Likewise the parse, redone when the text differs from the one parsed last.
  if (!parsedOnce_ || !SameString(parsedFrom_, statsText)) {
    parsedOnce_ = true;
    parsedFrom_ = statsText;
    const std::optional<std::vector<std::int32_t>> parsed = ParseStatsText(statsText);
    parsedValid_ = parsed.has_value();
    // A parsed result has exactly four values, so the copy fills parsed_ and cannot overrun it.
    if (parsed) std::copy(parsed->begin(), parsed->end(), parsed_.begin());
    parsedChecked_ = false;
  }
  if (!parsedValid_) return;
  // Rewritten only where it differs, which reads the list once instead of copying into it.
  if (!std::equal(currentStats.begin(), currentStats.end(), parsed_.begin(), parsed_.end())) {
    currentStats.assign(parsed_.begin(), parsed_.end());
  }
  // The first text that parses becomes the baseline; one that fails has already returned above.
  if (!hasFirst_) {
    hasFirst_ = true;
    firstStats_ = parsed_;
  }
  // The first stats never change once taken, so the comparison waits for the next parse.
  if (!parsedChecked_) {
    parsedChecked_ = true;
    parsedDiffers_ = firstStats_ != parsed_;
  }
  // Repeated each frame while the stats differ. Going back to the first stats stops the calls but
  // hides nothing already shown.
  if (parsedDiffers_) Warn();
  if (playerHealth) playerHealth->maxHealth = parsed_[2];
  for (const Ref<DamageSource>& d : basicVolumes) {
    if (d) d->damage.Set(parsed_[0]);
  }
  for (const Ref<DamageSource>& d : skillVolumes) {
    if (d) d->damage.Set(parsed_[1]);
  }
  if (avatar) avatar->speedBonus = static_cast<float>(parsed_[3]);
}

}  // namespace arena
