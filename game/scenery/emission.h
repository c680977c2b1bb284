// Glowing scenery: an endless red pulse on shared materials, and symbols
// that light up while something stands in their volume.
#pragma once

#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/render/material.h"

namespace prowl {

class EmissionPulse : public Component {
 public:
  // The assets themselves pulse, so every object drawn with them glows in step.
  std::vector<Ref<Material>> mt1;
  Color myRed{1, 0, 0, 1};
  Color emissiveColor{0, 0, 0, 1};
  float redFloat = 0;
  int etichetta = 0;  // 0 rising, 1 falling
  float scaleUI = 0;

  // On the step, not the frame, so the pulse keeps its pace at any frame rate.
  void onStep() override;

  static void describe(ClassBuilder<EmissionPulse>& c) {
    c.field("mt1", &EmissionPulse::mt1)
        .field("myRed", &EmissionPulse::myRed)
        .field("scaleUI", &EmissionPulse::scaleUI);
  }
};

class EmissionSymbol : public Component {
 public:
  Color EmissionColor{1, 1, 1, 1};
  std::string emissTexture;
  MaterialData* mt1 = nullptr;  // this object's own copy
  Color myRed{1, 0, 0, 1};
  Color emissiveColor{0, 0, 0, 1};
  float redFloat = 0;
  int etichetta = 0;
  float scaleUI = 0;
  std::string nome;

  void onCreate() override;
  void onTriggerEnter(Collider&) override;
  // The first body out darkens it, even with another still inside.
  void onTriggerExit(Collider&) override;

  static void describe(ClassBuilder<EmissionSymbol>& c) {
    c.field("EmissionColor", &EmissionSymbol::EmissionColor)
        .field("emissTexture", &EmissionSymbol::emissTexture)
        .field("myRed", &EmissionSymbol::myRed)
        .field("etichetta", &EmissionSymbol::etichetta)
        .field("scaleUI", &EmissionSymbol::scaleUI)
        .field("nome", &EmissionSymbol::nome);
  }
};

}  // namespace prowl
