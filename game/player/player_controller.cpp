/*
 * Turns stick input into movement of the player's animal, corrects the result against scenery and
 * terrain, and lowers the vitals, all in one physics step. The button and clip actions below run
 * outside that step and reach it through shared flags: eatBool freezes both the stick movement and
 * the water and hunger drain, while the trigger stays decide whether drinking may start and when
 * it ends. Position passes through the step as a chain, where each correction reads what the one
 * before wrote, and the final result is kept as the start of the next sweep. Sounds go through a
 * small per-slot clip cache.
 */
#include "game/player/player_controller.h"

#include <algorithm>

#include "game/flow/flow_state.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace prowl {

// Looks up what the step needs. world_ may stay null, and the two methods that use it test for
// that; anim is used without a test, so the object has to carry a state machine.
void PlayerController::onCreate() {
  anim = object().find<AnimationStateMachine>();
  sound = object().find<AudioSource>();
  world_ = engine().system<PhysicsWorld>();
  // With eatBool down, the first vitals step writes the water and hunger mirrors before the death
  // test reads them. They start at 0, which that test would take for death.
  eatBool = false;
  insideWaterBool = false;
  attackBool = false;
  healthBool = false;
  healthLevelValue = 1;
}

void PlayerController::onStep() {
  Engine& e = engine();
  const Clock& clock = e.clock();
  gameTime = static_cast<float>(clock.sinceLevelLoad());

  const Joystick& stick = e.input().joystick();
  const float h = stick.axis("Horizontal");
  const auto dt1 = static_cast<float>(clock.delta());
  const float v = stick.axis("Vertical");
  const auto dt2 = static_cast<float>(clock.delta());
  // At full stick and a step of 0.02 s this is 0.006 units, and the turn below is 1.2 degrees.
  const float walk = v * dt2 * kForwardSpeed;
  // Before the drinking test, so the walk cycle still hears the stick while
  // the animal stands at the water.
  anim->setFloat("WalkFloat", walk);
  if (!eatBool) {
    transform().translate({0, 0, walk});
    transform().rotate({0, h * dt1 * kTurnRate, 0});
  }
  // The order matters: the scenery block may change x and z, the lean is probed from the place it
  // leaves, and the hold comes last because it settles the height and the map edge.
  keepClearOfScenery();
  followGround();
  holdGround();
  // Taken after all corrections, so the next sweep starts from where the body really stood and
  // also covers whatever moved it between steps.
  lastClear_ = transform().position();
  vitalsStep();
}

// Works out again how far the body may go from lastClear_ towards its present place. The body has
// already been moved when this runs, so a blocked move is undone by writing the reachable point
// back.
void PlayerController::keepClearOfScenery() {
  Transform& t = transform();
  const Vec3 now = t.position();
  Vec3 at = lastClear_;
  // Height is left out because holdGround sets it; only the horizontal part of the move is swept.
  Vec3 move{now.x - at.x, 0, now.z - at.z};
  // The first call has no earlier place to sweep from. It only sets clearKnown_, and onStep then
  // records the position for the next call.
  if (!world_ || !clearKnown_ || move.length() > kPlacementJump) {
    clearKnown_ = true;
    return;
  }
  // The filter leaves out heightfields, since slopes belong to followGround and holdGround and
  // would stop the body here, and it leaves out the animal itself, whose own collider lies inside
  // the capsule's path.
  QueryFilter still;
  still.stillOnly = true;
  still.hitHeightfields = false;
  still.ignore = &object();
  constexpr float kSkin = 0.02f;
  const float height = kBodyTop - kStepHeight;
  // With the present constants the capsule is 1.75 - 0.45 = 1.3 high, so its centre is 0.45 + 0.65
  // = 1.1 over the ground and 0.8 over the pivot.
  const float rise = kStepHeight + height / 2 - kPivotHeight;  // pivot to the capsule's centre
  bool blocked = false;
  // Two slides: along one surface, then along a second met in the corner.
  for (int pass = 0; pass < 3; ++pass) {
    const float length = move.length();
    if (length < 1e-5f) break;
    const Vec3 dir = move / length;
    const std::optional<PhysicsHit> hit =
        world_->capsuleCast({at.x, now.y + rise, at.z}, kBodyReach, height, dir, length, still);
    if (!hit) {
      at = at + move;
      break;
    }
    blocked = true;
    // Stops a little short of the surface, so the next cast does not begin in contact. The clamp
    // keeps a hit nearer than the skin from pushing the body backwards.
    const float advance = std::max(hit->distance - kSkin, 0.0f);
    at = at + dir * advance;
    // Only the horizontal part of the normal steers the slide. A face that points almost straight
    // up or down gives no direction to slide in, so the rest of the move is dropped.
    Vec3 n{hit->normal.x, 0, hit->normal.z};
    if (n.length() < 1e-4f) break;
    n = n.normalized();
    const Vec3 rest = dir * (length - advance);
    // Takes out the part of the remaining move that points into the surface. With 0.07 left along
    // z and a normal of (0.707, 0, -0.707), the new move is about (0.035, 0, 0.035). Head-on
    // nothing remains, and the next pass ends at the length test.
    move = rest - n * dot(rest, n);
  }
  if (blocked) t.setPosition({at.x, now.y, at.z});
}

