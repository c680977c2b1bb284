// A low vital names itself on the HUD with what to do about it: below
// `callBelow` of its bar, a line on the card `card` says which bar is low and
// how to fill it ("Water low: follow the blue arrow and drink"), one line
// per low bar, the emptiest first. The card shows only while a bar is low
// and grows by `lineHeight` for each line past the first. The vital cards'
// own red pulse comes later, below a fifth.
#pragma once

#include <array>
#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl {

class VitalCall : public Component {
 public:
  Ref<Image> health{"health"};
  Ref<Image> water{"water"};
  Ref<Image> hunger{"hunger"};
  Ref<SceneObject> card{"card"};
  Ref<TextLabel> label{"label"};
  float callBelow = 0.35f;
  float lineHeight = 30;
  std::string healthCall = "\uF004  Health low: eat or drink to heal";
  std::string waterCall = "\uF043  Water low: follow the blue arrow and drink";
  std::string hungerCall = "\uF0F5  Hunger low: hunt: a kill feeds you";

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<VitalCall>& c) {
    c.field("health", &VitalCall::health)
        .field("water", &VitalCall::water)
        .field("hunger", &VitalCall::hunger)
        .field("card", &VitalCall::card)
        .field("label", &VitalCall::label)
        .field("callBelow", &VitalCall::callBelow)
        .field("lineHeight", &VitalCall::lineHeight)
        .field("healthCall", &VitalCall::healthCall)
        .field("waterCall", &VitalCall::waterCall)
        .field("hungerCall", &VitalCall::hungerCall);
  }

 private:
  unsigned shown_ = 0;  // bit per low bar, in the order health, water, hunger
  std::array<int, 3> order_{};
  float cardBottom_ = 0;  // the card's own bottom offset, for one line
  bool started_ = false;
};

}  // namespace prowl
