// What a player feels of a fight, beside the rules that decide it: on the
// predator's object, it answers a landed strike (a thud, a flash on the
// prey, a jolt of the view, and both animals held still for a blink, so the
// blow lands with weight), a swing that found nothing (a swish), and a
// crocodile's bite (a crunch, a red flash round the screen's edge, a jolt,
// and the health bar blinking white).
//
// The wild animals report hits and bites; the attack clips call
// `strikeBegin` and `strikeEnd` (its reach is spent), so a swing
// that landed nothing by then sounds like a miss and says so beside the
// predator: "Too far" while prey stood in front out of the lunge's reach,
// "Missed" when there was none near. The run clip calls `pRunStepSound`, a
// heavier footfall than the walk's.
//
// The word is the TextLabel at HUD/StrikeWord (`word`): shown with one of
// those two texts for `wordSeconds` after a miss, its object switched off
// otherwise.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "game/player/strike_reach.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/render/material.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl {

class FollowCamera;
class GroupSwitches;

class StrikeFeedback : public Component {
 public:
  // Content-relative WAV files; an empty one plays nothing.
  std::string HitSound;
  std::string MissSound;
  std::string BiteSound;
  std::string RunStepSound;
  float volume = 0.7f;  // the one-shot volume of every sound the animal makes

  // The prey glows this colour for `flashSeconds` after a hit.
  Color flashColor{0.9f, 0.75f, 0.6f, 1};
  float flashSeconds = 0.15f;
  // The view's jolt on a hit (a bite jolts it half again as hard).
  float shakeAmplitude = 0.05f;
  float shakeSeconds = 0.2f;
  // How long a landed strike holds the predator's and the prey's clips.
  float hitStopSeconds = 0.06f;
  // The screen-edge flash of a bite: a scene path from a root object, the
  // object's group switches fade from full to nothing over `biteFlashSeconds`.
  std::string biteFlash = "Canvas/BiteFlash";
  float biteFlashSeconds = 0.5f;
  // The health bar (the predator's own) blinks twice in this time on a bite.
  float barBlinkSeconds = 0.4f;
  // The miss word: a path under the predator, how long it shows, and how
  // near prey in front must stand for a miss to be "Too far".
  std::string word = "HUD/StrikeWord";
  float wordSeconds = 1.2f;
  float nearWithin = 10;

  // A paw landed on `prey` during an attack; every contact counts, the thud
  // only once a swing.
  void landed(SceneObject& prey);
  // A crocodile's bite reached the predator.
  void bitten();

  void strikeBegin();
  void strikeEnd();
  void pRunStepSound();

  // Where the effects stand, for tests and the dump.
  [[nodiscard]] int hits() const { return hits_; }
  [[nodiscard]] int misses() const { return misses_; }
  [[nodiscard]] int bites() const { return bites_; }
  [[nodiscard]] bool flashing() const { return flashLeft_ > 0; }
  [[nodiscard]] bool holding() const { return holdLeft_ > 0; }
  // The miss word shown now; "" while it is hidden.
  [[nodiscard]] std::string_view shownWord() const;

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<StrikeFeedback>& c);

 private:
  void play(const std::shared_ptr<const AudioClip>& clip);
  void endFlash();
  void shakeView(float amplitude);
  void hold(SceneObject& prey);
  void release();
  void endBlink();
  void sayMiss();
  void hideWord();

  Ref<AudioSource> sound_{"sound"};
  Ref<FollowCamera> camera_{"camera"};
  Ref<GroupSwitches> biteFlash_{"biteFlash"};
  Ref<Surface> flashed_{"flashed"};
  // The clips a hit holds, with the speeds they had.
  Ref<AnimationStateMachine> heldOwn_{"heldOwn"}, heldPrey_{"heldPrey"};
  float ownSpeed_ = 1, preySpeed_ = 1;
  float holdLeft_ = 0;
  Ref<Image> blinking_{"blinking"};
  Color barColor_;
  float blinkLeft_ = 0;
  std::shared_ptr<const AudioClip> hitClip_, missClip_, biteClip_, runStepClip_;
  // What the flashed prey's material showed before, given back afterwards.
  Color shownEmission_;
  bool shownKeyword_ = false;
  float flashLeft_ = 0;
  float biteLeft_ = 0;
  Ref<TextLabel> word_{"word"};
  PreyList animals_;
  StrikeReach lungeReach_, swipeReach_;
  float wordLeft_ = 0;
  bool tooFar_ = false;
  bool landedThisSwing_ = false;
  int hits_ = 0, misses_ = 0, bites_ = 0;
};

void registerStrikeFeedback();

}  // namespace prowl
