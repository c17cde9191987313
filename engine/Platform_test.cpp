/*
 * Checks toast records against an Engine's clock, and address records on a Platform of its own
 * with a lambda as the opener.
 */
#include "engine/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"

namespace arena {
namespace {

TEST(Platform, ToastsAreKeptInOrderWithTheirGameTime) {
  Engine engine;
  engine.Frame(1.5f);
  engine.platform().ShowToast("not found", false, engine.time());
  engine.Frame(0.5f);
  engine.platform().ShowToast("sent", true, engine.time());
  const auto& toasts = engine.platform().toasts();
  // ASSERT ends the test here, before the indexing below could run past the end.
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0].message, "not found");
  EXPECT_FALSE(toasts[0].longDuration);
  EXPECT_DOUBLE_EQ(toasts[0].shownAt, 1.5);
  EXPECT_EQ(toasts[1].message, "sent");
  EXPECT_TRUE(toasts[1].longDuration);
  // 1.5 + 0.5; both are exact in binary, so the float steps add no rounding.
  EXPECT_DOUBLE_EQ(toasts[1].shownAt, 2.0);
}

TEST(Platform, OpenedAddressesAreRecordedAndHandedToTheHost) {
  Platform platform;
  // No opener is set yet, so this address is recorded but never reaches the lambda.
  platform.OpenUrl("https://example.org/a");
  std::vector<std::string> opened;
  platform.SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
  platform.OpenUrl("https://example.org/b?x=1&y=2");
  EXPECT_EQ(platform.openedUrls(),
            (std::vector<std::string>{"https://example.org/a", "https://example.org/b?x=1&y=2"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/b?x=1&y=2"}));
}

}  // namespace
}  // namespace arena
