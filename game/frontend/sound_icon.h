// The glyph on the menu's sound button: a speaker with waves while the sound
// is on, a silent one while it is off. The menu shows the switch through the
// transparency of the image on this object (opaque on, half see-through
// off); this follows that image, so the two never disagree.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class SoundIcon : public Component {
 public:
  void onFrame() override;

 private:
  int shown_ = -1;  // 1 on, 0 off, -1 nothing written yet
};

}  // namespace prowl
