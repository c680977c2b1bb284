/*
 * Steers one animal, takes its hits and deals its bites, with the object's tag choosing between a
 * land and a water branch. Triggers and alerts raise route flags, and the next frame turns the
 * raised flag into a destination for the navigation agent. The physics step measures the distance
 * to the player, which the running and biting code then reads. A contact runs the hit, the kill
 * count and the bite in that order, because the later ones read flags the earlier code raised.
 * onCreate must come first: it fills the references, flags and clips the other callbacks use.
 */
#include "game/animals/animal_controller.h"

#include <cstdio>
#include <string_view>

#include "game/animals/kill_counters.h"
#include "game/animals/level_objectives.h"
#include "game/flow/flow_state.h"
#include "game/player/player_controller.h"
#include "game/player/strike_feedback.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap.h"

namespace prowl {

namespace {

// The comparisons with this distance are strict on both sides, so at exactly 20 no alert starts
// and runAndSpeed changes nothing.
constexpr float kAlertDistance = 20;
constexpr float kRunFloor = 5;  // closer than this the level run speed is no longer set
constexpr float kCloseDistance = 3;
constexpr float kCloseSpeed = 2;
constexpr float kChaseDistance = 10;
constexpr float kBiteDistance = 4;
constexpr float kHungerPerHit = 0.2f;
constexpr float kHealthPerHit = 0.1f;
// A bite takes a hundredth of a full bar per second spent in the level.
constexpr float kBiteDivisor = 100;
constexpr double kBloodSeconds = 8;
constexpr double kLevelClearSeconds = 5;
constexpr float kSoundVolume = 0.7f;

// The same name is played and compared with the machine's current state, so it has to match the
// state in the controller.
constexpr std::string_view kRunState = "run";

bool isPaw(std::string_view tag) { return tag == "leftPaw" || tag == "rightPaw"; }

// 1..4 for "WPoint1".."W4Point4" (the point's number within its family), 0
// for any other name.
int waterPointNumber(std::string_view name) {
  // The length test demands exactly one character after the family name. "W2Point3" gives 3, while
  // "WPoint12" is too long and "WPoint5" is out of range, so both give 0.
  for (std::string_view family : {"WPoint", "W2Point", "W3Point", "W4Point"}) {
    if (name.size() != family.size() + 1 || !name.starts_with(family)) continue;
    const char digit = name.back();
    if (digit >= '1' && digit <= '4') return digit - '0';
  }
  return 0;
}

}  // namespace

// The lists start with one unset entry for each index the route flags can pick, 0 to 2 on land and
// 0 to 3 in water. pointAt still checks the size, since both lists are public fields.
AnimalController::AnimalController()
    : runPoints(3, Ref<SceneObject>("runPoints")), waterAnimalRP(4, Ref<SceneObject>("waterAnimalRP")) {}

// Hands back the reference itself so that countKill can write through it. None shares the buffalo
// label here, but countKill stops at None before asking.
Ref<TextLabel>& AnimalController::labelOf(Kill kill) {
  switch (kill) {
    case Kill::Deer:
      return deerTextCounter;
    case Kill::Stag:
      return stagTextCounter;
    case Kill::Zebra:
      return zebraTextCounter;
    case Kill::Cow:
      return cowTextCounter;
    case Kill::Fox:
      return foxTextCounter;
    case Kill::Rabbit:
      return rabbitTextCounter;
    case Kill::Hyena:
      return hyenaTextCounter;
    case Kill::Giraffe:
      return giraffeTextCounter;
    case Kill::Pig:
      return pigTextCounter;
    case Kill::Sheep:
      return sheepTextCounter;
    case Kill::Goat:
      return goatTextCounter;
    case Kill::Rhino:
      return rhinoTextCounter;
    case Kill::Elephant:
      return elephantTextCounter;
    case Kill::None:
    case Kill::Buffalo:
      break;
  }
  return buffaloTextCounter;
}

// An object with neither tag fails both tests: it still measures its distance, but gets no route,
// alert, hit or bite.
bool AnimalController::isLand() const { return object().compareTag(kLandTag); }
bool AnimalController::isWater() const { return object().compareTag(kWaterTag); }

// Throws when the player object lacks the component, so callers can use the result without a null
// check. They call it after their own tag tests, which keeps unrelated contacts from depending on
// it.
PlayerController& AnimalController::playerController() const {
  PlayerController* pc = Player->find<PlayerController>();
  if (!pc) throw MissingReference("Player", false);
  return *pc;
}

// Writes to out only on success. The range check comes before the cast, because -1 would turn into
// a huge index.
bool AnimalController::pointAt(const std::vector<Ref<SceneObject>>& points, int entry, Vec3& out) {
  if (entry < 0 || entry >= static_cast<int>(points.size())) return false;
  SceneObject* p = points[static_cast<std::size_t>(entry)].tryGet();
  if (!p) return false;
  out = p->transform().position();
  return true;
}

void AnimalController::onCreate() {
  killCounters(engine()).reset();
  // The player is looked up by tag, which replaces whatever the field held before.
  Player = engine().scene().findWithTag("target");
  animalAnim = object().find<AnimationStateMachine>();
  agent = object().find<NavigationAgent>();
  voice = object().find<AudioSource>();
  // A land animal's contacts count only from paws, never from the ground it
  // walks on: testing it against the ground every step would buy nothing.
  if (isLand())
    if (auto* body = object().find<RigidBody>()) body->groundContacts = false;
  // With the route flags down, PointPickup sends no destination until an alert, a trigger or
  // firstFrameRoute raises one. The flags in the next line work the other way round: true means
  // the one-time action is still to come.
  deathBool = p1 = p2 = p3 = wp1 = wp2 = wp3 = wp4 = startAttack = waterAnimalAttack = false;
  once = deathOnce = areaOnce = bloodOnce = animalBloodOnce = true;
  dieClip_ = AudioClips::get(DieSound);
  attackClip_ = AudioClips::get(AttackSound);
  footstepClip_ = AudioClips::get(FootstepSound);
  idleClip_ = AudioClips::get(IdleSound);
  roarClip_ = AudioClips::get(RoarSound);
}

// --- movement -------------------------------------------------------------

void AnimalController::onFrame() {
  // This runs before firstFrameRoute, so the flag raised in a crocodile's first frame becomes a
  // destination in its second.
  PointPickup();
  if (isWater()) firstFrameRoute();
}

void AnimalController::PointPickup() {
  int entry = -1;
  const std::vector<Ref<SceneObject>>* points = nullptr;
  if (isLand()) {
    points = &runPoints;
    // The order is not numeric: p2 leads to entry 2 and p3 to entry 1. Entering "Point1" raises
    // p2, so the animal heads for runPoints[2]. If several flags are up, p1 wins over p2 and p2
    // over p3.
    entry = p1 ? 0 : p2 ? 2 : p3 ? 1 : -1;
  } else if (isWater()) {
    points = &waterAnimalRP;
    entry = wp1 ? 0 : wp2 ? 1 : wp3 ? 2 : wp4 ? 3 : -1;
  }
  Vec3 target;
  // The test for a negative entry must stay first: without a land or water tag, points is still
  // null and must not be dereferenced.
  if (entry < 0 || !pointAt(*points, entry, target)) return;
  agent->setDestination(target);
}

void AnimalController::firstFrameRoute() {
  if (!once) return;
  const Species* s = findSpecies(object().name());
  if (s && s->atAlert == AtAlert::WaterRoute) {
    // The entry indexes this array unchecked, so a species with a water route needs one from 0 to
    // 3.
    bool* flags[] = {&wp1, &wp2, &wp3, &wp4};
    *flags[s->entry] = true;
  }
  // Lowered even when the species is unknown or has no water route, so the lookup happens in one
  // frame only.
  once = false;
}

void AnimalController::onTriggerEnter(Collider& other) {
  const std::string_view name = other.object().name();
  if (isLand()) {
    if (name == "Point1") {
      p1 = false, p2 = true, p3 = false;
    } else if (name == "Point2") {
      p1 = false, p2 = false, p3 = true;
    } else if (name == "Point3") {
      p1 = true, p2 = false, p3 = false;
    }
  } else if (isWater()) {
    const int n = waterPointNumber(name);
    // Volumes that are not water points leave the current route as it is.
    if (n == 0) return;
    // Point n of a family sends the crocodile on to entry n mod 4.
    const int next = n % 4;
    // Exactly one flag ends up true. "WPoint1" gives 1 and raises wp2, for waterAnimalRP[1];
    // "W3Point4" gives 0 and raises wp1, which closes the loop at waterAnimalRP[0].
    wp1 = next == 0;
    wp2 = next == 1;
    wp3 = next == 2;
    wp4 = next == 3;
  }
}

void AnimalController::onStep() {
  // Measured before the land test because crocodiles need it too: onTriggerStay decides on chasing
  // and biting from this value.
  dist = prowl::distance(Player->transform().position(), transform().position());
  if (!isLand()) return;
  // Alerting comes before runAndSpeed so that it counts in the same step: at distance 18
  // startAttack goes up here and the level's run speed is set right after.
  if (dist < kAlertDistance && areaOnce) alert();
  runAndSpeed();
}

void AnimalController::alert() {
  // Both flags change before the species lookup, so an animal with an unknown name is alerted too,
  // but gets no destination from here.
  startAttack = true;
  areaOnce = false;
  const Species* s = findSpecies(object().name());
  if (!s) return;
  Vec3 target;
  switch (s->atAlert) {
    case AtAlert::LandRoute: {
      // The flag only marks the route; PointPickup sends the destination in the next frame. The
      // entry is used unchecked and must be 0 to 2.
      bool* flags[] = {&p1, &p2, &p3};
      *flags[s->entry] = true;
      break;
    }
    case AtAlert::FleePoint:
      // Sent once, with no route flag raised. A flag raised later by a "Point" volume makes
      // PointPickup replace this destination.
      if (pointAt(runPoints, s->entry, target)) agent->setDestination(target);
      break;
    case AtAlert::Nothing:
    case AtAlert::WaterRoute:
      break;
  }
}

// The first matching branch wins. An alerted, living animal at distance 12 gets the run flag and
// the level's speed; at 25 it gets the run animation but no new speed; at 2 it slows to 2. At 4 no
// branch matches, so the last speed and animation flag stay.
void AnimalController::runAndSpeed() {
  AnimationStateMachine& anim = *animalAnim;
  if (dist > kAlertDistance && startAttack) {
    anim.setBool("runBool", true);
    // Switching to "run" again while it plays would restart the clip every
    // step and freeze the animal in its first pose.
    if (anim.currentStateName() != kRunState && anim.blendTargetName() != kRunState) anim.play(kRunState);
  } else if (dist < kAlertDistance && dist > kRunFloor && startAttack && !deathBool) {
    anim.setBool("runBool", true);
    agent->setSpeed(levelRunSpeed(engine().scene().name()));
  } else if (dist > kAlertDistance && !startAttack) {
    anim.setBool("runBool", false);
  } else if (dist < kCloseDistance) {
    agent->setSpeed(kCloseSpeed);
  }
}

// --- combat ---------------------------------------------------------------

void AnimalController::onContactBegin(const Contact& contact) {
  // pawHit may raise deathBool, and countKill reads it within the same contact, so swapping the
  // two would delay the count to a later contact.
  pawHit(contact);
  countKill();
  bite();
}

void AnimalController::pawHit(const Contact& contact) {
  if (!isLand()) return;
  // The tag is read from the object that carries the touching collider, which may differ from
  // contact.other; the latter serves when no collider is given.
  const SceneObject* other = contact.otherCollider ? &contact.otherCollider->object() : contact.other;
  if (!other || !isPaw(other->tag())) return;
  PlayerController& pc = playerController();
  if (!pc.attackBool) return;
  // This latch covers the blood effect alone. The feeding and healing below happen on each paw
  // contact that gets this far.
  if (animalBloodOnce) {
    SceneObject& copy = engine().instantiate(*Blood);
    copy.transform().setPosition(transform().position());
    copy.transform().setRotation(transform().rotation());
    // The effect waits switched off inside the animal; its copy is the one that shows.
    copy.setActive(true);
    // Remembered so that bloodDestroy, called by its registered name after the delay, removes the
    // copy and not the original effect.
    childBlood = &copy;
    invoke("bloodDestroy", kBloodSeconds);
    animalBloodOnce = false;
  }
  deathBool = true;
  Image& hunger = *pc.hungerLevel;
  const float fed = hunger.fillAmount() + kHungerPerHit;
  // The new level is computed from the bar and written both to the bar and to the player's own
  // value, which keeps the two in step. A bar at 0.5 goes to 0.7. Health works the same way below.
  hunger.setFillAmount(fed);
  pc.hungerLevelValue = fed;
  Image& health = *pc.playerHealth;
  const float healed = health.fillAmount() + kHealthPerHit;
  health.setFillAmount(healed);
  pc.healthLevelValue = healed;
  animalAnim->setBool("dieBool", true);
  if (auto* feel = Player->find<StrikeFeedback>()) feel->landed(object());
}

void AnimalController::countKill() {
  if (!deathBool || !deathOnce) return;
  const Species* s = findSpecies(object().name());
  KillCounters& kills = killCounters(engine());
  // The kill is counted before the objective lookup, so it is counted even in a scene without an
  // objective.
  kills.count(s ? s->counter : Kill::None);
  // Lowered before the labels are touched: a label the scene forgot must not
  // let the next contact count the same animal again.
  deathOnce = false;
  const LevelObjective* level = findLevelObjective(engine().scene().name());
  if (!level) return;
  // Sixteen characters hold any 32-bit int with its sign and terminator, so n is the full text
  // length and assign stays inside the buffer.
  char text[16];
  for (Kill k : level->labels) {
    // None marks the end of the used labels, so the entries must be filled from the front.
    if (k == Kill::None) break;
    const int n = std::snprintf(text, sizeof text, "%d", kills.of(k));
    labelOf(k)->text.assign(text, static_cast<std::size_t>(n));
  }
  // Tested after the count went up, so the kill that completes the objective starts the delay
  // itself.
  if (objectiveMet(*level, kills.byKind)) invoke("levelClear", kLevelClearSeconds);
}

void AnimalController::bite() {
  if (!isWater() || !waterAnimalAttack) return;
  PlayerController& pc = playerController();
  Image& health = *pc.playerHealth;
  // Bites grow with time in the level: 10 seconds cost 0.1 of the bar, 50 seconds cost 0.5. With
  // 0.3 left, the latter gives -0.2, and onTriggerStay stops the attack animation once the value
  // is no longer above 0.
  const float bitten = health.fillAmount() - pc.gameTime / kBiteDivisor;
  health.setFillAmount(bitten);
  pc.healthLevelValue = bitten;
  // The camera blood is switched on by this animal's first bite only; later bites just take
  // health.
  if (bloodOnce) {
    pc.playerCameraBlood->setActive(true);
    bloodOnce = false;
  }
  if (auto* feel = Player->find<StrikeFeedback>()) feel->bitten();
}

void AnimalController::onTriggerStay(Collider& other) {
  if (!other.object().compareTag("Thirst") || !isWater()) return;
  AnimationStateMachine& anim = *animalAnim;
  // While the player has health, distance decides: at 12 there is no chase and no attack, at 7 the
  // crocodile chases, and at 4 or less it also attacks. waterAnimalAttack is what lets bite take
  // health on a contact.
  if (playerController().healthLevelValue > 0) {
    if (dist < kChaseDistance) agent->setDestination(Player->transform().position());
    if (dist <= kBiteDistance) {
      waterAnimalAttack = true;
      playerMoveTowards();
      anim.setBool("attackBool", true);
    } else {
      waterAnimalAttack = false;
      anim.setBool("attackBool", false);
    }
  } else {
    anim.setBool("attackBool", false);
  }
  anim.setBool("runBool", false);
}

void AnimalController::playerMoveTowards() {
  // While it walks, its agent already turns it the way it goes; turning it by
  // hand then would hand the agent a moved object every step and stall it.
  // Standing within reach, it turns (flat, like a crocodile) to face the player.
  if (agent->velocity().length() > 1e-3f) return;
  Vec3 toPlayer = Player->transform().position() - transform().position();
  toPlayer.y = 0;
  // With the height removed, a player straight above or below leaves a vector of almost no length,
  // which gives no direction to face, so the old rotation stays.
  if (toPlayer.length() > 1e-3f) transform().setRotation(Quat::lookRotation(toPlayer, Vec3::up()));
}

void AnimalController::deathBoolCheck() {
  // The kill was already counted in the contact that raised this flag, and deathOnce stays down,
  // so lowering it loses nothing.
  deathBool = false;
  agent->setEnabled(false);
  setEnabled(false);
  if (auto* marker = object().find<MinimapMarker>()) marker->setActive(false);
  // A trigger collider no longer blocks movement, so the body stops being an obstacle. The
  // giraffe's capsules are looked up on its four leg objects, other animals' on the animal itself.
  if (object().name() == "Giraffe") {
    for (const Ref<SceneObject>* leg : {&giraffeLeg1, &giraffeLeg2, &giraffeLeg3, &giraffeLeg4})
      if (auto* capsule = (*leg)->find<CapsuleCollider>()) capsule->setTrigger(true);
  } else if (auto* capsule = object().find<CapsuleCollider>()) {
    capsule->setTrigger(true);
  }
}

void AnimalController::bloodDestroy() { engine().destroy(*childBlood); }

// --- sounds and flags -----------------------------------------------------

void AnimalController::playSound(const std::shared_ptr<const AudioClip>& clip) {
  voice->playOneShot(clip, kSoundVolume);
}
void AnimalController::pDieSound() { playSound(dieClip_); }
void AnimalController::pAttackSound() { playSound(attackClip_); }
void AnimalController::pFootstepSound() { playSound(footstepClip_); }
void AnimalController::pIdleSound() { playSound(idleClip_); }
void AnimalController::pRoarSound() { playSound(roarClip_); }

// Only raises a flag in the shared flow state. countKill schedules this method by its registered
// name.
void AnimalController::levelClear() { flowState(engine()).levelCleared = true; }
void AnimalController::gameOver() { flowState(engine()).gameOver = true; }

void AnimalController::describe(ClassBuilder<AnimalController>& c) {
  // The strings are the outside names and need not match the members: giraffeLeg1 is "gLeg1" and
  // hyenaTextCounter is "hyenatextCounter". A member can be renamed freely, but a changed string
  // breaks whatever uses the old one, including the invoke calls for "bloodDestroy" and
  // "levelClear".
  c.field("Player", &AnimalController::Player)
      .field("gLeg1", &AnimalController::giraffeLeg1)
      .field("gleg2", &AnimalController::giraffeLeg2)
      .field("gleg3", &AnimalController::giraffeLeg3)
      .field("gleg4", &AnimalController::giraffeLeg4)
      .field("bloodOnce", &AnimalController::bloodOnce)
      .field("animalBloodOnce", &AnimalController::animalBloodOnce)
      .field("DieSound", &AnimalController::DieSound)
      .field("AttackSound", &AnimalController::AttackSound)
      .field("FootstepSound", &AnimalController::FootstepSound)
      .field("IdleSound", &AnimalController::IdleSound)
      .field("RoarSound", &AnimalController::RoarSound)
      .field("p1", &AnimalController::p1)
      .field("p2", &AnimalController::p2)
      .field("p3", &AnimalController::p3)
      .field("wp1", &AnimalController::wp1)
      .field("wp2", &AnimalController::wp2)
      .field("wp3", &AnimalController::wp3)
      .field("wp4", &AnimalController::wp4)
      .field("startAttack", &AnimalController::startAttack)
      .field("deathBool", &AnimalController::deathBool)
      .field("once", &AnimalController::once)
      .field("deathOnce", &AnimalController::deathOnce)
      .field("areaOnce", &AnimalController::areaOnce)
      .field("waterAnimalAttack", &AnimalController::waterAnimalAttack)
      .field("runPoints", &AnimalController::runPoints)
      .field("waterAnimalRP", &AnimalController::waterAnimalRP)
      .field("Blood", &AnimalController::Blood)
      .field("childBlood", &AnimalController::childBlood)
      .field("deerTextCounter", &AnimalController::deerTextCounter)
      .field("stagTextCounter", &AnimalController::stagTextCounter)
      .field("zebraTextCounter", &AnimalController::zebraTextCounter)
      .field("cowTextCounter", &AnimalController::cowTextCounter)
      .field("foxTextCounter", &AnimalController::foxTextCounter)
      .field("rabbitTextCounter", &AnimalController::rabbitTextCounter)
      .field("hyenatextCounter", &AnimalController::hyenaTextCounter)
      .field("giraffeTextCounter", &AnimalController::giraffeTextCounter)
      .field("pigTextCounter", &AnimalController::pigTextCounter)
      .field("sheepTextCounter", &AnimalController::sheepTextCounter)
      .field("goatTextCounter", &AnimalController::goatTextCounter)
      .field("rhinoTextCounter", &AnimalController::rhinoTextCounter)
      .field("elephantTextCounter", &AnimalController::elephantTextCounter)
      .field("buffaloTextCounter", &AnimalController::buffaloTextCounter)
      .method("pDieSound", &AnimalController::pDieSound)
      .method("pAttackSound", &AnimalController::pAttackSound)
      .method("pFootstepSound", &AnimalController::pFootstepSound)
      .method("pIdleSound", &AnimalController::pIdleSound)
      .method("pRoarSound", &AnimalController::pRoarSound)
      .method("levelClear", &AnimalController::levelClear)
      .method("gameOver", &AnimalController::gameOver)
      .method("deathBoolCheck", &AnimalController::deathBoolCheck)
      .method("bloodDestroy", &AnimalController::bloodDestroy);
}

}  // namespace prowl
