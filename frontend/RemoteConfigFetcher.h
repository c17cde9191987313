#pragma once
// Fetches the remote configuration once when its scene is created and applies it: announces a
// newer version, shows the coin conversion rate and the balance at that rate, switches the room
// board's busy display ("sig") and may show one more notice. A failed download shows the error
// notice and nothing else.

#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TextLabel.h"

namespace arena {

struct RemoteConfig;

class RemoteConfigFetcher : public Component {
 public:
  ~RemoteConfigFetcher() override;
  void OnCreate() override;

  // Sends the request; the answer is applied in a later frame.
  void FetchConfig(const std::string& url);
  bool fetching() const { return fetching_; }

  std::string configUrl;
  int localVersion = 0;
  Ref<GameObject> updateNotice;
  Ref<GameObject> errorNotice;
  Ref<GameObject> optionalNotice;
  Ref<TextLabel> rateLabel;
  Ref<TextLabel> convertedBalanceLabel;

 private:
  void Apply(const RemoteConfig& config);
  bool fetching_ = false;
};

// A float the way the game's labels show numbers: the shortest text that reads back as the same
// float ("4", "12.5", "99.99"), and "Infinity", "-Infinity" or "NaN".
std::string FormatLabelFloat(float value);

}  // namespace arena
