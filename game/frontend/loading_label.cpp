#include "game/frontend/loading_label.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/ui/image.h"

namespace prowl {

void LoadingLabel::onCreate() { percentText->text = "0%"; }

void LoadingLabel::onFrame() {
  const LoadHandle* load = watched();
  if (!load) return;
  // Named, so a bar object without its image is logged as such.
  Ref<Image> bar{"Image"};
  bar = object().find<Image>();
  bar->setFillAmount(load->progress());

  // Float arithmetic, so a progress of k/100 shows k and not k - 1.
  const int percent = static_cast<int>(std::floor(load->progress() * 100.0f));
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "%d%%", percent);
  const std::string_view shown(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  // Written only on a change, so a label that sits at one value costs nothing.
  std::string& text = percentText->text;
  if (text != shown) text.assign(shown);
}

}  // namespace prowl
