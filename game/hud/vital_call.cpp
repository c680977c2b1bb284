/*
 * Sorts the three bars by fill each frame and marks the low ones in a bit mask; the card is
 * rewritten only when the mask changes, or the order while some bar is low.
 */
#include "game/hud/vital_call.h"

#include <algorithm>

#include "platform/ui/ui_rect.h"

namespace prowl {

void VitalCall::onStart() {
  if (UiRect* r = card ? card->find<UiRect>() : nullptr) cardBottom_ = r->offsetMin.y;
  if (label) label->text.reserve(healthCall.size() + waterCall.size() + hungerCall.size() + 3);
  if (card) card->setActive(false);
  started_ = true;
}

void VitalCall::onFrame() {
  if (!started_) return;
  const Image* bars[3] = {health.tryGet(), water.tryGet(), hunger.tryGet()};
  // A bar that is not there counts as full and so makes no call.
  float fill[3] = {1, 1, 1};
  unsigned low = 0;
  for (int i = 0; i < 3; ++i)
    if (bars[i]) {
      fill[i] = bars[i]->fillAmount();
      if (fill[i] < callBelow) low |= 1u << i;
    }
  // The emptiest first; a change of that order rewrites the card too.
  std::array<int, 3> order{0, 1, 2};
  // Stable, so equal bars keep the order health, water, hunger.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return fill[a] < fill[b]; });
  if (low == shown_ && (low == 0 || order == order_)) return;
  shown_ = low;
  order_ = order;
  if (card && card->activeSelf() != (low != 0)) card->setActive(low != 0);
  if (!low || !label) return;
  const std::string* calls[3] = {&healthCall, &waterCall, &hungerCall};
  label->text.clear();
  int lines = 0;
  for (int i : order)
    if (low & (1u << i)) {
      if (lines++) label->text += '\n';
      label->text += *calls[i];
    }
  // Measured from the kept bottom, so rewrites do not add up: three lines of 30 put it 60 lower.
  if (UiRect* r = card->find<UiRect>())
    r->offsetMin.y = cardBottom_ - lineHeight * static_cast<float>(lines - 1);
}

}  // namespace prowl
