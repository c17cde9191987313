/*
 * Plays through the front end by pressing its buttons, one small action per call of Step. Step
 * first notices a new or reloaded scene and records it with the reason it was entered, then hands
 * over to a registered pilot or to the built-in play for that scene. The goal carries the plan
 * across visits to the menu: shop, reward, choosing the hero, match, training. The run counts as
 * finished once the scene "wl" has been entered.
 */
#include "content/FrontendAutopilot.h"

#include <cctype>
#include <limits>
#include <sstream>

#include "content/FrontendContent.h"
#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/InputField.h"
#include "engine/PrefStore.h"
#include "engine/TextLabel.h"

namespace arena {

// The first name is looked up in the whole engine, the rest as children. An inactive object on the
// way gives null, so callers can treat a hidden button as one that isn't there.
GameObject* FindPath(const Engine& engine, const std::string& path) {
  std::stringstream parts(path);
  std::string name;
  GameObject* at = nullptr;
  while (std::getline(parts, name, '/')) {
    at = at == nullptr ? engine.Find(name) : at->FindChild(name);
    if (at == nullptr || !at->activeInHierarchy()) return nullptr;
  }
  return at;
}

FrontendAutopilot::FrontendAutopilot(Engine& engine, FlowPlan plan)
    : engine_(engine), plan_(std::move(plan)) {}

void FrontendAutopilot::SetScenePilot(const std::string& scene, ScenePilot pilot) {
  pilots_.emplace_back(scene, std::move(pilot));
}

bool FrontendAutopilot::finished() const {
  return scene_ == "wl";
}

// The order of the tests matters: specific pairs of scenes come before the tests on the target
// alone, so a move from SampleScene to Train gets its own reason rather than the general one.
std::string FrontendAutopilot::RoutingReason(const std::string& from, const std::string& to) const {
  if (from.empty()) return "the program's first scene";
  if (from == kFirstScene && to == "Tutorial") return "first run: the tutorial is not done";
  if (from == kFirstScene && to == kNameScene) return "the tutorial is done: name entry";
  if (from == kNameScene && to == "MainMenu") return "a name is stored";
  if (from == roomBoard_ && to == "SampleScene") {
    return "room " + std::to_string(engine_.prefs().GetInt("Room")) + " tapped on the room board";
  }
  if (from == "SampleScene" && to == "SampleScene") {
    // The stored count starts from zero, so a value of 1 reads as attempt 2.
    return "no room joined: the connection manager tries the room's next name (attempt " +
           std::to_string(engine_.prefs().GetInt("SGM") + 1) + ")";
  }
  if (from == "SampleScene" && to == "Train") {
    return engine_.prefs().GetInt("kntl") == 1
               ? "no match could start (\"kntl\" 1): the training ground meanwhile"
               : "the match scene sent the player to the training ground";
  }
  if (to == "Train") return "sent to the training ground";
  if (to == "wl") return "every bot is down";
  if (to == "Full") return "the room is full or its match is running";
  if (to == "Lag") return "connection lost or an integrity check failed";
  return "loaded by the scene " + from;
}

void FrontendAutopilot::Entered(const std::string& scene) {
  // A reason left by a click or a restart wins over one worked out from the two scenes. This must
  // run before scene_ is overwritten, as it still needs the scene being left.
  std::string why = reason_.empty() ? RoutingReason(scene_, scene) : reason_;
  entered_.push_back({scene, why});
  scene_ = scene;
  reason_.clear();
  sceneStart_ = engine_.time();
  sceneDone_ = false;
  typed_ = 0;
  nextAttack_ = 0;
  // Reaching the training ground by any route sets the goal, so a later visit to the menu leads
  // back to training.
  if (scene == "Train") goal_ = Goal::Training;
  if (scene == "Full" || scene == "Lag") {
    // A failed join ends the match step; the flow carries on from the menu.
    if (goal_ == Goal::Match) goal_ = Goal::Training;
  }
}

// A null button is simply skipped, which lets Step try again on a later call. The reason is kept
// only if a scene load is now pending and no earlier reason is waiting.
void FrontendAutopilot::Click(GameObject* button, std::string why) {
  if (button == nullptr) return;
  if (Button* b = button->GetComponent<Button>(); b != nullptr && b->Click()) {
    if (!engine_.pendingSceneName().empty() && reason_.empty()) reason_ = std::move(why);
  }
}

void FrontendAutopilot::Restart(std::string why) {
  engine_.LoadScene(kFirstScene);
  reason_ = std::move(why);
}

void FrontendAutopilot::Step() {
  const std::string& active = engine_.activeSceneName();
  // A scene loaded again under the same name (a retry) shows as its first object gone.
  bool reloaded = sceneMarker_.WasSet() && !sceneMarker_;
  if (active != scene_ || reloaded) {
    Entered(active);
    std::vector<GameObject*> objects = engine_.AllObjects();
    // In a scene without objects the marker stays unset, so a reload of it under the same name
    // isn't noticed.
    sceneMarker_ = objects.empty() ? Ref<GameObject>() : Ref<GameObject>(objects.front());
  }
  // While a load is pending nothing more is pressed in the scene being left.
  if (sceneDone_ || !engine_.pendingSceneName().empty()) return;
  for (auto& [scene, pilot] : pilots_) {
    if (scene == active) {
      // A pilot is called on each Step until it returns true. The built-in play is skipped for its
      // scene either way, and entering the scene again starts the pilot afresh.
      if (pilot(engine_)) sceneDone_ = true;
      return;
    }
  }
  if (active == "Tutorial") {
    // The DONE button shows once the tutorial's last steps are revealed.
    Click(FindPath(engine_, "Tutorial/Done"), "tutorial finished with DONE");
  } else if (active == kNameScene) {
    PlayName();
  } else if (active == "MainMenu") {
    PlayMenu();
  } else if (active == "Shop") {
    PlayShop();
  } else if (active == "Reward") {
    // The goal changes before the click, so the menu goes on to the hero even if this click has to
    // be repeated.
    goal_ = Goal::ChooseHero;
    Click(FindPath(engine_, "Reward/Back"), "reward collected: back to the menu");
  } else if (active == "Train") {
    PlayTraining();
  } else if (active == "Full" || active == "Lag") {
    Click(FindPath(engine_, active + "/Back"), "back to the menu from the exit");
  }
}

// One letter goes in per call. For "Max" the presses are KeyM and KeyShift, then KeyA, then KeyX;
// the keys are named by capitals whatever the shift state.
void FrontendAutopilot::PlayName() {
  // Types the name on the on-screen keyboard: shift is on at first, so the first letter is a
  // capital; shift goes off for the rest.
  if (typed_ < plan_.name.size()) {
    char c = plan_.name[typed_];
    std::string key(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    Click(FindPath(engine_, "NameEntry/Keyboard/Key" + key), "");
    if (typed_ == 0) Click(FindPath(engine_, "NameEntry/Keyboard/KeyShift"), "");
    ++typed_;
    return;
  }
  Click(FindPath(engine_, "NameEntry/Ok"), "name \"" + plan_.name + "\" entered and accepted");
}

void FrontendAutopilot::PlayMenu() {
  switch (goal_) {
    case Goal::Shop:
      Click(FindPath(engine_, "MainMenu/Shop"), "to buy a hero and an item");
      return;
    case Goal::ChooseHero: {
      // The select button shows once the menu has seen that the hero is owned.
      GameObject* select =
          FindPath(engine_, "MainMenu/Heroes/Hero" + std::to_string(plan_.hero) + "/Owned/Select");
      if (select == nullptr) return;
      Click(select, "");
      // The menu stays open after selecting, so the next Step finds the match as its goal.
      goal_ = Goal::Match;
      return;
    }
    case Goal::Reward:
      Click(FindPath(engine_, "MainMenu/Reward"), "to collect a reward");
      return;
    case Goal::Match: {
      goal_ = Goal::Training;  // whatever the match brings, training comes next
      // The room board is used only when it is named and registered. Otherwise PLAY is pressed
      // only if a pilot for SampleScene exists; without one nothing is pressed, and the next Step
      // heads for training.
      if (!roomBoard_.empty() && engine_.HasScene(roomBoard_)) {
        Click(FindPath(engine_, "MainMenu/Rooms"), "to pick a room on the room board");
        return;
      }
      for (auto& [scene, pilot] : pilots_) {
        if (scene == "SampleScene") {
          Click(FindPath(engine_, "MainMenu/Play"), "PLAY: to the match");
          return;
        }
      }
      return;
    }
    case Goal::Training:
      Click(FindPath(engine_, "MainMenu/Train"), "to the training ground");
      return;
    case Goal::Done:
      return;
  }
}

void FrontendAutopilot::PlayShop() {
  std::string hero = "Shop/HeroShop/Hero" + std::to_string(plan_.hero) + "/Offer/Buy";
  std::string item = "Shop/Items/Item" + std::to_string(plan_.itemId) + "/Offer/Buy";
  // One purchase per call, the hero first. A Buy button still showing is pressed again on the next
  // Step; only when neither can be found does the goal move on.
  if (GameObject* b = FindPath(engine_, hero)) return Click(b, "");
  if (GameObject* b = FindPath(engine_, item)) return Click(b, "");
  goal_ = Goal::Reward;
  Click(FindPath(engine_, "Shop/Back"), "hero and item bought: back to the menu");
}

void FrontendAutopilot::PlayTraining() {
  GameObject* trainee = engine_.FindWithTag("Player");
  if (trainee == nullptr) return;
  Vector3 at = trainee->transform().position();
  GameObject* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (GameObject* bot : engine_.FindAllWithTag("Bot")) {
    Vector3 d = bot->transform().position() - at;
    // Height is dropped, so distance and direction are measured on the ground.
    d.y = 0;
    if (d.Magnitude() < best) {
      best = d.Magnitude();
      nearest = bot;
    }
  }
  Input& input = engine_.input();
  if (nearest == nullptr) {
    // With no bot left the stick is put back to the centre, so the trainee isn't left walking.
    input.SetAxis("Horizontal", 0);
    input.SetAxis("Vertical", 0);
    return;
  }
  Vector3 d = nearest->transform().position() - at;
  d.y = 0;
  if (best > 1.2f) {
    // Scales the offset to length 1: an offset of (3, 0, 4) has length 5 and gives the axes 0.6
    // and 0.8. The test above keeps the divisor well away from zero.
    Vector3 n = d * (1 / best);
    input.SetAxis("Horizontal", n.x);
    input.SetAxis("Vertical", n.z);
    return;
  }
  input.SetAxis("Horizontal", 0);
  input.SetAxis("Vertical", 0);
  if (engine_.time() >= nextAttack_) {
    input.TapButton("Attack");
    // Allows at most about four attacks a second; entering a scene resets the time, so the first
    // one there needs no wait.
    nextAttack_ = engine_.time() + 0.25;
  }
}

}  // namespace arena
