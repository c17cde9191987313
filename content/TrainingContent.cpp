/*
 * Turns the training ground's JSON tuning into checked data and builds the "Train" scene from it.
 * Registration loads the file once, registers the projectile and effect templates, and keeps the
 * data for the scene builder, which can then run again for each visit. The builder creates the
 * ground, map variants, player, bots, countdown and hit counter, and links them through component
 * fields. Components refer to templates by name, so the names registered and the names assigned
 * have to agree. Shooting bots are collected as they are built and then passed to the wave, so
 * they must come first.
 */
#include "content/TrainingContent.h"

#include "content/EconomyContent.h"
#include "content/FrontendUi.h"
#include "engine/Animator.h"
#include "engine/BoxCollider.h"
#include "engine/CapsuleCollider.h"
#include "engine/Engine.h"
#include "engine/MeshRenderer.h"
#include "engine/Rigidbody.h"
#include "frontend/sc.h"
#include "match/DamageSource.h"
#include "match/FloatingNumber.h"
#include "match/ObjectiveProgress.h"
#include "match/TrainingReturnBanner.h"
#include "training/BotShooter.h"
#include "training/BotsClearedWatcher.h"
#include "training/HoppingBot.h"
#include "training/RDMAI.h"
#include "training/RandomMap.h"
#include "training/TrainingAvatar.h"
#include "training/TrainingTarget.h"
#include "training/TrainingTargetCounter.h"
#include "training/TrainingWave.h"

