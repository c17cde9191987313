/*
 * Builds the shop, reward and bonus screens and the fight controls from one EconomyData table.
 * RegisterEconomyContent hands the engine builders that share the table through a shared_ptr, so
 * it lives as long as they do. ScreenFrame gives the three screens their coin count and way back,
 * and BuildItem makes a slot that BuildShop uses for plain items and extends for heroes. Buying a
 * hero is recorded in two steps through the preferences: first the item, then the hero's own flag.
 */
#include "content/EconomyContent.h"

#include <string>
#include <vector>

#include "content/FrontendUi.h"
#include "economy/BalanceGuard.h"
#include "economy/CoinBalanceLabel.h"
#include "economy/HeroControlsSelector.h"
#include "economy/HeroShopSlot.h"
#include "economy/JoystickSkin.h"
#include "economy/OwnedItemHider.h"
#include "economy/ProfileKeys.h"
#include "economy/RewardGrant.h"
#include "economy/RewardPopup.h"
#include "economy/ShopItem.h"
#include "economy/SkillCooldown.h"
#include "engine/Engine.h"
#include "engine/PrefStore.h"
#include "frontend/PrefsFlagSetter.h"
#include "frontend/sc.h"

namespace arena {
namespace {

using namespace ui;

// Shared by the hero sticks and the joystick skins, so both kinds of picture land on the same
// spot.
constexpr float kStickX = -471, kStickY = -189, kStickSize = 200;
const Color kUnderStick(1, 1, 1, 0.12f);

// The coin count and the way back, on every economy screen.
void ScreenFrame(Engine& e, GameObject& root) {
  root.AddComponent<CoinBalanceLabel>().label = Label(e, "Coins", "", 520, 320, &root, kYellow);
  sc& changer = e.CreateObject("SceneChanger").AddComponent<sc>();
  // FrontendAutopilot finds this button by path, such as "Shop/Back", so its name and its place
  // directly under the root must stay.
  OnClick(MakeButton(e, "Back", "BACK", -520, 320, &root), changer, &sc::ChangeScene,
          std::string("MainMenu"));
}

// An item's offer with its price and buy button, and the view once it is owned.
ShopItem& BuildItem(Engine& e, GameObject& parent, const std::string& name,
                    const std::string& title, int itemId, int price, float x, float y) {
  // The nesting of slot, "Offer" and "Buy" is a path FrontendAutopilot follows, for example
  // "Shop/Items/Item1/Offer/Buy".
  GameObject& slot = Panel(e, name, &parent, x, y);
  Label(e, "Title", title, 0, 40, &slot);
  GameObject& offer = Panel(e, "Offer", &slot);
  Label(e, "Price", std::to_string(price), 0, 0, &offer, kYellow);
  Button& buy = MakeButton(e, "Buy", "BUY", 0, -40, &offer);
  // Narrower than the slots' spacing, so neighbouring offers never share a press.
  Size(buy.gameObject(), 120, 44);
  GameObject& owned = Panel(e, "Owned", &slot);
  Label(e, "Caption", "OWNED", 0, 0, &owned);
  owned.SetActive(false);
  // Above the title, so neither covers the other.
  GameObject& badge = Size(Panel(e, "New", &slot, 0, 68), 60, 24);
  badge.AddComponent<TextLabel>().text = "NEW";

  ShopItem& item = slot.AddComponent<ShopItem>();
  item.price = price;
  item.itemId = itemId;
  item.offerObject = offer;
  item.ownedObject = owned;
  // BuildShop also gets the button back through this field, so it has to stay the object that
  // carries the Button.
  item.hideOnPurchase = buy.gameObject();
  OwnedItemHider& hider = slot.AddComponent<OwnedItemHider>();
  hider.target = badge;
  hider.itemId = itemId;
  // For heroes BuildShop adds a second listener that reads the result of Buy, so this one is
  // registered first.
  OnClick(buy, item, &ShopItem::Buy);
  return item;
}

void BuildShop(Engine& e, const EconomyData& data) {
  GameObject& root = Panel(e, "Shop");
  ScreenFrame(e, root);
  GameObject& items = Panel(e, "Items", &root, 0, 180);
  // Centres the row on its panel: three items 220 apart start at -0.5 * 220 * 2 = -220 and stand
  // at -220, 0 and 220. With no items the loop doesn't run and x goes unused.
  float x = -0.5f * 220 * static_cast<float>(data.items.size() - 1);
  for (const ShopItemEntry& entry : data.items) {
    BuildItem(e, items, "Item" + std::to_string(entry.id), entry.name, entry.id, entry.price, x, 0);
    x += 220;
  }

  // Heroes are bought as shop items; a purchase that went through also owns the hero.
  GameObject& heroes = Panel(e, "HeroShop", &root, 0, -120);
  PrefsFlagSetter& flags = root.AddComponent<PrefsFlagSetter>();
  // Eight heroes 150 apart run from -525 to 525.
  x = -0.5f * 150 * static_cast<float>(data.heroes.size() - 1);
  for (const HeroEntry& hero : data.heroes) {
    ShopItem& item = BuildItem(e, heroes, "Hero" + std::to_string(hero.index), hero.name,
                               hero.itemId, hero.price, x, 0);
    GameObject& slotObject = item.gameObject();
    GameObject& marker = Panel(e, "Selected", &slotObject, 0, -80);
    marker.AddComponent<Image>().sprite = "selected";
    marker.SetActive(false);
    HeroShopSlot& slot = slotObject.AddComponent<HeroShopSlot>();
    slot.slotHeroIndex = hero.index;
    // The slot works on the same two views as the ShopItem, so both scripts act on one pair of
    // objects.
    slot.lockedView = item.offerObject;
    slot.ownedView = item.ownedObject;
    slot.selectedMarker = marker;
    Button& buy = *item.hideOnPurchase->GetComponent<Button>();
    Ref<PrefsFlagSetter> setter(flags);
    Ref<ShopItem> bought(item);
    int itemId = hero.itemId;
    std::string heroKey = profile::OwnedHeroKey(hero.index);
    // Checks the stored item flag rather than the click itself, so a purchase that was refused
    // doesn't unlock the hero. The captures are copies and Refs because the click comes after
    // BuildShop has returned and may come after the objects are gone.
    buy.onClick.AddListener([setter, bought, itemId, heroKey] {
      if (setter && bought && bought->engine().prefs().GetInt(profile::OwnedItemKey(itemId)) == 1) {
        setter->SetFlag(heroKey);
      }
    });
    x += 150;
  }
}

void BuildReward(Engine& e, const RewardRange& range) {
  GameObject& root = Panel(e, "Reward");
  ScreenFrame(e, root);
  Label(e, "Title", "REWARD", 0, 120, &root);
  RewardGrant& grant = root.AddComponent<RewardGrant>();
  grant.minReward = range.min;
  grant.maxReward = range.max;
  // The label starts empty; this builder only hands it over with the range and draws no amount
  // itself.
  grant.label = Label(e, "Amount", "", 0, 40, &root, kYellow);
}

void BuildBonus(Engine& e, const RewardRange& range) {
  GameObject& root = Panel(e, "Bonus");
  ScreenFrame(e, root);
  // Visible from the start, and given to the popup below as the object to hide.
  GameObject& waiting = Panel(e, "Opening", &root);
  waiting.AddComponent<TextLabel>().text = "Opening...";
  RewardPopup& popup = root.AddComponent<RewardPopup>();
  popup.minReward = range.min;
  popup.maxReward = range.max;
  popup.hideOnStart = waiting;
  popup.label = Label(e, "Amount", "", 0, 40, &root, kYellow);
}

}  // namespace

GameObject& BuildControlsHud(Engine& e, const EconomyData& data) {
  GameObject& root = Panel(e, "Controls");
  root.AddComponent<BalanceGuard>();

  // One control set per hero: a stick and an attack button laid out for that hero.
  HeroControlsSelector& sets = root.AddComponent<HeroControlsSelector>();
  // Sets are appended in hero order, so a set's position in BtnJoystickCtrl equals the hero's
  // index. Each one starts inactive, so no hero's controls show until a set is switched on.
  for (const HeroEntry& hero : data.heroes) {
    GameObject& set = Panel(e, "BtnJoystickCtrl" + std::to_string(hero.index), &root);
    // The stick's and the skins' pictures lie faintly under the client's own stick, bottom left.
    Image& stick = Size(Panel(e, "Stick", &set, kStickX, kStickY), kStickSize, kStickSize)
                       .AddComponent<Image>();
    stick.sprite = "stick-" + std::to_string(hero.index);
    stick.color = kUnderStick;
    Button& attack = MakeButton(e, "Attack", "ATTACK", 500, -220, &set);
    attack.gameObject().GetComponent<Image>()->sprite = "attack-" + std::to_string(hero.index);
    set.SetActive(false);
    sets.BtnJoystickCtrl.emplace_back(set);
  }

  JoystickSkin& skin = root.AddComponent<JoystickSkin>();
  skin.indexKey = kJoystickSkinKey;
  // The images go into the list in order, so position i holds the picture "joystick-i".
  for (int i = 0; i < 3; ++i) {
    GameObject& image = Size(Panel(e, "JoystickSkin" + std::to_string(i), &root, kStickX, kStickY),
                             kStickSize, kStickSize);
    Image& picture = image.AddComponent<Image>();
    picture.sprite = "joystick-" + std::to_string(i);
    picture.color = kUnderStick;
    skin.ImageJoystick.emplace_back(image);
  }

  // Skill buttons press the input button of their name, which the avatar's skill animations and
  // the cooldowns listen to.
  float y = -100;
  // Buttons stack upwards from y = -100 in steps of 110: the second stands at 10, the third at
  // 120.
  for (const SkillEntry& entry : data.skills) {
    Button& button = MakeButton(e, entry.name, entry.name, 540, y, &root);
    GameObject& b = button.gameObject();
    Size(b, 160, 44);
    Ref<GameObject> self(b);
    // The data may give an empty list of button names; the skill's own name is then pressed
    // instead.
    std::string pressed = entry.buttonNames.empty() ? entry.name : entry.buttonNames.front();
    // The engine is reached through the button's Ref, so a click after the button is destroyed
    // does nothing.
    button.onClick.AddListener([self, pressed] {
      if (self) self->engine().input().TapButton(pressed);
    });
    // Covers its button exactly; its fill shows the cooldown left.
    GameObject& overlay = Size(Panel(e, "CooldownOverlay", &b), 160, 44);
    overlay.AddComponent<Image>().color = Color(0, 0, 0, 0.6f);
    SkillCooldown& cooldown = b.AddComponent<SkillCooldown>();
    // ParseEconomyData has checked that this list has one entry per hero.
    cooldown.perHeroCooldown = entry.perHeroCooldown;
    cooldown.buttonNames = entry.buttonNames;
    cooldown.countdownLabel = Label(e, "Countdown", "", 0, 0, &b);
    cooldown.cooldownOverlay = overlay;
    y += 110;
  }
  return root;
}

// Each builder captures its own copy of the pointer and dereferences it without a check, so data
// must not be null.
void RegisterEconomyContent(Engine& engine, std::shared_ptr<const EconomyData> data) {
  engine.RegisterScene("Shop", [data](Engine& e) { BuildShop(e, *data); });
  engine.RegisterScene("Reward", [data](Engine& e) { BuildReward(e, data->reward); });
  engine.RegisterScene("Bonus", [data](Engine& e) { BuildBonus(e, data->bonus); });
  engine.RegisterTemplate("ControlsHud",
                          [data](Engine& e) -> GameObject& { return BuildControlsHud(e, *data); });
}

}  // namespace arena
