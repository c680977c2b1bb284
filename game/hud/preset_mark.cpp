/*
 * Keeps the button's starting colour, then chooses again each frame, so a preset changed from
 * elsewhere shows as well.
 */
#include "game/hud/preset_mark.h"

#include "platform/core/engine.h"
#include "platform/ui/image.h"

namespace prowl {

void PresetMark::onStart() {
  if (const Image* face = object().find<Image>()) own_ = face->color;
}

void PresetMark::onFrame() {
  if (Image* face = object().find<Image>())
    face->color = engine().quality().current() == preset ? chosenColor : own_;
}

}  // namespace prowl
