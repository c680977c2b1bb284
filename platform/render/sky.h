// Marks the scene's sky. The window clears to a gradient from the sky
// material's "_Tint" (the material named by `material`, or a Material on the
// same object), so a fade of that tint, by code or by scenery, shows at once.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/render/material.h"

namespace prowl {

class Sky final : public Component {
 public:
  Ref<Material> material{"material"};

  // The material whose "_Tint" the sky shows, or null when there is none.
  [[nodiscard]] const Material* skyMaterial() const {
    if (const Material* m = material.tryGet()) return m;
    return object().find<Material>();
  }

  static void describe(ClassBuilder<Sky>& c) { c.field("material", &Sky::material); }
};

}  // namespace prowl