std::optional<float> PlayerController::groundAt(Vec3 p) const {
  for (const Ref<TerrainCollider>& ref : terrains_) {
    const TerrainCollider* t = ref.tryGet();
    // Terrains that are gone, disabled or inactive are passed over at each query, so the list
    // never has to be rebuilt for them.
    if (!t || !t->enabled() || !t->object().activeInHierarchy()) continue;
    const std::optional<float> h = t->heightAt(p);
    if (!h) continue;
    // The square's inner edge: the same point moved in by the margin each way
    // must still be over this terrain.
    bool inside = true;
    for (const Vec3 d : {Vec3{kEdgeMargin, 0, 0}, Vec3{-kEdgeMargin, 0, 0}, Vec3{0, 0, kEdgeMargin},
                         Vec3{0, 0, -kEdgeMargin}})
      inside = inside && t->heightAt(p + d).has_value();
    if (inside) return h;
  }
  return std::nullopt;
}

// Puts the body at pivot height over the terrain and keeps it inside the edge margin. Without a
// terrain in the level it changes nothing.
void PlayerController::holdGround() {
  if (!terrainsFound_) {
    terrainsFound_ = true;
    for (SceneObject* o : object().scene().findAllWithTag("Terrain"))
      if (TerrainCollider* t = o->find<TerrainCollider>()) terrains_.emplace_back(t);
  }
  if (terrains_.empty()) return;
  Transform& t = transform();
  Vec3 p = t.position();
  std::optional<float> h = groundAt(p);
  // onMap_ is up only after one successful hold, so lastOnMap_ is never read before it holds a
  // real place.
  if (!h && onMap_) {
    // Off the map (by the stick or by the clips' root motion since the last
    // step): keep whichever half of the move stays on it.
    const Vec3 before = lastOnMap_;
    // Say the margin ends at x = 98 and the body goes from (97.9, 50) to (98.1, 50.1). Keeping the
    // new x fails, keeping the new z gives (97.9, 50.1), and the body slides along the edge. If
    // both would do, x wins.
    if (const Vec3 alongX{p.x, p.y, before.z}; groundAt(alongX))
      p = alongX;
    else if (const Vec3 alongZ{before.x, p.y, p.z}; groundAt(alongZ))
      p = alongZ;
    else
      p = {before.x, p.y, before.z};
    // The point may have changed, so its height is asked for again.
    h = groundAt(p);
  }
  // The test is one-sided: a body more than kProbeLength above the ground is left at its height,
  // but one below the ground is lifted however deep it is.
  if (!h || p.y - *h > kProbeLength) {
    if (p != t.position()) t.setPosition(p);
    return;
  }
  p.y = *h + kPivotHeight;
  t.setPosition(p);
  // Written only for a point that had ground under it, which makes it a valid place to fall back
  // to.
  lastOnMap_ = p;
  onMap_ = true;
}

// Turns the body part of the way towards the slope under it. The probe goes along the body's own
// down axis, so on a hill it looks at the ground beneath the leaning body.
void PlayerController::followGround() {
  if (!world_) return;
  Transform& t = transform();
  const auto hit = world_->sphereCast(t.position(), -t.up(), kProbeRadius, kProbeLength);
  // Rocks, animals and nothing at all leave the lean as it was.
  if (!hit || !hit->object().compareTag("Terrain")) return;
  const Quat q = t.rotation();
  const Vec3 n = hit->normal;
  // Carrying the right vector over, not the forward one, is what keeps the
  // heading: the new forward is the old heading laid onto the ground.
  const Vec3 f = cross(t.right(), n);
  const Quat target = Quat::lookRotation(f, n);
  // A step of 0.02 s closes a tenth of the remaining lean. The limit of 1 keeps a step longer than
  // 0.2 s from turning past the target.
  const float factor = std::min(static_cast<float>(engine().clock().delta()) * kTiltRate, 1.0f);
  t.setRotation(nlerp(q, target, factor));
}

