#pragma once
// The avatar template: the one networked object every player spawns on joining a room. It carries
// all eight hero models (only the owner's hero shows), the movement, animation, hero and name
// components with the sync components that share them, the camera target, the name tag and the
// local player's camera effects.

#include <array>

namespace arena {

class Animator;
class AnimSync;
class AvatarController;
class Engine;
class GameObject;
class HeroModelSelector;
class NameScript;

inline constexpr const char* kAvatarTemplate = "PlayerAvatar";
inline constexpr int kHeroCount = 8;

// What later builders attach to: the match adds its parts to these.
struct AvatarParts {
  GameObject* root = nullptr;
  GameObject* character = nullptr;  // the model child with its own transform sync
  GameObject* cameraTarget = nullptr;
  GameObject* nameTag = nullptr;
  std::array<GameObject*, kHeroCount> heroModels{};
  std::array<Animator*, kHeroCount> animators{};  // one per hero model, with its clips
  AvatarController* controller = nullptr;
  AnimSync* animSync = nullptr;
  HeroModelSelector* heroModelSelector = nullptr;
  NameScript* nameScript = nullptr;
};

// Builds the avatar's movement, animation and look; returns the parts for further builders.
AvatarParts BuildAvatarParts(Engine& engine);
// The template's builder.
GameObject& BuildAvatar(Engine& engine);
void RegisterAvatarTemplate(Engine& engine);

}  // namespace arena
