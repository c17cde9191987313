#pragma once
// The match's part of the game's content: what the avatar template carries for the match (team,
// health, hero stats, hit volumes and the skill launcher), the match objects of "SampleScene"
// (lobby, clock, objective with its phase gates and boosters, base zones, revive volumes, damage
// and minor hit zones, roster, room board), and the templates the match spawns (attacks, death
// tokens, floating numbers, the respawn effect).

#include <string>

#include "content/MatchHeroTable.h"
#include "content/SampleScene.h"
#include "services/ServicesSettings.h"

namespace arena {

class Engine;
class GameManager;
class GameObject;
class MatchClock;
class ObjectiveProgress;
class PlayerCount;
struct AvatarParts;

// Template names.
inline constexpr const char* kRedDeathToken = "RedDeathToken";    // tagged "EditorOnly"
inline constexpr const char* kBlueDeathToken = "BlueDeathToken";  // tagged "Respawn"
inline constexpr const char* kSkillBolt = "SkillBolt";
// Buttons the match's avatar answers besides the room's: none; its attacks ride on the room's
// "Attack", "Skill1", "Skill2" and "Ulti" states.

struct MatchContentOptions {
  MatchHeroTable heroes;
  services::ServicesSettings services;
  // The lobby's starting countdown in seconds (the labels switch at 40).
  int lobbyCountdown = 45;
};

// The shipped tables and service settings; throws MatchHeroTableError or services::SettingsError
// naming the file and the field.
MatchContentOptions DefaultMatchContent();

void AddMatchAvatarParts(Engine& engine, AvatarParts& avatar, const MatchContentOptions& options);

struct MatchSceneObjects {
  GameObject* gameController = nullptr;
  GameManager* gameManager = nullptr;
  ObjectiveProgress* objective = nullptr;
  MatchClock* clock = nullptr;
  PlayerCount* lobby = nullptr;
};
MatchSceneObjects AddMatchSceneObjects(Engine& engine, SampleSceneObjects& scene,
                                       const MatchContentOptions& options);

void RegisterMatchTemplates(Engine& engine);

// "SampleScene" and the avatar template with the match in them, and the match's templates.
// Call after RegisterRoomContent, with the same room options.
void RegisterMatchContent(Engine& engine, RoomContentOptions room, MatchContentOptions match);

}  // namespace arena
