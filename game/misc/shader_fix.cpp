/*
 * Walks down from its object and sets `_ZWrite` to 1 on each surface's own materials; an inactive
 * object is skipped with everything below it.
 */
#include "game/misc/shader_fix.h"

#include "platform/render/material.h"

namespace prowl {

namespace {

void fix(SceneObject& o) {
  if (!o.activeInHierarchy()) return;
  for (const auto& c : o.components())
    if (auto* s = dynamic_cast<Surface*>(c.get()))
      for (MaterialData& m : s->ownMaterials()) m.setInt("_ZWrite", 1);
  for (const auto& child : o.children()) fix(*child);
}

}  // namespace

void ShaderFix::onCreate() { fix(object()); }

}  // namespace prowl