namespace arena {

// Checks how fields relate to each other as well as single values, so the scene builder can use
// the result without checking again.
TrainingData ParseTrainingData(const std::string& json) {
  DataReader r = DataReader::Parse("TrainingGround.json", json);
  TrainingData d;
  d.waveSeconds = r.Int("waveSeconds", 0);
  d.targetHealth = r.Int("targetHealth", 51);  // the weakest draw keeps at least 1
  d.counterDelayedStart = r.Bool("counterDelayedStart");
  d.attackDamage = r.Int("attackDamage", 1);
  d.botShotDamage = r.Int("botShotDamage", 0);
  DataReader hop = r.Object("hoppingBot");
  d.hoppingBot = {hop.Float("moveSpeed"), hop.Float("minJumpForce"), hop.Float("maxJumpForce"),
                  hop.Float("minJumpInterval"), hop.Float("maxJumpInterval")};
  if (d.hoppingBot.maxJumpForce < d.hoppingBot.minJumpForce) {
    hop.Fail("maxJumpForce", "is below minJumpForce");
  }
  // Written as !(x > 0) so that a value that is not a number fails along with zero and negatives.
  // Equal limits are accepted: 2 and 2 pass, while a minimum of 5 with a maximum of 2 does not.
  if (!(d.hoppingBot.minJumpInterval > 0) ||
      d.hoppingBot.maxJumpInterval < d.hoppingBot.minJumpInterval) {
    hop.Fail("minJumpInterval", "must be positive and not above maxJumpInterval");
  }
  DataReader icons = r.Object("loadoutIcons");
  d.iconA = icons.String("A");
  d.iconB = icons.String("B");
  std::vector<DataReader> shooters = r.Array("shooters");
  if (shooters.size() != 2) r.Fail("shooters", "must list the two shooting bots");
  // Entry 0 becomes ShooterA and entry 1 ShooterB in BuildTrain. The size check above is what
  // makes these two indexes valid.
  for (std::size_t i = 0; i < 2; ++i) d.shooterFastFire[i] = shooters[i].Bool("fastFire");
  d.practiceTargets = r.Points("practiceTargets");
  for (const DataReader& m : r.Array("maps")) {
    std::vector<float> c = m.Floats("color");
    // The next line reads c[0] to c[2], so exactly three parts are needed. Alpha is not taken from
    // the file and is set to 1.
    if (c.size() != 3) m.Fail("color", "must be [r, g, b]");
    d.maps.push_back({m.String("name"), Color(c[0], c[1], c[2], 1), m.Points("cover")});
  }
  if (d.maps.empty()) r.Fail("maps", "is empty");
  return d;
}

TrainingData LoadTrainingData(const std::filesystem::path& dir) {
  return ParseTrainingData(ReadDataFile(dir / "TrainingGround.json"));
}

namespace {

using ui::Label;
using ui::Panel;

// The same constants register the templates and name them in the components, so both sides change
// together. The last three also name the animation their object plays.
constexpr const char* kBolt = "TrainingBolt";
constexpr const char* kBotShot = "BotShot";
constexpr const char* kBotShotFast = "BotShotFast";
constexpr const char* kWreck = "TargetWreck";
constexpr const char* kTick = "WaveTick";
constexpr const char* kGo = "WaveStart";

// A short-lived hit volume of a team (tag) with its damage.
GameObject& HitVolume(Engine& e, const std::string& name, const std::string& tag, int damage) {
  GameObject& o = e.CreateObject(name);
  o.SetTag(tag);
  Rigidbody& body = o.AddComponent<Rigidbody>();
  body.isKinematic = true;
  body.useGravity = false;
  o.AddComponent<BoxCollider>().size = Vector3(2, 2, 2);
  o.AddComponent<DamageSource>().damage.Set(damage);
  return o;
}

void RegisterTemplates(Engine& engine, const TrainingData& d) {
  // Copied to plain ints so that the template lambdas, which run after this function has returned,
  // do not hold a reference to d.
  int attack = d.attackDamage;
  int shot = d.botShotDamage;
  engine.RegisterTemplate(
      kBolt, [attack](Engine& e) -> GameObject& { return HitVolume(e, kBolt, "Finish", attack); });
  // Each name points to a string constant, so capturing the pointer is enough. Both shots get the
  // same damage and tag here; the separate names let BotShooter hold one template for fast fire
  // and one for normal fire.
  for (const char* name : {kBotShot, kBotShotFast}) {
    engine.RegisterTemplate(name, [name, shot](Engine& e) -> GameObject& {
      GameObject& o = HitVolume(e, name, "GameController", shot);
      // Set for bot shots only; the player's bolt keeps the component's default.
      o.GetComponent<DamageSource>()->removeOnHit = true;
      return o;
    });
  }
  for (const char* name : {kWreck, kTick, kGo}) {
    engine.RegisterTemplate(name, [name](Engine& e) -> GameObject& {
      GameObject& o = e.CreateObject(name);
      o.AddComponent<Animator>().Play(name);
      return o;
    });
  }
}

// A bot that the player can take down: a target's health and a volume its hits land in.
TrainingTarget& Destructible(Engine& e, GameObject& bot, int health) {
  bot.SetTag("Bot");
  // A trigger detects overlap without pushing, so solid contact is left to other colliders.
  // Hopping bots already carry a solid box when this one is added; shooters and practice targets
  // have just this one.
  BoxCollider& hits = bot.AddComponent<BoxCollider>();
  hits.isTrigger = true;
  hits.size = Vector3(1.6f, 2.2f, 1.6f);
  TrainingTarget& target = bot.AddComponent<TrainingTarget>();
  target.health = health;
  target.deathTemplate = kWreck;
  GameObject& bar = e.CreateObject("HealthBar", &bot);
  bar.transform().SetLocalPosition(Vector3(0, 1.6f, 0));
  target.healthBar = bar.AddComponent<Image>();
  target.healthBar->sprite = "health";
  target.healthLabel = bar.AddComponent<TextLabel>();
  return target;
}

GameObject& HoppingBotAt(Engine& e, const TrainingData& d, const std::string& name, float x) {
  GameObject& bot = e.CreateObject(name);
  bot.transform().SetPosition(Vector3(x, 1, 30));
  Rigidbody& body = bot.AddComponent<Rigidbody>();
  // Keeps the bot upright: without it, a landing or a bump against cover could tip the body over.
  body.freezeRotationX = body.freezeRotationY = body.freezeRotationZ = true;
  bot.AddComponent<BoxCollider>();
  HoppingBot& hop = bot.AddComponent<HoppingBot>();
  hop.moveSpeed = d.hoppingBot.moveSpeed;
  hop.minJumpForce = d.hoppingBot.minJumpForce;
  hop.maxJumpForce = d.hoppingBot.maxJumpForce;
  hop.minJumpInterval = d.hoppingBot.minJumpInterval;
  hop.maxJumpInterval = d.hoppingBot.maxJumpInterval;
  Destructible(e, bot, d.targetHealth);
  return bot;
}

// Returns the bot and also appends its BotShooter to the caller's list, which later goes to the
// wave. A shooter missing from that list would not be released.
GameObject& ShooterBotAt(Engine& e, const TrainingData& d, const std::string& name, float x,
                         bool fastFire, std::vector<Ref<BotShooter>>& shooters) {
  GameObject& bot = e.CreateObject(name);
  bot.transform().SetPosition(Vector3(x, 1, 40));
  // Faces back along z, towards the trainee at the origin. The muzzle's local offset turns with
  // the bot, so for ShooterA at (-6, 1, 40) the muzzle ends up near (-6, 1.5, 38.8).
  bot.transform().SetRotation(Quaternion::LookRotation(Vector3(0, 0, -1)));
  GameObject& muzzle = e.CreateObject("Muzzle", &bot);
  muzzle.transform().SetLocalPosition(Vector3(0, 0.5f, 1.2f));
  BotShooter& shooter = bot.AddComponent<BotShooter>();
  shooter.fastFire = fastFire;
  shooter.fastProjectile = kBotShotFast;
  shooter.normalProjectile = kBotShot;
  shooter.muzzle = muzzle;
  shooter.anim = bot.AddComponent<Animator>();
  shooter.SetEnabled(false);  // the wave releases it
  shooters.emplace_back(shooter);
  Destructible(e, bot, d.targetHealth);
  return bot;
}

// Things that appear only later, such as the notice, the map variants, the loadout bots and the
// countdown, are created inactive and handed to a component through its fields. An object
// deactivated here but not handed over would have nothing wired to show it.
void BuildTrain(Engine& e, const TrainingData& d, const EconomyData& economy) {
  GameObject& ui = Panel(e, "Training");
  Label(e, "Title", "TRAINING", 0, 320, &ui);
  sc& changer = e.CreateObject("SceneChanger").AddComponent<sc>();
  ui::OnClick(ui::MakeButton(e, "Return", "MAIN MENU", -560, 320, &ui), changer, &sc::ChangeScene,
              std::string("MainMenu"));
  GameObject& notice = Panel(e, "SentHere", &ui, 0, 260);
  notice.AddComponent<TextLabel>().text = "No match could start: practise here meanwhile";
  notice.SetActive(false);
  ui.AddComponent<TrainingReturnBanner>().noticeObjects = {notice};
  BuildControlsHud(e, economy).SetParent(&ui, false);

  GameObject& ground = e.CreateObject("Ground");
  // Centred half a unit below zero with a thickness of 1, so the top surface lies at y 0 and
  // heights in the data count from the floor.
  ground.transform().SetPosition(Vector3(0, -0.5f, 0));
  ground.AddComponent<BoxCollider>().size = Vector3(140, 1, 160);
  ground.AddComponent<MeshRenderer>();
  // Walls keep every bot on the ground: a bot that fell off could never be cleared.
  const struct {
    // Centre and size along x and z. The ground ends at x 70 and z 80, and walls one unit thick
    // are centred at 70.5 and 80.5, so their inner faces meet its edges. If the ground is resized,
    // these numbers must follow.
    float x, z, w, d;
  } walls[] = {{0, 80.5f, 140, 1}, {0, -80.5f, 140, 1}, {70.5f, 0, 1, 160}, {-70.5f, 0, 1, 160}};
  for (const auto& w : walls) {
    GameObject& wall = e.CreateObject("Wall", &ground);
    // A height of 12 around y 5 spans -1 to 11, from the ground's underside upwards, which leaves
    // no gap at the floor.
    wall.transform().SetPosition(Vector3(w.x, 5, w.z));
    wall.AddComponent<BoxCollider>().size = Vector3(w.w, 12, w.d);
  }
  RandomMap& variant = ground.AddComponent<RandomMap>();
  variant.tintedObject = ground;
  for (const MapVariant& m : d.maps) {
    GameObject& map = e.CreateObject("Map" + m.name);
    for (const auto& p : m.cover) {
      GameObject& block = e.CreateObject("Cover", &map);
      // The data gives the foot of a block. Blocks are 2 high, so a y of 0 puts the centre at 1
      // and the base on the floor.
      block.transform().SetPosition(Vector3(p[0], p[1] + 1, p[2]));
      block.AddComponent<BoxCollider>().size = Vector3(4, 2, 1);
      // A fifth darker than the variant's own colour: a part of 0.5 becomes 0.4.
      block.AddComponent<MeshRenderer>().color =
          Color(m.color.r * 0.8f, m.color.g * 0.8f, m.color.b * 0.8f, 1);
    }
    map.SetActive(false);
    // Both lists grow together, so one index gives the colour and the cover of the same variant.
    // Adding to only one would pair colours with the wrong cover.
    variant.mat.push_back(m.color);
    variant.maps.emplace_back(map);
  }

  GameObject& trainee = e.CreateObject("Trainee");
  trainee.SetTag("Player");
  trainee.transform().SetPosition(Vector3(0, 1, 0));
  Rigidbody& body = trainee.AddComponent<Rigidbody>();
  body.isKinematic = true;
  // A trigger: the trainee walks through bots rather than shoving them about.
  trainee.AddComponent<CapsuleCollider>().isTrigger = true;
  trainee.AddComponent<TrainingAvatar>().attackTemplate = kBolt;

  // The four bots of the loadouts, kinds A, B, A, B; the pick shows two of them.
  std::vector<Ref<BotShooter>> shooters;
  RDMAI& pick = e.CreateObject("Loadout").AddComponent<RDMAI>();
  // A braced list is evaluated left to right, so the bots are created in the order written and
  // ShooterA enters the shooters list before ShooterB.
  pick.bots = {HoppingBotAt(e, d, "HopperA", -10),
               ShooterBotAt(e, d, "ShooterA", -6, d.shooterFastFire[0], shooters),
               HoppingBotAt(e, d, "HopperB", 10),
               ShooterBotAt(e, d, "ShooterB", 6, d.shooterFastFire[1], shooters)};
  // All four are switched off here so that none is in play before the pick is made.
  for (const Ref<GameObject>& bot : pick.bots) bot->SetActive(false);
  pick.iconA = d.iconA;
  pick.iconB = d.iconB;
  for (int i = 0; i < 2; ++i) {
    pick.slotIcons.emplace_back(
        Panel(e, "LoadoutSlot" + std::to_string(i), &ui, 480 + 80.0f * i, 240)
            .AddComponent<Image>());
  }

  int n = 0;
  for (const auto& p : d.practiceTargets) {
    // Practice targets stand outside the loadout pick: they are active from the start and have
    // neither a movement nor a shooting component.
    GameObject& target = e.CreateObject("PracticeTarget" + std::to_string(n++));
    target.transform().SetPosition(Vector3(p[0], p[1] + 1, p[2]));
    Destructible(e, target, d.targetHealth);
  }

  GameObject& countdown = Panel(e, "Countdown", &ui, 0, 200);
  countdown.SetActive(false);
  GameObject& fight = Panel(e, "Fight", &ui, 0, 200);
  fight.AddComponent<TextLabel>().text = "FIGHT!";
  fight.SetActive(false);
  TrainingWave& wave = e.CreateObject("Wave").AddComponent<TrainingWave>();
  wave.secondsLeft = d.waveSeconds;
  // A child of the countdown panel, so it is shown and hidden with it.
  wave.secondsLabel = Label(e, "Seconds", "", 0, 0, &countdown);
  wave.countdownPanel = countdown;
  wave.startObject = fight;
  wave.tickTemplate = kTick;
  wave.startTemplate = kGo;
  // This copies the list, so it has to stay after the ShooterBotAt calls that fill it. Taken
  // earlier it would be empty, and the shooters would stay disabled.
  wave.botShooters = shooters;

  // The hit counter dummy opens the objective after ten hits.
  GameObject& objectiveObject = e.CreateObject("Objective");
  ObjectiveProgress& objective = objectiveObject.AddComponent<ObjectiveProgress>();
  objective.progressLabel = Label(e, "ObjectiveProgress", "", 0, 280, &ui);
  GameObject& dummy = e.CreateObject("HitCounter");
  dummy.transform().SetPosition(Vector3(0, 1, -12));
  dummy.AddComponent<BoxCollider>().isTrigger = true;
  dummy.AddComponent<Animator>();
  TrainingTargetCounter& counter = dummy.AddComponent<TrainingTargetCounter>();
  counter.delayedStart = d.counterDelayedStart;
  GameObject& counting = Panel(e, "Counting", &ui, 400, 160);
  counting.SetActive(false);
  counter.countingObject = counting;
  counter.hitsLabel = Label(e, "Hits", "", 0, 0, &counting);
  const char* done[] = {"ObjectiveOpen", "ObjectiveHint", "ObjectiveMarker"};
  std::vector<Ref<GameObject>> doneObjects;
  // The counter has three separate fields for these instead of a list, so the order of the names
  // decides which panel becomes A, B or C.
  for (const char* name : done) {
    GameObject& o = Panel(e, name, &ui, 400, 120);
    o.AddComponent<TextLabel>().text = "The objective is open";
    o.SetActive(false);
    doneObjects.emplace_back(o);
  }
  counter.doneObjectA = doneObjects[0];
  counter.doneObjectB = doneObjects[1];
  counter.doneObjectC = doneObjects[2];
  counter.objective = objective;

  e.CreateObject("TrainingEnd").AddComponent<BotsClearedWatcher>();
}

}  // namespace

// Loading comes first, so a failure there leaves nothing registered. The economy pointer is
// dereferenced whenever the scene is built and so must not be null. The builder's copies of both
// pointers keep the data alive.
void RegisterTrainingContent(Engine& engine, std::shared_ptr<const EconomyData> economy) {
  auto data = std::make_shared<const TrainingData>(LoadTrainingData());
  RegisterTemplates(engine, *data);
  // The damage popup of the hit counter is the match's floating number; off line, and where the
  // match's templates are not registered, a plain one stands in.
  if (!engine.HasTemplate("GameCoins")) {
    engine.RegisterTemplate("GameCoins", [](Engine& e) -> GameObject& {
      GameObject& o = e.CreateObject("GameCoins");
      FloatingNumber& number = o.AddComponent<FloatingNumber>();
      number.label = o.AddComponent<TextLabel>();
      return o;
    });
  }
  engine.RegisterScene("Train", [data, economy](Engine& e) { BuildTrain(e, *data, *economy); });
}

}  // namespace arena
