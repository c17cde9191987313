/*
 * Turns what one engine shows into axis values and button taps, one Drive call at a time. Drive
 * first handles the waiting states (no team, parked avatar, lobby not started), which centre the
 * axes and return; past them it settles on one goal, steers, then taps buttons. PickTeam,
 * Rebalance and NearestEnemy read members_, so Drive must refresh it before calling them. The
 * timers hold absolute engine times and share one random generator, so adding or reordering draws
 * changes how a seeded match plays out.
 */
#include "match/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "match/GameManager.h"
#include "match/HeldByName.h"
#include "match/ObjectiveProgress.h"
#include "match/PlayerCount.h"
#include "match/TeamMember.h"
#include "match/Teams.h"
#include "room/AvatarController.h"

namespace arena {
namespace {

constexpr float kAttackRange = 4.2f;
constexpr float kSkillRange = 9;
constexpr float kParked = -100;  // below this an avatar is waiting or respawning

bool InArena(const GameObject& o) {
  return o.transform().position().y > kParked;
}

// Writes the horizontal direction to out and returns the horizontal length: (3, 5, 4) gives (0.6,
// 0, 0.8) and 5. Lengths up to 1e-4 skip the division, so out stays almost zero instead of blowing
// up.
float Flat(const Vector3& v, Vector3& out) {
  out = {v.x, 0, v.z};
  float length = out.Magnitude();
  if (length > 1e-4f) out = out / length;
  return length;
}

}  // namespace

Autopilot::Autopilot(Engine& engine, std::uint64_t seed) : engine_(engine), random_(seed) {}

void Autopilot::CentreAxis(const std::string& name) {
  Input& input = engine_.input();
  const float now = input.GetAxisRaw(name);
  if (now != 0 || std::signbit(now)) input.SetAxis(name, 0);
}

void Autopilot::Stop() {
  // Hands off: most frames they are off already, and an axis never set reads 0 as well.
  CentreAxis(horizontal_);
  CentreAxis(vertical_);
  CentreAxis(mouseX_);
  CentreAxis(mouseY_);
}

void Autopilot::PickTeam() {
  const double now = engine_.time();
  // A negative teamPickAt_ means no delay has been drawn yet; it is drawn once and then holds for
  // every later call.
  if (teamPickAt_ < 0) teamPickAt_ = now + random_.Range(0.5f, 4.0f);
  if (now < teamPickAt_ || now < nextTeamTry_) return;
  const TeamLists& lists = members_.Gather();
  std::string team;
  if (lists.red.size() != lists.blue.size()) {
    team = lists.red.size() < lists.blue.size() ? "Red" : "Blue";
  } else {
    team = random_.Range(0, 2) == 0 ? "Red" : "Blue";
  }
  chosenTeam_ = team;
  engine_.input().TapButton(team);
  nextTeamTry_ = now + 2;  // the zone gives the code on landing; try again if it did not
}

void Autopilot::Rebalance(const TeamMember& me) {
  // Players who picked at the same moment may stack one side; the one who sees it moves over.
  const double now = engine_.time();
  if (now < nextRebalance_) return;
  nextRebalance_ = now + random_.Range(1.5f, 3.0f);
  const TeamLists& lists = members_.Gather();
  const bool blue = IsBlueSide(me.teamCode);
  const std::size_t mine = blue ? lists.blue.size() : lists.red.size();
  const std::size_t theirs = blue ? lists.red.size() : lists.blue.size();
  // A lead of one is left alone, since moving at 3 to 2 would only mirror it. At 4 to 2 the move
  // gives 3 to 3.
  if (mine > theirs + 1) {
    chosenTeam_ = blue ? "Red" : "Blue";
    engine_.input().TapButton(chosenTeam_);
  }
}

void Autopilot::Steer(GameObject& avatar, const Vector3& target, float speed) {
  Input& input = engine_.input();
  Vector3 to;
  Flat(target - avatar.transform().position(), to);
  auto* controller = avatar.GetComponent<AvatarController>();
  // The axes are relative to the camera; without a camera target, world +z counts as forward.
  Vector3 forward{0, 0, 1};
  if (controller != nullptr && controller->cameraTarget) {
    Flat(controller->cameraTarget->transform().forward(), forward);
  }
  const Vector3 right = Vector3::Cross(Vector3::Up(), forward);
  input.SetAxis(horizontal_, Vector3::Dot(to, right) * speed);
  input.SetAxis(vertical_, Vector3::Dot(to, forward) * speed);
  // Drag the camera round towards where it walks, as a thumb on the screen would.
  const float angle = std::atan2(Vector3::Dot(to, right), Vector3::Dot(to, forward)) * kRadToDeg;
  input.SetAxis(mouseX_, std::clamp(angle / 30.0f, -1.0f, 1.0f));
  CentreAxis(mouseY_);
}

GameObject* Autopilot::NearestEnemy(const TeamMember& me, const Vector3& from, float& distance) {
  GameObject* best = nullptr;
  // Stays at 1e9 when no enemy qualifies, so callers must test the returned pointer as well.
  distance = 1e9f;
  const bool blue = IsBlueSide(me.teamCode);
  for (TeamMember* other : members_.All()) {
    GameObject* o = &other->gameObject();
    if (other == &me || !HasTeam(other->teamCode)) continue;
    if (IsBlueSide(other->teamCode) == blue || !InArena(*o)) continue;
    const float d = Vector3::Distance(o->transform().position(), from);
    if (d < distance) {
      distance = d;
      best = o;
    }
  }
  return best;
}

GameObject* Autopilot::ActiveObjective(Goal& goal) {
  GameManager* gm = FindHeld(engine_, manager_, "GameController");
  if (gm == nullptr || !gm->objective || gm->objective->locked) return nullptr;
  ObjectiveProgress& objective = *gm->objective;
  const auto phase = static_cast<std::size_t>(objective.phase);
  // A gate counts only at full progress and with an entry for the current phase; the bound check
  // comes before indexing. It wins over an active booster, and goal is written only when an object
  // is returned.
  if (objective.progress >= 100 && phase < objective.readyObjects.size()) {
    GameObject* gate = objective.readyObjects[phase].get();
    if (gate != nullptr && gate->activeInHierarchy()) {
      goal = Goal::Gate;
      return gate;
    }
  }
  for (const Ref<GameObject>& booster : {objective.openObjectA, objective.openObjectB}) {
    if (booster && booster->activeInHierarchy()) {
      goal = Goal::Booster;
      return booster.get();
    }
  }
  return nullptr;
}

void Autopilot::Drive() {
  Input& input = engine_.input();
  // One look at the avatars serves the whole drive: it only sets input, which changes none.
  members_.Refresh(engine_);
  TeamMember* me = members_.Local();
  if (me == nullptr) return;
  GameObject& avatar = me->gameObject();
  const double now = engine_.time();
  if (me->teamCode.empty()) {
    Stop();
    PickTeam();
    return;
  }
  if (!InArena(avatar)) {
    Stop();
    return;
  }
  PlayerCount* lobby = FindHeld(engine_, lobby_, "PlayerCount");
  // A missing lobby counts as a started match, so play goes on without one.
  if (lobby != nullptr && !lobby->matchStarted) {
    Stop();
    Rebalance(*me);
    return;
  }

  const Vector3 here = avatar.transform().position();
  float enemyDistance = 0;
  GameObject* enemy = NearestEnemy(*me, here, enemyDistance);
  Goal objectiveGoal = Goal::None;
  GameObject* objective = ActiveObjective(objectiveGoal);

  // Now and then it turns to the objective for a while, unless an enemy is at arm's length.
  if (now >= nextObjectiveThought_) {
    nextObjectiveThought_ = now + random_.Range(4.0f, 8.0f);
    // A later thought that misses the 0.3 chance ends the objective spell at once, even if
    // objectiveUntil_ still lies ahead.
    objectiveMinded_ = random_.Value() < 0.3f;
    if (objectiveMinded_) objectiveUntil_ = now + random_.Range(3.0f, 6.0f);
  }
  const bool enemyClose = enemy != nullptr && enemyDistance < 10;
  Goal goal = Goal::None;
  // A ready gate needs no objective spell, only the absence of a close enemy. Gates are all caught
  // here, so the next branch sees boosters only.
  if (objective != nullptr && objectiveGoal == Goal::Gate && !enemyClose) {
    goal = Goal::Gate;
  } else if (objective != nullptr && objectiveMinded_ && now < objectiveUntil_ && !enemyClose) {
    goal = Goal::Booster;
  } else if (enemy != nullptr) {
    goal = Goal::Enemy;
  }

  if (goal == Goal::Gate || goal == Goal::Booster) {
    Vector3 spot = objective->transform().position();
    // Height is left out, so an objective above or below the avatar can still be reached.
    const float d = Vector3::Distance({spot.x, 0, spot.z}, {here.x, 0, here.z});
    if (d > 1.5f) {
      // Slows on approach: 6 units away gives 0.65, and full speed holds from about 10.2 units.
      Steer(avatar, spot, std::min(1.0f, d / 12.0f + 0.15f));
    } else {
      Stop();
    }
  } else if (goal == Goal::Enemy) {
    const Vector3 at = enemy->transform().position();
    if (enemyDistance > 3.2f) {
      Steer(avatar, at, std::min(1.0f, enemyDistance / 15.0f + 0.2f));
    } else {
      Steer(avatar, at, 0.12f);  // keeps facing it without pushing through
    }
    // Attack and skill have separate timers, so both can be tapped in one frame when the enemy is
    // within attack range.
    if (enemyDistance < kAttackRange && now >= nextAttack_) {
      input.TapButton("Attack");
      ++attacks_;
      nextAttack_ = now + random_.Range(0.8f, 1.1f);
    }
    if (enemyDistance < kSkillRange && now >= nextSkill_) {
      static const char* const kSkills[] = {"Skill1", "Skill2", "Ulti"};
      input.TapButton(kSkills[random_.Range(0, 3)]);
      ++skills_;
      nextSkill_ = now + random_.Range(3.0f, 6.0f);
    }
  } else {
    // With no goal it drifts towards the arena's origin.
    Steer(avatar, {0, 0, 0}, 0.4f);
  }
  if (now >= nextJump_) {
    // nextJump_ starts at 0, so the first pass only schedules a jump.
    if (nextJump_ > 0) input.TapButton("Jump");
    nextJump_ = now + random_.Range(4.0f, 10.0f);
  }
}

}  // namespace arena
