/*
 * Keeps the button's starting colour and returns to it on the first frame the flag is down.
 */
#include "game/hud/stance_mark.h"

#include "platform/ui/image.h"

namespace prowl {

void StanceMark::onStart() {
  if (const Image* face = object().find<Image>()) own_ = face->color;
}

void StanceMark::onFrame() {
  Image* face = object().find<Image>();
  if (!face || !machine) return;
  face->color = machine->getBool(flag) ? onColor : own_;
}

}  // namespace prowl
