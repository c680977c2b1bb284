// A soft click under every button press of a panel: it sits on a canvas's
// object beside an AudioSource and hears the accepted clicks of the buttons
// below it. The stick is no button and stays silent.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"

namespace prowl {

class PressClick : public Component, public PressListener {
 public:
  std::string Sound;  // content-relative WAV
  float volume = 1;

  void onCreate() override;
  void pressed(Button& button) override;

  static void describe(ClassBuilder<PressClick>& c) {
    c.field("Sound", &PressClick::Sound).field("volume", &PressClick::volume);
  }

 private:
  std::shared_ptr<const AudioClip> clip_;
};

}  // namespace prowl
