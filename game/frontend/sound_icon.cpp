/*
 * Turns the alpha of the image beside it into a speaker glyph, rewriting the label only when the
 * state flips.
 */
#include "game/frontend/sound_icon.h"

#include "game/frontend/icons.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl {

void SoundIcon::onFrame() {
  const Image* image = object().find<Image>();
  TextLabel* label = object().find<TextLabel>();
  if (!image || !label) return;
  // The threshold lies midway between the menu's two alphas, 1 and 0.5.
  const int on = image->color.a > 0.75f ? 1 : 0;
  if (on == shown_) return;
  shown_ = on;
  label->text = on ? icon::kSpeakerOn : icon::kSpeakerOff;
}

}  // namespace prowl
