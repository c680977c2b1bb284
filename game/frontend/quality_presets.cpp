/*
 * Keeps no choice of its own: the buttons pass a preset index to the engine's quality setting, and
 * the frame hook tints the buttons from what that setting reports.
 */
#include "game/frontend/quality_presets.h"

#include "platform/core/detail_levels.h"
#include "platform/core/engine.h"

namespace prowl {
namespace {

constexpr int kHigh = 2;
constexpr int kMedium = 1;
constexpr int kLow = 0;
constexpr Color kChosen{0.86f, 0.62f, 0.24f, 1};
constexpr Color kOther{0.55f, 0.38f, 0.2f, 1};

}  // namespace

void QualityPresets::selectHigh() { engine().quality().select(kHigh, true); }
void QualityPresets::selectMedium() { engine().quality().select(kMedium, true); }
void QualityPresets::selectLow() { engine().quality().select(kLow, true); }

void QualityPresets::onFrame() {
  // Read afresh each frame, so a preset changed elsewhere moves the lit button too; an index
  // outside 0 to 2 leaves all three in kOther.
  const int current = engine().quality().current();
  const auto mark = [current](const Ref<Image>& button, int preset) {
    if (Image* i = button.tryGet()) i->color = current == preset ? kChosen : kOther;
  };
  mark(high, kHigh);
  mark(medium, kMedium);
  mark(low, kLow);
}

}  // namespace prowl
