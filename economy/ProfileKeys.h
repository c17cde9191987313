#pragma once
// Preference keys of the player's profile that the front end, the economy and the training
// ground read and write. Other layers read the same keys by these exact strings.

#include <string>

namespace arena::profile {

inline constexpr const char* kTutorialDone = "daifj";
inline constexpr const char* kStartingBalanceGiven = "UILENGTHSETTED";
inline constexpr const char* kBalance = "LengthUI";
inline constexpr const char* kPlayerName = "DefaultName";
inline constexpr const char* kHero = "hro";
inline constexpr const char* kConnectAttempts = "SGM";
inline constexpr const char* kConnectWaitSeconds = "skibidinew";
inline constexpr const char* kFirstPurchase = "WidthUIStabilizer";
inline constexpr const char* kOwnedItemPrefix = "WidthUI";
inline constexpr const char* kOwnedHeroPrefix = "pusimak";
// Copies of the balance that a reward grant writes; nothing reads them back by these keys.
inline constexpr const char* kRewardCopyWidth = "WidthUI";
inline constexpr const char* kRewardCopyScale = "ScaleUI";
inline constexpr const char* kRewardCopyHeight = "HeightUI";
inline constexpr const char* kButtonConfig = "ButtonConfigurationControl";

// "WidthUI" followed by the item id in decimal, no separator: "WidthUI3".
inline std::string OwnedItemKey(int itemId) {
  return kOwnedItemPrefix + std::to_string(itemId);
}
// "pusimak" followed by the hero index: "pusimak2".
inline std::string OwnedHeroKey(int heroIndex) {
  return kOwnedHeroPrefix + std::to_string(heroIndex);
}

}  // namespace arena::profile
