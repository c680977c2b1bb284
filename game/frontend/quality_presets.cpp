/*
 * Selects a graphics preset, stores the choice and selects it again from the store. The three
 * button methods differ only in the index they hand to chooseQuality. Each frame the buttons are
 * tinted from the preset the engine reports, not from the last press, so a preset selected
 * elsewhere is shown too.
 */
#include "game/frontend/quality_presets.h"

#include "platform/core/detail_levels.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace prowl {
namespace {

constexpr int kHigh = 2;
constexpr int kMedium = 1;
constexpr int kLow = 0;
constexpr Color kChosen{0.86f, 0.62f, 0.24f, 1};
constexpr Color kOther{0.55f, 0.38f, 0.2f, 1};

}  // namespace

void chooseQuality(Engine& engine, int index) {
  engine.quality().select(index, true);
  // Only a selection that took effect is stored: Low (0) is kept as 1, High (2) as 3.
  if (engine.quality().current() == index) engine.prefs().set(kQualityKey, index + 1);
}

void restoreQuality(Engine& engine) {
  const int kept = engine.prefs().get(kQualityKey) - 1;
  if (kept < 0) return;
  // With three presets, a stored 3 passes as index 2, while a stored 4 gives 3 and is refused.
  if (kept >= static_cast<int>(engine.quality().names().size())) {
    Log::warn("quality: the kept choice " + std::to_string(kept) +
              " is not a preset of this project; keeping " + engine.quality().currentName());
    return;
  }
  engine.quality().select(kept, true);
}

void QualityPresets::selectHigh() { chooseQuality(engine(), kHigh); }
void QualityPresets::selectMedium() { chooseQuality(engine(), kMedium); }
void QualityPresets::selectLow() { chooseQuality(engine(), kLow); }

void QualityPresets::onFrame() {
  const int current = engine().quality().current();
  const auto mark = [current](const Ref<Image>& button, int preset) {
    if (Image* i = button.tryGet()) i->color = current == preset ? kChosen : kOther;
  };
  mark(high, kHigh);
  mark(medium, kMedium);
  mark(low, kLow);
}

}  // namespace prowl
