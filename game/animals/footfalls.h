// A wild animal's footfalls: beside its Rig and AudioSource, it treads twice
// in every cycle of the gait the legs are in, so the steps keep time with
// the feet at any speed and stop when the animal stands. Steps are quiet at
// a walk and louder at a run, take the source's pitch (set to the animal's
// size), and are only started within earshot of the predator, so a herd
// across the map costs no voices.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class AudioSource;
class Rig;

class Footfalls : public Component {
 public:
  std::string Sound;  // content-relative WAV
  float walkVolume = 0.2f;
  float runVolume = 0.45f;
  float runSpeed = 6;  // ground speed (m/s) at which a step is as loud as it gets
  float earshot = 30;  // metres from the predator

  void onCreate() override;
  void onFrame() override;

  // Steps started so far (for the dump and tests).
  [[nodiscard]] int steps() const { return steps_; }

  static void describe(ClassBuilder<Footfalls>& c) {
    c.field("Sound", &Footfalls::Sound)
        .field("walkVolume", &Footfalls::walkVolume)
        .field("runVolume", &Footfalls::runVolume)
        .field("runSpeed", &Footfalls::runSpeed)
        .field("earshot", &Footfalls::earshot);
  }

 private:
  static constexpr int kStepsPerCycle = 2;

  std::shared_ptr<const AudioClip> clip_;
  Rig* rig_ = nullptr;
  AudioSource* source_ = nullptr;
  Ref<SceneObject> predator_;
  bool predatorSought_ = false;
  double lastStep_ = 0;  // the step count the gait phase was at last frame
  bool started_ = false;
  int steps_ = 0;
};

}  // namespace prowl
