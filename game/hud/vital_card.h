// A vital's card on the HUD (health, water, hunger): below the warning
// share of its bar the card pulses towards the warning colour and beeps
// softly, once per pulse, until the bar recovers.
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"

namespace prowl {

class VitalCard : public Component {
 public:
  Ref<Image> bar{"bar"};
  float warnBelow = 0.2f;
  float pulsesPerSecond = 1.2f;
  Color warnColor{0.8f, 0.1f, 0.08f, 0.85f};
  std::string warnSound;  // content-relative WAV file; empty plays nothing
  float warnVolume = 0.35f;

  [[nodiscard]] bool warning() const { return warning_; }

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<VitalCard>& c) {
    c.field("bar", &VitalCard::bar)
        .field("warnBelow", &VitalCard::warnBelow)
        .field("pulsesPerSecond", &VitalCard::pulsesPerSecond)
        .field("warnColor", &VitalCard::warnColor)
        .field("warnSound", &VitalCard::warnSound)
        .field("warnVolume", &VitalCard::warnVolume);
  }

 private:
  Color calm_;
  float phase_ = 0;  // 0..1 through the current pulse
  bool warning_ = false;
};

}  // namespace prowl
