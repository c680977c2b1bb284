/*
 * Compares the bar with the warning share each frame and, while it is low, advances a phase that
 * drives both the beep and the colour.
 */
#include "game/hud/vital_card.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"

namespace prowl {

void VitalCard::onStart() {
  if (const Image* card = object().find<Image>()) calm_ = card->color;
}

void VitalCard::onFrame() {
  Image* card = object().find<Image>();
  if (!card || !bar) return;
  const bool low = bar->fillAmount() < warnBelow;
  if (!low) {
    // The calm colour is put back once, on the frame the bar recovers.
    if (warning_) card->color = calm_;
    warning_ = false;
    return;
  }
  const float dt = static_cast<float>(engine().clock().unscaledFrameDelta());
  // Each pulse starts with the beep, at the card's reddest.
  if (!warning_ || phase_ + dt * pulsesPerSecond >= 1) {
    // Carrying the remainder keeps the rate even: 0.98 plus a step of 0.06 starts the next pulse
    // at 0.04. A new warning starts at 0.
    phase_ = warning_ ? phase_ + dt * pulsesPerSecond - 1 : 0;
    if (!warnSound.empty())
      if (AudioSource* source = object().find<AudioSource>()) source->playOneShot(warnSound, warnVolume);
  } else {
    phase_ += dt * pulsesPerSecond;
  }
  warning_ = true;
  // 1 at phase 0, 0 at phase 0.5.
  const float k = 0.5f + 0.5f * std::cos(phase_ * 6.2831853f);
  card->color = {calm_.r + (warnColor.r - calm_.r) * k, calm_.g + (warnColor.g - calm_.g) * k,
                 calm_.b + (warnColor.b - calm_.b) * k, calm_.a + (warnColor.a - calm_.a) * k};
}

}  // namespace prowl
