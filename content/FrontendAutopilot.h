#pragma once
// Plays one player through the front end from what that player's own engine shows, pressing
// its buttons and driving its input package as a person would: the tutorial, name entry, a hero
// and an item bought in the shop, the hero chosen, a reward, the room board and the match (by
// the pilots of those scenes, when they are given), then the training ground until "wl".

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"

namespace arena {

class Engine;
class GameObject;

struct FlowPlan {
  std::string name = "Pilot";  // letters only: typed on the on-screen keyboard
  int hero = 1;                // bought in the shop, then chosen in the menu
  int itemId = 1;              // a shop item to buy
};

class FrontendAutopilot {
 public:
  struct Entry {
    std::string scene;
    std::string why;
  };
  // Plays a scene of another layer, once a frame; returns true once that scene's part is done
  // (the pilot then waits for the scene to change).
  using ScenePilot = std::function<bool(Engine&)>;

  FrontendAutopilot(Engine& engine, FlowPlan plan);

  // Where the room board and the match scene are, and their pilots; without them the flow goes
  // from the reward straight to the training ground.
  void SetScenePilot(const std::string& scene, ScenePilot pilot);
  void SetRoomBoardScene(const std::string& scene) { roomBoard_ = scene; }

  // Looks at the engine's scene and acts; call once after every Engine::Frame.
  void Step();
  // The player closes the game and opens it again: the program starts over from its first
  // scene with the same profile.
  void Restart(std::string why);

  const std::vector<Entry>& entered() const { return entered_; }
  bool finished() const;

 private:
  enum class Goal { Shop, ChooseHero, Reward, Match, Training, Done };

  void Entered(const std::string& scene);
  void Click(GameObject* button, std::string why);
  void PlayMenu();
  void PlayShop();
  void PlayName();
  void PlayTraining();
  std::string RoutingReason(const std::string& from, const std::string& to) const;

  Engine& engine_;
  FlowPlan plan_;
  std::string roomBoard_;
  std::vector<std::pair<std::string, ScenePilot>> pilots_;
  std::vector<Entry> entered_;
  std::string scene_;            // the scene the pilot last saw
  Ref<GameObject> sceneMarker_;  // the first object of that scene, gone once it is replaced
  std::string reason_;           // why the pending scene change happens, when the pilot caused it
  double sceneStart_ = 0;        // game time the current scene was entered
  double nextAttack_ = 0;
  bool sceneDone_ = false;  // this visit's work is done; waiting for the scene to change
  Goal goal_ = Goal::Shop;
  std::size_t typed_ = 0;  // letters of the name typed so far
};

// Finds an active object by its path of names from a root ("Shop/Items/Item1/Offer/Buy").
GameObject* FindPath(const Engine& engine, const std::string& path);

}  // namespace arena
