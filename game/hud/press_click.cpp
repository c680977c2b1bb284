/*
 * Fetches the clip once at creation and looks for the audio source at each press; without a source
 * the press is silent.
 */
#include "game/hud/press_click.h"

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"

namespace prowl {

void PressClick::onCreate() {
  clip_ = AudioClips::get(Sound);
  if (!object().find<AudioSource>())
    Log::warn("PressClick on " + object().path() + ": no audio source to click on");
}

void PressClick::pressed(Button&) {
  if (AudioSource* source = object().find<AudioSource>()) source->playOneShot(clip_, volume);
}

}  // namespace prowl
