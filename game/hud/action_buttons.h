// The predator's action buttons as a player meets them: each shows only while
// its action applies (Get up only while resting, Wake only asleep, Hush only
// roaring), a toggle's "on" face lights in the accent colour, and every
// action has keys that press its button. The buttons' bindings stay what the
// scene gives them; this decides only what is shown, lit and pressed by a key.
//
// ActionButton is data on each button. ActionButtons, on an object above
// them that stays active (the HUD), gathers them once and then, every frame:
//   1. keys: a key that went down presses the first shown button that lists
//      it and takes clicks now, and no other, so a toggle's two faces never
//      both take one press (the first would show the second at once);
//   2. faces: from the animal's state machine, each button with a
//      `shownWhile` parameter is shown while that parameter is up (or, with
//      a "!" before it, lowered); a `lit` face takes the accent colour while
//      none of its `outranked` parameters is up, since the machine plays only
//      the strongest state asked for and only what it plays is lit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/anim/animation_state_machine.h"
#include "platform/core/class_registry.h"
#include "platform/core/input.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace prowl {

class ActionButton : public Component {
 public:
  std::string shownWhile;              // "restBool", "!restBool"; empty: left as the scene has it
  bool lit = false;                    // the face of a state that is on
  std::vector<std::string> outranked;  // stronger states' parameters, which put the light out
  std::vector<std::string> keys;       // key names, as run scripts write them ("space", "shift", "c")
  Color litColor{0.82f, 0.42f, 0.12f, 0.92f};

  static void describe(ClassBuilder<ActionButton>& c) {
    c.field("shownWhile", &ActionButton::shownWhile)
        .field("lit", &ActionButton::lit)
        .field("outranked", &ActionButton::outranked)
        .field("keys", &ActionButton::keys)
        .field("litColor", &ActionButton::litColor);
  }
};

class ActionButtons : public Component {
 public:
  Ref<AnimationStateMachine> machine{"machine"};

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<ActionButtons>& c) { c.field("machine", &ActionButtons::machine); }

 private:
  struct Entry {
    Ref<ActionButton> data{"action button"};
    Ref<Button> button{"action's button"};
    Ref<Image> face{"action's face"};
    Color own;
    std::vector<int> codes;
    std::string parameter;  // shownWhile without its "!"
    bool whenUp = true;
  };
  void gather(SceneObject& o);
  void pressKeys();
  void showFaces();
  std::vector<Entry> entries_;
  std::array<bool, key::Count> taken_{};  // keys that pressed a button this frame
};

}  // namespace prowl
