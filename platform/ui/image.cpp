/*
 * Fades an image's own colour, alpha clamped first, by its groups.
 */
#include "platform/ui/image.h"

#include "platform/ui/group_switches.h"

namespace prowl {

Color Image::drawnColor() const {
  Color c = color;
  c.a = clamp01(c.a) * GroupSwitches::alphaAt(object());
  return c;
}

}  // namespace prowl
