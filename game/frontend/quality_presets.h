// The quality choice on the main menu's settings card: three buttons bound to
// "High_Quality", "Med_Quality" and "Low_Quality" select presets 2, 1 and 0
// (the names the level's own quality buttons use), and the button of the preset
// in force is drawn lit.
//
// The choice is the player's to keep: chooseQuality stores it under a key of
// our own, and restoreQuality, as the program starts, selects it again.
#pragma once

#include <string_view>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/ui/image.h"

namespace prowl {

class Engine;

// The kept choice, the preset's index plus one (so an absent key keeps none).
inline constexpr std::string_view kQualityKey = "prowl.quality";

// Selects preset `index`, applying expensive changes at once, and keeps it.
void chooseQuality(Engine& engine, int index);
// Selects the kept preset, if one is kept and the project has it.
void restoreQuality(Engine& engine);

class QualityPresets : public Component {
 public:
  Ref<Image> high{"high"};
  Ref<Image> medium{"medium"};
  Ref<Image> low{"low"};

  void selectHigh();
  void selectMedium();
  void selectLow();
  void onFrame() override;

  static void describe(ClassBuilder<QualityPresets>& c) {
    c.field("high", &QualityPresets::high)
        .field("medium", &QualityPresets::medium)
        .field("low", &QualityPresets::low)
        .method("High_Quality", &QualityPresets::selectHigh)
        .method("Med_Quality", &QualityPresets::selectMedium)
        .method("Low_Quality", &QualityPresets::selectLow);
  }
};

}  // namespace prowl
