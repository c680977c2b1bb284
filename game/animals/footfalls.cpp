/*
 * Plays step sounds in time with the animal's gait. Each frame turns the gait phase into a step
 * number, and a change in that number starts one sound if the predator is near enough.
 */
#include "game/animals/footfalls.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/rig.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace prowl {

void Footfalls::onCreate() {
  clip_ = AudioClips::get(Sound);
  rig_ = object().find<Rig>();
  source_ = object().find<AudioSource>();
  if (!rig_ || !source_) Log::warn("Footfalls on " + object().path() + ": needs a Rig and an AudioSource");
}

void Footfalls::onFrame() {
  if (!rig_ || !source_) return;
  // The legs may run backwards (a step back): a footfall either way.
  const double step = std::floor(rig_->gaitPhase() * kStepsPerCycle);
  // The first frame only records the number. Phase 1.4 gives step 2 and phase 1.6 gives step 3,
  // which counts as a footfall.
  const bool stepped = started_ && step != lastStep_;
  lastStep_ = step;
  started_ = true;
  if (!stepped) return;
  if (!predatorSought_) {
    // The search is made once, even if it finds nothing; without a predator no step sounds.
    predatorSought_ = true;
    if (SceneObject* p = object().scene().findWithTag("target")) predator_ = p;
  }
  const SceneObject* predator = predator_.tryGet();
  if (!predator || distance(predator->transform().position(), transform().position()) > earshot) return;
  // With the default volumes, half of runSpeed gives 0.325. The lower bound avoids dividing by
  // zero.
  const float pace = std::clamp(rig_->groundSpeed() / std::max(runSpeed, 1e-3f), 0.0f, 1.0f);
  source_->playOneShot(clip_, walkVolume + (runVolume - walkVolume) * pace);
  ++steps_;
}

}  // namespace prowl
