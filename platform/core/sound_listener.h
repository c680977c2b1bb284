// The sound listener: the master volume every sound is mixed at.
//
// A real engine value from the start; the mixer reads it when it mixes.
#pragma once

namespace prowl {

class SoundListener {
 public:
  [[nodiscard]] float masterVolume() const { return volume_; }
  // Clamped to 0..1.
  void setMasterVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }

 private:
  float volume_ = 1;
};

}  // namespace prowl
