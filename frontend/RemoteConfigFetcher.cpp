/*
 * Requests the configuration at creation and handles the answer in a callback. The fetching_ flag
 * is set from the request until that callback runs, whatever the result. Only an answer that
 * parses reaches Apply, which writes preferences and updates the labels and notices that are
 * assigned; one that does not parse is just logged.
 */
#include "frontend/RemoteConfigFetcher.h"

#include <charconv>
#include <cmath>

#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "engine/Web.h"
#include "frontend/RemoteConfig.h"

namespace arena {

std::string FormatLabelFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

RemoteConfigFetcher::~RemoteConfigFetcher() = default;

void RemoteConfigFetcher::OnCreate() {
  FetchConfig(configUrl);
}

void RemoteConfigFetcher::FetchConfig(const std::string& url) {
  fetching_ = true;
  Ref<RemoteConfigFetcher> self(this);
  engine().web().Get(url, this, [self](const WebResponse& r) {
    // The component may be destroyed before the answer arrives; the Ref then gives null.
    RemoteConfigFetcher* me = self.get();
    if (me == nullptr) return;
    me->fetching_ = false;
    if (!r.ok()) {
      me->engine().log().Info("remote configuration: " + r.Describe());
      if (me->errorNotice) me->errorNotice->SetActive(true);
      return;
    }
    std::optional<RemoteConfig> config = RemoteConfig::Parse(r.body);
    if (!config) {
      me->engine().log().Error("remote configuration: the answer is not a configuration record");
      return;
    }
    me->Apply(*config);
  });
}

void RemoteConfigFetcher::Apply(const RemoteConfig& config) {
  PrefStore& prefs = engine().prefs();
  // Local version 3 against a fetched 4 shows the notice; equal versions do not.
  if (localVersion < config.GameDelayJoin) {
    if (updateNotice) updateNotice->SetActive(true);
    prefs.SetInt("SpawnChar", 1);
  }
  prefs.SetInt("UI SETTED LENGTH", 1);
  int balance = prefs.GetInt("LengthUI");
  auto rate = static_cast<float>(config.saf);
  if (rateLabel) rateLabel->text = FormatLabelFloat(rate);
  // Balance 100 at rate 8 shows "12.5". Float division by a rate of 0 does not trap: balance 120
  // shows "Infinity" and balance 0 shows "NaN".
  if (convertedBalanceLabel)
    convertedBalanceLabel->text = FormatLabelFloat(static_cast<float>(balance) / rate);
  // Stored as exactly 0 or 1, so a negative ck also counts as on.
  prefs.SetInt("sig", config.ck != 0 ? 1 : 0);
  if (config.zg != 0 && optionalNotice) optionalNotice->SetActive(true);
}

}  // namespace arena
