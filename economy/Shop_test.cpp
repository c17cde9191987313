// Coin balance, shop items, hero slots, rewards, the purchase hint, the balance label and the
// balance guard.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "economy/BalanceGuard.h"
#include "economy/CoinBalanceLabel.h"
#include "economy/GameTesting.h"
#include "economy/HeroShopSlot.h"
#include "economy/OwnedItemHider.h"
#include "economy/PurchaseHint.h"
#include "economy/RewardGrant.h"
#include "economy/RewardPopup.h"
#include "economy/ShopItem.h"
#include "engine/TextLabel.h"

namespace arena {
namespace {

using testing::GameWorld;

// A shop with one item, number 3 at 100 coins, with its offer, owned and buy button objects. The
// members initialize in the order written, so the objects exist before the item's setup lambda
// refers to them.
struct ShopScreen {
  GameWorld w;
  GameObject& offer = w.Object("Offer");
  GameObject& owned = w.Object("Owned", false);
  GameObject& buyButton = w.Object("BuyButton");
  ShopItem& item = w.Add<ShopItem>([this](ShopItem& s) {
    s.price = 100;
    s.itemId = 3;
    s.offerObject = offer;
    s.ownedObject = owned;
    s.hideOnPurchase = buyButton;
  });
};

TEST(ShopItem, BuysWhenTheBalanceCoversThePrice) {
  struct Case {
    int balance;
    bool bought;
    int after;
  };
  // The cases sit on both sides of the price: 100 is just enough and leaves 0, while 99 is one
  // short and changes nothing.
  for (const Case& c :
       std::vector<Case>{{100, true, 0}, {99, false, 99}, {250, true, 150}, {0, false, 0}}) {
    SCOPED_TRACE(c.balance);
    ShopScreen s;
    // The Ref reads as empty once the offer is destroyed, which the plain reference in ShopScreen
    // cannot report.
    Ref<GameObject> offer(s.offer);
    s.w.prefs().SetInt("LengthUI", c.balance);
    s.item.Buy();
    EXPECT_EQ(s.w.prefs().GetInt("LengthUI"), c.after);
    EXPECT_EQ(s.w.prefs().GetInt("WidthUI3"), c.bought ? 1 : 0);
    EXPECT_EQ(s.w.prefs().GetInt("WidthUIStabilizer"), c.bought ? 1 : 0);
    EXPECT_EQ(s.buyButton.activeSelf(), !c.bought);
    // Buy only stores the ownership; the offer and owned objects change when OnFrame reads it
    // here.
    s.w.engine.Frame(0.02f);
    EXPECT_EQ(static_cast<bool>(offer), !c.bought) << "the offer goes once owned";
    EXPECT_EQ(s.owned.activeSelf(), c.bought);
  }
}

TEST(ShopItem, BuyingAnOwnedItemChargesAgain) {
  ShopScreen s;
  s.w.prefs().SetInt("LengthUI", 250);
  s.item.Buy();
  s.w.engine.Frame(0.02f);
  // Buy checks the balance, not whether the item is owned: 250 - 100 - 100 = 50.
  s.item.Buy();
  EXPECT_EQ(s.w.prefs().GetInt("LengthUI"), 50);
  s.item.ButtonConfigInfo();
  EXPECT_EQ(s.w.prefs().GetString("ButtonConfigurationControl"), "{Ctrl}");
}

TEST(OwnedItemHider, LooksOnceAtCreation) {
  GameWorld w;
  GameObject& before = w.Object("Before");
  w.Add<OwnedItemHider>([&](OwnedItemHider& h) {
    h.target = before;
    h.itemId = 3;
  });
  w.prefs().SetInt("LengthUI", 100);
  // Buy runs on the component that Add returns, after its setup; the 100 coins just cover the
  // price and item 3 becomes owned.
  w.Add<ShopItem>([](ShopItem& s) {
     s.price = 100;
     s.itemId = 3;
   }).Buy();
  GameObject& after = w.Object("After");
  // Same item, but created after the purchase, so OnCreate finds the stored 1 and hides the
  // target.
  w.Add<OwnedItemHider>([&](OwnedItemHider& h) {
    h.target = after;
    h.itemId = 3;
  });
  w.engine.Frame(0.02f);
  EXPECT_TRUE(before.activeSelf()) << "created before the purchase, keeps its state";
  EXPECT_FALSE(after.activeSelf());

  GameObject& hiddenInScene = w.Object("Other", false);
  w.Add<OwnedItemHider>([&](OwnedItemHider& h) {
    h.target = hiddenInScene;
    h.itemId = 4;
  });
  EXPECT_TRUE(hiddenInScene.activeSelf()) << "not owned: shown";
}

// One slot for hero 2 in its locked state: the locked view shows, the owned view and the marker
// are hidden.
struct HeroSlotScreen {
  GameWorld w;
  GameObject& locked = w.Object("Locked");
  GameObject& ownedView = w.Object("OwnedView", false);
  GameObject& marker = w.Object("Marker", false);
  HeroShopSlot& slot = w.Add<HeroShopSlot>([this](HeroShopSlot& h) {
    h.slotHeroIndex = 2;
    h.lockedView = locked;
    h.ownedView = ownedView;
    h.selectedMarker = marker;
  });
};

TEST(HeroShopSlot, ShowsOwnedAndSelectedAndTheMarkerStaysOnWithinTheScene) {
  HeroSlotScreen s;
  s.w.prefs().SetInt("hro", 2);
  s.w.engine.Frame(0.02f);
  EXPECT_TRUE(s.locked.activeSelf()) << "selected but not owned: nothing happens";
  EXPECT_FALSE(s.marker.activeSelf());

  s.w.prefs().SetInt("pusimak2", 1);
  s.w.engine.Frame(0.02f);
  EXPECT_FALSE(s.locked.activeSelf());
  EXPECT_TRUE(s.ownedView.activeSelf());
  EXPECT_TRUE(s.marker.activeSelf());

  // Selecting another hero leaves the marker on, since OnFrame only ever switches it on.
  s.w.prefs().SetInt("hro", 0);
  s.w.engine.Frame(0.02f);
  EXPECT_TRUE(s.marker.activeSelf());

  // A second world, because the marker in the first is already on. Its hero index is absent and
  // reads 0, not 2.
  HeroSlotScreen other;
  other.w.prefs().SetInt("pusimak2", 1);
  other.w.engine.Frame(0.02f);
  EXPECT_TRUE(other.ownedView.activeSelf());
  EXPECT_FALSE(other.marker.activeSelf()) << "owned, another hero selected";
}

TEST(RewardGrant, AddsTheRewardAndWritesItsThreeCopies) {
  GameWorld w;
  w.prefs().SetInt("LengthUI", 50);
  TextLabel& label = w.Object("Amount").AddComponent<TextLabel>();
  w.Add<RewardGrant>([&](RewardGrant& r) {
    // The upper end is exclusive, so 10 to 11 can only draw 10 and the sums below are exact.
    r.minReward = 10;
    r.maxReward = 11;
    r.label = label;
  });
  EXPECT_EQ(w.prefs().GetInt("LengthUI"), 60);
  EXPECT_EQ(w.prefs().GetInt("WidthUI"), 60);
  EXPECT_EQ(w.prefs().GetInt("ScaleUI"), 60);
  // The balance is already 60 when this copy is made, so the reward counts twice: 60 + 10.
  EXPECT_EQ(w.prefs().GetInt("HeightUI"), 70);
  EXPECT_EQ(label.text, "10");
}

TEST(RewardPopup, HidesItsObjectAndAddsARewardWithinTheRange) {
  // The draw depends on the seed; twenty of them sample the range from 20 to 24.
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    GameWorld w(seed);
    w.prefs().SetInt("LengthUI", 5);
    GameObject& hide = w.Object("Hide");
    TextLabel& label = w.Object("Amount").AddComponent<TextLabel>();
    w.Add<RewardPopup>([&](RewardPopup& r) {
      r.minReward = 20;
      r.maxReward = 25;
      r.hideOnStart = hide;
      r.label = label;
    });
    int reward = w.prefs().GetInt("LengthUI") - 5;
    EXPECT_GE(reward, 20);
    EXPECT_LT(reward, 25) << "the upper end is excluded";
    EXPECT_EQ(label.text, std::to_string(reward));
    EXPECT_FALSE(hide.activeSelf());
  }
}

TEST(RewardPopup, ABalanceAtTheTopStaysThereInsteadOfTurningNegative) {
  GameWorld w;
  // A reward of 10 from 3 below the top would overshoot by 7, so AddCoins stops at the top.
  w.prefs().SetInt("LengthUI", std::numeric_limits<int>::max() - 3);
  w.Add<RewardPopup>([](RewardPopup& r) {
    r.minReward = 10;
    r.maxReward = 11;
  });
  EXPECT_EQ(w.prefs().GetInt("LengthUI"), std::numeric_limits<int>::max());
}

TEST(CoinBalanceLabel, ShowsTheBalancePlusTen) {
  // The -20 case shows that the 10 is added to a negative balance as well.
  for (const auto& [balance, shown] :
       std::vector<std::pair<int, std::string>>{{0, "10"}, {99990, "100000"}, {-20, "-10"}}) {
    GameWorld w;
    w.prefs().SetInt("LengthUI", balance);
    TextLabel& label = w.Object("Coins").AddComponent<TextLabel>();
    w.Add<CoinBalanceLabel>([&](CoinBalanceLabel& c) { c.label = label; });
    w.engine.Frame(0.02f);
    EXPECT_EQ(label.text, shown);
  }
}

TEST(PurchaseHint, ShowsTheHintUntilTheFirstPurchaseThenLeavesIt) {
  GameWorld w;
  GameObject& hint = w.Object("Hint", false);
  w.Add<PurchaseHint>([&](PurchaseHint& p) { p.hint = hint; });
  w.engine.Frame(0.02f);
  EXPECT_TRUE(hint.activeSelf());
  w.prefs().SetInt("WidthUIStabilizer", 1);
  // Hidden by the test itself: the component does not hide the hint, it only stops showing it.
  hint.SetActive(false);
  w.engine.Frame(0.02f);
  EXPECT_FALSE(hint.activeSelf());
}

// Each case tampers with one side of the guard's comparison: the stored balance, the copy in
// memory, or neither.
TEST(BalanceGuard, ClearsTheBalanceWhenItChangesBehindTheGame) {
  struct Case {
    const char* what;
    std::function<void(GameWorld&, BalanceGuard&)> tamper;
    int after;
  };
  const std::vector<Case> cases = {
      {"untouched", [](GameWorld&, BalanceGuard&) {}, 500},
      {"stored balance edited",
       [](GameWorld& w, BalanceGuard&) { w.prefs().SetInt("LengthUI", 9999); }, 0},
      {"guarded copy edited in memory",
       [](GameWorld&, BalanceGuard& g) { g.rawBalanceForTesting() = 9999; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameWorld w;
    w.prefs().SetInt("LengthUI", 500);
    BalanceGuard& guard = w.Add<BalanceGuard>();
    w.engine.Frame(0.02f);
    c.tamper(w, guard);
    // The guard notices here: a stored 9999 no longer equals the copy's 500, while an edited copy
    // fails Intact.
    w.engine.Frame(0.02f);
    EXPECT_EQ(w.prefs().GetInt("LengthUI"), c.after);
    // After a clear the guard watches the cleared balance: no further change.
    w.engine.Frame(0.02f);
    EXPECT_EQ(w.prefs().GetInt("LengthUI"), c.after);
    EXPECT_EQ(guard.guardedBalance(), c.after);
  }
}

}  // namespace
}  // namespace arena
