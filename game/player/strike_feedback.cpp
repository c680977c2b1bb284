/*
 * Turns reports of hits, bites and swings into sound, light and camera shake, and undoes the
 * lasting effects when their time is up. landed, bitten and sayMiss set countdowns; onFrame runs
 * them down and ends each effect. One that overwrites a material's glow, a clip's speed or the
 * bar's colour saves the old value first and writes it back later, so a restart must not save a
 * value already altered. A swing runs strikeBegin, then any landed calls, then strikeEnd, with
 * landedThisSwing_ telling a hit from a miss.
 */
#include "game/player/strike_feedback.h"

#include <algorithm>
#include <cmath>

#include "game/player/player_controller.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/color.h"
#include "platform/render/follow_camera.h"
#include "platform/ui/group_switches.h"

namespace prowl {

namespace {
constexpr std::string_view kEmission = "_EMISSION";
constexpr std::string_view kEmissionColor = "_EmissionColor";
constexpr float kBiteShake = 1.5f;
constexpr const char* kTooFar = "Too far";
constexpr const char* kMissed = "Missed";
}  // namespace

void StrikeFeedback::onStart() {
  sound_ = object().find<AudioSource>();
  hitClip_ = AudioClips::get(HitSound);
  missClip_ = AudioClips::get(MissSound);
  biteClip_ = AudioClips::get(BiteSound);
  runStepClip_ = AudioClips::get(RunStepSound);
  Scene& scene = object().scene();
  if (SceneObject* w = word.empty() ? nullptr : objectBelow(object(), word)) word_ = w->find<TextLabel>();
  gatherPrey(scene, animals_);
  lungeReach_ = strikeReachOf(object(), "Attack");
  swipeReach_ = strikeReachOf(object(), "PawAttack");
  // Comes after the word_ lookup, so a label left switched on in the scene starts hidden.
  hideWord();
  if (SceneObject* flash = biteFlash.empty() ? nullptr : scene.findPath(biteFlash))
    biteFlash_ = flash->find<GroupSwitches>();
  // The camera that follows this animal, whichever object carries it.
  scene.forEach([&](SceneObject& o) {
    // The walk goes on after a match, so this keeps the first camera found.
    if (camera_.isSet()) return;
    if (auto* cam = o.find<FollowCamera>();
        cam && (cam->target.tryGet() == &object() ||
                (!cam->targetTag.empty() && object().compareTag(cam->targetTag))))
      camera_ = cam;
  });
}

void StrikeFeedback::onFrame() {
  const auto dt = static_cast<float>(engine().clock().frameDelta());
  if (flashLeft_ > 0) {
    flashLeft_ -= dt;
    if (flashLeft_ <= 0) endFlash();
  }
  if (holdLeft_ > 0) {
    holdLeft_ -= dt;
    if (holdLeft_ <= 0) release();
  }
  if (blinkLeft_ > 0) {
    blinkLeft_ -= dt;
    Image* bar = blinking_.tryGet();
    // A bar that is gone ends the blink at once.
    if (blinkLeft_ <= 0 || !bar) {
      endBlink();
    } else {
      // Two blinks: white at a quarter and at three quarters of the time.
      const float phase = 1 - blinkLeft_ / barBlinkSeconds;
      const float white = std::fabs(std::sin(phase * 2 * kPi));
      // Blended from the saved colour, not the current one, so the steps do not add up. With 0.3
      // of 0.4 seconds left, phase is 0.25 and the bar is fully white.
      bar->color = lerp(barColor_, Color{1, 1, 1, barColor_.a}, white);
    }
  }
  if (wordLeft_ > 0) {
    wordLeft_ -= dt;
    if (wordLeft_ <= 0) hideWord();
  }
  if (biteLeft_ > 0) {
    // Clamped so the last step sets alpha to exactly 0; with 0.2 of 0.5 seconds left it is 0.4.
    biteLeft_ = std::max(0.0f, biteLeft_ - dt);
    if (GroupSwitches* g = biteFlash_.tryGet()) g->setAlpha(biteLeft_ / biteFlashSeconds);
  }
}

void StrikeFeedback::play(const std::shared_ptr<const AudioClip>& clip) {
  if (AudioSource* s = sound_.tryGet()) s->playOneShot(clip, volume);
}

void StrikeFeedback::shakeView(float amplitude) {
  if (FollowCamera* cam = camera_.tryGet()) cam->shake(amplitude, shakeSeconds);
}

void StrikeFeedback::landed(SceneObject& prey) {
  // Later contacts in the same swing skip this block but still reach the flash below, so a second
  // animal touched lights up too.
  if (!landedThisSwing_) {
    landedThisSwing_ = true;
    ++hits_;
    hideWord();
    play(hitClip_);
    shakeView(shakeAmplitude);
    hold(prey);
  }
  Surface* surface = prey.find<Surface>();
  if (!surface) return;
  // A repeat hit on the same surface must not save the flash colour as the original. For a new
  // surface endFlash comes first, because the one set of saved values still belongs to the
  // previous prey.
  if (flashed_.tryGet() != surface) {
    endFlash();
    MaterialData& m = surface->ownMaterial();
    shownKeyword_ = m.isKeywordEnabled(kEmission);
    // A material without the colour is recorded as black, so writing it back leaves no glow.
    shownEmission_ = m.hasColor(kEmissionColor) ? m.color(kEmissionColor) : Color{0, 0, 0, 1};
    m.enableKeyword(kEmission);
    m.setColor(kEmissionColor, flashColor);
    flashed_ = surface;
  }
  flashLeft_ = flashSeconds;
}

void StrikeFeedback::endFlash() {
  flashLeft_ = 0;
  Surface* surface = flashed_.tryGet();
  flashed_ = nullptr;
  if (!surface) return;
  MaterialData& m = surface->ownMaterial();
  m.setColor(kEmissionColor, shownEmission_);
  // Switched off only if the flash switched it on; prey that glowed before keeps its glow.
  if (!shownKeyword_) m.disableKeyword(kEmission);
}

void StrikeFeedback::hold(SceneObject& prey) {
  if (hitStopSeconds <= 0) return;
  // Gives back the speeds of a hold still running before they are read again; otherwise 0 would be
  // saved and the clip would stay frozen.
  release();
  if (auto* own = object().find<AnimationStateMachine>()) {
    heldOwn_ = own;
    ownSpeed_ = own->playbackSpeed;
    own->playbackSpeed = 0;
  }
  if (auto* theirs = prey.find<AnimationStateMachine>()) {
    heldPrey_ = theirs;
    preySpeed_ = theirs->playbackSpeed;
    theirs->playbackSpeed = 0;
  }
  // onFrame counts this on the engine's clock, so stopping the clips does not stop the countdown.
  holdLeft_ = hitStopSeconds;
}

void StrikeFeedback::release() {
  holdLeft_ = 0;
  if (AnimationStateMachine* own = heldOwn_.tryGet()) own->playbackSpeed = ownSpeed_;
  if (AnimationStateMachine* theirs = heldPrey_.tryGet()) theirs->playbackSpeed = preySpeed_;
  heldOwn_ = nullptr;
  heldPrey_ = nullptr;
}

void StrikeFeedback::bitten() {
  ++bites_;
  play(biteClip_);
  shakeView(shakeAmplitude * kBiteShake);
  biteLeft_ = biteFlashSeconds;
  if (GroupSwitches* g = biteFlash_.tryGet()) g->setAlpha(1);
  const auto* pc = object().find<PlayerController>();
  Image* bar = pc ? pc->playerHealth.tryGet() : nullptr;
  // Without a bar the sound, jolt and screen flash have still played; only the blink is skipped.
  if (!bar || barBlinkSeconds <= 0) return;
  // A second bite during a blink keeps the first saved colour, since the bar may be part white by
  // now, and just restarts the time.
  if (blinking_.tryGet() != bar) {
    endBlink();
    barColor_ = bar->color;
    blinking_ = bar;
  }
  blinkLeft_ = barBlinkSeconds;
}

void StrikeFeedback::endBlink() {
  blinkLeft_ = 0;
  if (Image* bar = blinking_.tryGet()) bar->color = barColor_;
  blinking_ = nullptr;
}

void StrikeFeedback::strikeBegin() {
  landedThisSwing_ = false;
  // Judged as the swing starts, from where the prey stood when it was
  // pressed: prey in front but out of the lunge's reach is what a player can
  // mend by closing in; anything else is a swing at nothing.
  const auto* machine = object().find<AnimationStateMachine>();
  const StrikeReach& reach =
      machine && machine->currentStateName() == "PawAttack" ? swipeReach_ : lungeReach_;
  const auto t = strikeTarget(object(), animals_, nearWithin, reach.peakTime);
  // An unknown reach has farthest at 0, which nearly any gap would exceed, so known() rules it
  // out. With farthest at 2, a gap of 3 at the peak is too far and 1.5 is not.
  tooFar_ = t && reach.known() && t->gapAtPeak > reach.farthest;
}

void StrikeFeedback::strikeEnd() {
  if (!landedThisSwing_) {
    ++misses_;
    play(missClip_);
    sayMiss();
  }
  // A contact after the swing's reach belongs to no swing: it thuds anew.
  landedThisSwing_ = false;
}

void StrikeFeedback::pRunStepSound() { play(runStepClip_); }

void StrikeFeedback::sayMiss() {
  TextLabel* label = word_.tryGet();
  // With no showing time the label must stay off: onFrame skips a countdown of zero and would not
  // hide it again.
  if (!label || wordSeconds <= 0) return;
  label->setText(tooFar_ ? kTooFar : kMissed);
  label->object().setActive(true);
  wordLeft_ = wordSeconds;
}

void StrikeFeedback::hideWord() {
  wordLeft_ = 0;
  // Asks for the label's own switch, so the word is turned off even while a parent is off.
  // shownWord asks for the whole hierarchy, because it reports what is on screen.
  if (TextLabel* label = word_.tryGet(); label && label->object().activeSelf())
    label->object().setActive(false);
}

std::string_view StrikeFeedback::shownWord() const {
  const TextLabel* label = word_.tryGet();
  return label && label->object().activeInHierarchy() ? std::string_view(label->text) : std::string_view();
}

void StrikeFeedback::describe(ClassBuilder<StrikeFeedback>& c) {
  c.field("HitSound", &StrikeFeedback::HitSound)
      .field("MissSound", &StrikeFeedback::MissSound)
      .field("BiteSound", &StrikeFeedback::BiteSound)
      .field("RunStepSound", &StrikeFeedback::RunStepSound)
      .field("volume", &StrikeFeedback::volume)
      .field("flashColor", &StrikeFeedback::flashColor)
      .field("flashSeconds", &StrikeFeedback::flashSeconds)
      .field("shakeAmplitude", &StrikeFeedback::shakeAmplitude)
      .field("shakeSeconds", &StrikeFeedback::shakeSeconds)
      .field("hitStopSeconds", &StrikeFeedback::hitStopSeconds)
      .field("biteFlash", &StrikeFeedback::biteFlash)
      .field("biteFlashSeconds", &StrikeFeedback::biteFlashSeconds)
      .field("barBlinkSeconds", &StrikeFeedback::barBlinkSeconds)
      .field("word", &StrikeFeedback::word)
      .field("wordSeconds", &StrikeFeedback::wordSeconds)
      .field("nearWithin", &StrikeFeedback::nearWithin)
      .method("strikeBegin", &StrikeFeedback::strikeBegin)
      .method("strikeEnd", &StrikeFeedback::strikeEnd)
      .method("pRunStepSound", &StrikeFeedback::pRunStepSound);
}

void registerStrikeFeedback() { ClassRegistry::add<StrikeFeedback>("StrikeFeedback"); }

}  // namespace prowl
