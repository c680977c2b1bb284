// The interface-size choice of the settings cards (the main menu's and the
// pause menu's): one InterfaceSizeChoice on each of the "Smaller", "Auto" and
// "Larger" buttons, whose "Choose" makes that step the engine's choice
// (platform/core/interface_scale.h) and keeps it under a key of our own. The
// button of the choice in force is drawn lit; one that would change nothing
// on this screen (Larger, with no room left) takes no presses.
#pragma once

#include <string_view>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace prowl {

class Engine;

// The kept choice, its step plus 2 (so an absent key keeps the automatic size).
inline constexpr std::string_view kInterfaceSizeKey = "prowl.interfaceSize";

// Selects the kept choice, when one is kept.
void restoreInterfaceSize(Engine& engine);

class InterfaceSizeChoice : public Component {
 public:
  int step = 0;  // -1 smaller, 0 automatic, 1 larger
  Color chosenColor{0.82f, 0.42f, 0.12f, 1};

  void choose();
  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<InterfaceSizeChoice>& c) {
    c.field("step", &InterfaceSizeChoice::step)
        .field("chosenColor", &InterfaceSizeChoice::chosenColor)
        .method("Choose", &InterfaceSizeChoice::choose);
  }

 private:
  Color own_;
};

}  // namespace prowl
