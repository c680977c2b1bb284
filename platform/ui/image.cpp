/*
 * Works out the colour an image is drawn in and reports an unrecognised shape name at creation.
 */
#include "platform/ui/image.h"

#include "platform/core/log.h"
#include "platform/ui/group_switches.h"

namespace prowl {

Color Image::drawnColor() const {
  Color c = color;
  // An alpha of 1.5 under a 0.5 group gives 0.5.
  c.a = clamp01(c.a) * GroupSwitches::alphaAt(object());
  return c;
}

}  // namespace prowl

namespace prowl {

void Image::onCreate() {
  if (!shape.empty() && !uiShapeNamed(shape))
    Log::error("image \"" + object().path() + "\": field shape is \"" + shape + "\"; expected " +
               kUiShapeNames + " (drawn as a rectangle)");
}

}  // namespace prowl
