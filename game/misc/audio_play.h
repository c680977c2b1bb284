// Plays a clip on request (a button or an animation event calls Audio_Play).
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class AudioPlay : public Component {
 public:
  std::string Audio_Clip;  // content-relative WAV path

  // Layered over whatever the object's audio source plays; its own clip stays.
  void Audio_Play();

  static void describe(ClassBuilder<AudioPlay>& c) {
    c.field("Audio_Clip", &AudioPlay::Audio_Clip).method("Audio_Play", &AudioPlay::Audio_Play);
  }
};

}  // namespace prowl
