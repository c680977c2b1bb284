/*
 * Drives the emissive colour of materials in two ways. The pulse moves redFloat up and down on
 * every step and writes the resulting red to a list of shared materials, while the symbol sets one
 * of two fixed strengths on its own material when a body enters or leaves.
 */
#include "game/scenery/emission.h"

#include "platform/render/color.h"

namespace prowl {

namespace {
constexpr Color kRed{1, 0, 0, 1};
}

void EmissionPulse::onStep() {
  // Both turns test the value the step began with, so each overshoots a little.
  const float r = redFloat;
  if (r >= 3.5f) etichetta = 1;
  if (r <= -0.5f) etichetta = 0;
  // Rising adds 0.01 a step and falling takes 0.025, so the way up takes about 400 steps and the
  // way down about 160.
  if (r <= 50 && etichetta == 0) {
    redFloat = r + 0.01f;
    emissiveColor = kRed * linearToGamma(redFloat);
    for (const Ref<Material>& m : mt1)
      if (Material* mat = m.tryGet()) {
        mat->data().enableKeyword("_EMISSION");
        mat->data().setColor("_EmissionColor", emissiveColor);
      }
  }
  if (redFloat <= 50 && etichetta == 1) {
    redFloat -= 0.025f;
    emissiveColor = kRed * linearToGamma(redFloat);
    for (const Ref<Material>& m : mt1)
      if (Material* mat = m.tryGet()) mat->data().setColor("_EmissionColor", emissiveColor);
  }
}

void EmissionSymbol::onCreate() {
  // Without anything drawn there is nothing to light; the triggers then do nothing.
  if (Surface* s = object().findInChildren<Surface>()) mt1 = &s->ownMaterial();
}

void EmissionSymbol::onTriggerEnter(Collider&) {
  redFloat = 0.7f;
  emissiveColor = EmissionColor * linearToGamma(redFloat);
  if (!mt1) return;
  mt1->enableKeyword("_EMISSION");
  // The map is set only here and stays on the material after the exit, which just scales the
  // colour by zero strength.
  mt1->setTexture("_EmissionMap", emissTexture);
  mt1->setColor("_EmissionColor", emissiveColor);
}

void EmissionSymbol::onTriggerExit(Collider&) {
  redFloat = 0;
  emissiveColor = EmissionColor * linearToGamma(redFloat);
  if (!mt1) return;
  mt1->enableKeyword("_EMISSION");
  mt1->setColor("_EmissionColor", emissiveColor);
}

}  // namespace prowl
