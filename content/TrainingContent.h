#pragma once
// The training ground "Train": bots picked by loadout, the wave countdown that releases the
// shooting bots, practice targets, the hit counter that opens the objective, and the way back.
// Its tuning is TrainingGround.json under content/.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/EconomyData.h"
#include "engine/Math.h"

namespace arena {

class Engine;

struct HoppingBotTuning {
  float moveSpeed = 3;
  float minJumpForce = 5;
  float maxJumpForce = 10;
  float minJumpInterval = 2;
  float maxJumpInterval = 5;
};

struct MapVariant {
  std::string name;
  Color color;
  std::vector<std::array<float, 3>> cover;  // positions of cover blocks
};

struct TrainingData {
  int waveSeconds = 3;
  int targetHealth = 100;
  std::vector<std::array<float, 3>> practiceTargets;
  bool counterDelayedStart = true;
  int attackDamage = 25;
  int botShotDamage = 5;
  HoppingBotTuning hoppingBot;
  std::string iconA, iconB;
  std::array<bool, 2> shooterFastFire{true, false};  // the two shooting bots of the loadouts
  std::vector<MapVariant> maps;
};

TrainingData ParseTrainingData(const std::string& json);
TrainingData LoadTrainingData(const std::filesystem::path& dir = ContentDataDir());

void RegisterTrainingContent(Engine& engine, std::shared_ptr<const EconomyData> economy);

}  // namespace arena