// Each drain starts from what the bar shows and is written to both bar and mirror. At 100 s into
// the level a step takes 0.0001. Drinking pauses water and hunger here, but not health.
void PlayerController::vitalsStep() {
  const float drain = gameTime / kDrainDivisor;
  if (!eatBool) {
    const float water = waterLevel->fillAmount() - drain;
    waterLevel->setFillAmount(water);
    waterLevelValue = water;
    const float hunger = hungerLevel->fillAmount() - drain;
    hungerLevel->setFillAmount(hunger);
    hungerLevelValue = hunger;
  }
  if (!healthBool) {
    const float health = playerHealth->fillAmount() - drain;
    playerHealth->setFillAmount(health);
    healthLevelValue = health;
  }
  if (waterLevelValue <= 0 || hungerLevelValue <= 0 || healthLevelValue <= 0) {
    anim->setBool("dieBool", true);
    invoke("gameOver", kGameOverDelay);
  }
}

// Runs once for each volume touched. "Water" costs health at ten times the step's rate, 0.001 a
// stay at 100 s, while "Thirst" refills only during drinking.
void PlayerController::onTriggerStay(Collider& other) {
  const SceneObject& volume = other.object();
  insideWaterBool = volume.compareTag("Thirst");
  if (volume.compareTag("Water")) {
    const float health = playerHealth->fillAmount() - gameTime / kWaterDrainDivisor;
    playerHealth->setFillAmount(health);
    healthLevelValue = health;
    healthBool = true;
  }
  if (insideWaterBool && eatBool) {
    const float water = waterLevel->fillAmount() + kDrinkRefill;
    waterLevel->setFillAmount(water);
    waterLevelValue = water;
    // Health still drains in the step while drinking. With one stay a step the two balance at 50
    // s, where the drain is also 0.00005; later the drain is larger.
    const float health = playerHealth->fillAmount() + kDrinkRefill;
    playerHealth->setFillAmount(health);
    healthLevelValue = health;
  }
  // Drinking ends by itself here. From 0.90 to 0.97 takes about 1400 stays.
  if (insideWaterBool && static_cast<double>(waterLevel->fillAmount()) >= kDrinkLimit && eatBool)
    endDrinking();
  healthBool = false;
}

// Undoes what Eating set up, whether the bar is full or stopEating was called. The three changes
// belong together: eatBool left up would keep the animal rooted.
void PlayerController::endDrinking() {
  anim->setBool("eatingBool", false);
  eatBool = false;
  endDrink->setActive(false);
}

// The actions that set a bool last until their stop call lowers it; those that call play start a
// state directly and have no flag to clear.
void PlayerController::Run() { anim->setBool("runBool", true); }
void PlayerController::StopRun() { anim->setBool("runBool", false); }
void PlayerController::Jump() { anim->play("Jump"); }

// Needs two later calls to finish: attackBoolCheck lowers the flag, and stopAttack gives root
// motion back to the clips.
void PlayerController::Attack() {
  attackBool = true;
  anim->play("Attack");
  anim->rootMotion = false;
}

// The attack stays live for the wild animals until the clip says otherwise.
void PlayerController::stopAttack() { anim->rootMotion = true; }
void PlayerController::attackBoolCheck() { attackBool = false; }

// Leaves root motion as it is, so only attackBoolCheck has to follow.
void PlayerController::PawAttack() {
  attackBool = true;
  anim->play("PawAttack");
}

// Root motion is off so that the clip cannot carry the resting body. stopRest turns it on outright
// instead of restoring an earlier value; the sleeping pair works the same way.
void PlayerController::Rest() {
  anim->rootMotion = false;
  anim->setBool("restBool", true);
}

void PlayerController::stopRest() {
  anim->setBool("restBool", false);
  anim->rootMotion = true;
}

void PlayerController::Roar() { anim->setBool("roarBool", true); }
void PlayerController::stopRoar() { anim->setBool("roarBool", false); }
void PlayerController::Creeping() { anim->setBool("creepBool", true); }
void PlayerController::stopCreeping() { anim->setBool("creepBool", false); }

void PlayerController::Sleeping() {
  anim->rootMotion = false;
  anim->setBool("sleepBool", true);
}

void PlayerController::stopSleeping() {
  anim->setBool("sleepBool", false);
  anim->rootMotion = true;
}

