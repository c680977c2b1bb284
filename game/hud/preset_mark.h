// Marks the quality preset in use: its button takes the accent colour, the
// others keep their own, so the settings panel shows what is chosen.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace prowl {

class PresetMark : public Component {
 public:
  int preset = 0;  // the preset this button selects
  Color chosenColor{0.82f, 0.42f, 0.12f, 1};

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<PresetMark>& c) {
    c.field("preset", &PresetMark::preset).field("chosenColor", &PresetMark::chosenColor);
  }

 private:
  Color own_;
};

}  // namespace prowl
