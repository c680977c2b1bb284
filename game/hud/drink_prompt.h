// Shows the drink button only where drinking can start: while the player's
// animal stands in a "Thirst" volume, is not drinking already and has room
// for water (the same limit the animal drinks to). It also puts each
// drinking place on the minimap (a square of its own colour), so a thirsty
// player knows where to go.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"

namespace prowl {

class DrinkPrompt : public Component {
 public:
  Ref<SceneObject> button{"button"};      // shown at the water
  Ref<SceneObject> drinking{"drinking"};  // shown while drinking; the button hides then
  Ref<Image> water{"water"};              // the water bar
  float reach = 0.6f;                     // metres around a volume's box that still count
  Color waterColor{0.3f, 0.65f, 1, 1};    // the drinking places' map dots
  float waterSize = 1.4f;
  std::string waterShape = "square";

  void onStart() override;
  void onFrame() override;

  static void describe(ClassBuilder<DrinkPrompt>& c) {
    c.field("button", &DrinkPrompt::button)
        .field("drinking", &DrinkPrompt::drinking)
        .field("water", &DrinkPrompt::water)
        .field("reach", &DrinkPrompt::reach)
        .field("waterColor", &DrinkPrompt::waterColor)
        .field("waterSize", &DrinkPrompt::waterSize)
        .field("waterShape", &DrinkPrompt::waterShape);
  }

 private:
  struct Box {
    Vec3 low, high;
  };
  std::vector<Box> volumes_;
};

}  // namespace prowl
