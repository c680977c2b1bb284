/*
 * Looks up the object's Surface on creation and each frame sets the vertical texture offset to
 * elapsed time times scrollSpeed.
 */
#include "game/scenery/texture_pan.h"

#include "platform/core/engine.h"

namespace prowl {

void TexturePan::onCreate() { rend = object().find<Surface>(); }

void TexturePan::onFrame() {
  Surface* s = rend.tryGet();
  if (!s) return;
  const auto offset = static_cast<float>(engine().clock().sinceStart() * scrollSpeed);
  s->ownMaterial().setTextureOffset("_MainTex", {0, offset});
}

}  // namespace prowl
