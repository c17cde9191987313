#pragma once
// Plays one player as a person would, through that player's own input package (axes and buttons
// by name) and from what that player's own engine shows: picks the team with fewer members,
// walks to the nearest enemy with the joystick while dragging the camera round, attacks in range,
// uses its skills, jumps now and then, boosts the objective and walks into a ready phase gate.
// It never reads another player's engine. Seeded, so a match repeats from its seeds.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "engine/Random.h"
#include "match/Teams.h"

namespace arena {

class Engine;
class GameManager;
class GameObject;
class PlayerCount;
class TeamMember;

class Autopilot {
 public:
  Autopilot(Engine& engine, std::uint64_t seed);

  // Sets this frame's input from what the engine shows; call before each Engine::Frame.
  void Drive();
  // Takes its hands off the controls.
  void Release() { Stop(); }

  // What it pressed, for summaries.
  int attacks() const { return attacks_; }
  int skills() const { return skills_; }
  const std::string& chosenTeam() const { return chosenTeam_; }

 private:
  enum class Goal { None, Enemy, Booster, Gate };
  void PickTeam();
  void Rebalance(const TeamMember& me);
  // Walks (and turns the camera) towards `target`; `speed` is the joystick deflection, 0..1.
  void Steer(GameObject& avatar, const Vector3& target, float speed);
  void Stop();
  GameObject* NearestEnemy(const TeamMember& me, const Vector3& from, float& distance);
  GameObject* ActiveObjective(Goal& goal);

  // Puts an axis at 0 unless it is there already (a set costs two look-ups by name); a -0 left
  // by steering is set again, so what the axis reads is exactly what a set would leave.
  void CentreAxis(const std::string& name);

  Engine& engine_;
  Random random_;
  // The input names, built once rather than on every set.
  const std::string horizontal_ = "Horizontal";
  const std::string vertical_ = "Vertical";
  const std::string mouseX_ = "MouseX";
  const std::string mouseY_ = "MouseY";
  double teamPickAt_ = -1;
  double nextTeamTry_ = 0;
  double nextRebalance_ = 0;
  double nextAttack_ = 0;
  double nextSkill_ = 0;
  double nextJump_ = 0;
  double objectiveUntil_ = 0;
  double nextObjectiveThought_ = 0;
  bool objectiveMinded_ = false;
  int attacks_ = 0;
  int skills_ = 0;
  std::string chosenTeam_;
  MemberIndex members_;
  // What the screen's lobby and game manager were found as, held between looks.
  Ref<PlayerCount> lobby_;
  Ref<GameManager> manager_;
};

}  // namespace arena
