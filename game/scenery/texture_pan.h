// Scrolls its object's main texture (water, lava, clouds) with game time.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/render/material.h"

namespace prowl {

class TexturePan : public Component {
 public:
  float scrollSpeed = 1;  // texture repeats per second
  Ref<Surface> rend{"rend"};

  void onCreate() override;
  // From the game clock, not summed deltas, so pauses hold it and it never drifts.
  void onFrame() override;

  static void describe(ClassBuilder<TexturePan>& c) { c.field("scrollSpeed", &TexturePan::scrollSpeed); }
};

}  // namespace prowl
