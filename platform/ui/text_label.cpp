/*
 * The align field is read again on each alignment() call, so later changes take effect, while
 * unknown names are reported only from onCreate.
 */
#include "platform/ui/text_label.h"

#include "platform/core/log.h"

namespace prowl {

TextAlign TextLabel::alignment() const {
  if (align == "left") return TextAlign::Left;
  if (align == "right") return TextAlign::Right;
  return TextAlign::Center;
}

void TextLabel::onCreate() {
  if (align != "left" && align != "center" && align != "right")
    Log::error("label \"" + object().path() + "\": field align is \"" + align +
               "\"; expected left, center or right (drawn centred)");
}

}  // namespace prowl