// Starts only at or below the limit that ends drinking, and only if the last stay was in a
// "Thirst" volume.
void PlayerController::Eating() {
  if (static_cast<double>(waterLevel->fillAmount()) <= kDrinkLimit && insideWaterBool) {
    anim->setBool("eatingBool", true);
    eatBool = true;
    endDrink->setActive(true);
  }
}

void PlayerController::stopEating() { endDrinking(); }

void PlayerController::soundPlay() {
  // The delayed start restarts the clip, so only the second one is heard.
  sound->play();
  sound->play(kSoundDelaySamples);
}

// Looks the clip up again when the file name changed, or when the last lookup found nothing for a
// non-empty name. Each sound needs a slot of its own below 5, since sharing one would replace the
// clip at every change of sound.
void PlayerController::playOnce(const std::string& file, std::size_t slot) {
  ClipSlot& s = clips_[slot];
  if (s.file != file || (!s.clip && !file.empty())) {
    s.file = file;
    s.clip = AudioClips::get(file);
  }
  sound->playOneShot(s.clip, kOneShotVolume);
}

void PlayerController::pDieSound() { playOnce(DieSound, 0); }
void PlayerController::pAttackSound() { playOnce(AttackSound, 1); }
void PlayerController::pFootstepSound() { playOnce(FootstepSound, 2); }
void PlayerController::pIdleSound() { playOnce(IdleSound, 3); }
void PlayerController::pRoarSound() { playOnce(RoarSound, 4); }
// Both only raise a flag in the engine's flow state; nothing here lowers it.
void PlayerController::levelClear() { flowState(engine()).levelCleared = true; }
void PlayerController::gameOver() { flowState(engine()).gameOver = true; }

// Ties text names to members. vitalsStep passes "gameOver" to invoke as text too, and the compiler
// does not check that the strings agree.
void PlayerController::describe(ClassBuilder<PlayerController>& c) {
  c.field("endDrink", &PlayerController::endDrink)
      .field("playerCameraBlood", &PlayerController::playerCameraBlood)
      .field("attackBool", &PlayerController::attackBool)
      .field("healthBool", &PlayerController::healthBool)
      .field("eatBool", &PlayerController::eatBool)
      .field("insideWaterBool", &PlayerController::insideWaterBool)
      .field("playerHealth", &PlayerController::playerHealth)
      .field("waterLevel", &PlayerController::waterLevel)
      .field("hungerLevel", &PlayerController::hungerLevel)
      .field("DieSound", &PlayerController::DieSound)
      .field("AttackSound", &PlayerController::AttackSound)
      .field("FootstepSound", &PlayerController::FootstepSound)
      .field("IdleSound", &PlayerController::IdleSound)
      .field("RoarSound", &PlayerController::RoarSound)
      .field("gameTime", &PlayerController::gameTime)
      .field("waterLevelValue", &PlayerController::waterLevelValue)
      .field("healthLevelValue", &PlayerController::healthLevelValue)
      .field("hungerLevelValue", &PlayerController::hungerLevelValue)
      .field("anim", &PlayerController::anim)
      .method("Run", &PlayerController::Run)
      .method("StopRun", &PlayerController::StopRun)
      .method("Jump", &PlayerController::Jump)
      .method("Attack", &PlayerController::Attack)
      .method("stopAttack", &PlayerController::stopAttack)
      .method("attackBoolCheck", &PlayerController::attackBoolCheck)
      .method("PawAttack", &PlayerController::PawAttack)
      .method("Rest", &PlayerController::Rest)
      .method("stopRest", &PlayerController::stopRest)
      .method("Roar", &PlayerController::Roar)
      .method("stopRoar", &PlayerController::stopRoar)
      .method("Creeping", &PlayerController::Creeping)
      .method("stopCreeping", &PlayerController::stopCreeping)
      .method("Sleeping", &PlayerController::Sleeping)
      .method("stopSleeping", &PlayerController::stopSleeping)
      .method("Eating", &PlayerController::Eating)
      .method("stopEating", &PlayerController::stopEating)
      .method("soundPlay", &PlayerController::soundPlay)
      .method("pDieSound", &PlayerController::pDieSound)
      .method("pAttackSound", &PlayerController::pAttackSound)
      .method("pFootstepSound", &PlayerController::pFootstepSound)
      .method("pIdleSound", &PlayerController::pIdleSound)
      .method("pRoarSound", &PlayerController::pRoarSound)
      .method("levelClear", &PlayerController::levelClear)
      .method("gameOver", &PlayerController::gameOver);
}

}  // namespace prowl
