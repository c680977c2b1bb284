#include "game/misc/audio_play.h"

#include "platform/audio/audio_source.h"
#include "platform/core/log.h"

namespace prowl {

void AudioPlay::Audio_Play() {
  AudioSource* source = object().find<AudioSource>();
  if (!source) {
    // A scene fault worth seeing, but not worth stopping the level for.
    Log::warn("AudioPlay on " + object().path() + ": no audio source to play \"" + Audio_Clip + "\" on");
    return;
  }
  source->playOneShot(Audio_Clip, 1);
}

}  // namespace prowl
