// Fades sky, sun and fog towards dark while the player is inside a volume
// (a cave, a thick wood) and back towards bright when the player leaves.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/light.h"
#include "platform/render/material.h"

namespace prowl {

class AtmoXfade : public Component {
 public:
  enum class FadeState { FadeDark = 0, FadeBright = 1 };

  Ref<Material> skyMat{"skyMat"};
  Color skyBright{0.5f, 0.5f, 0.5f, 1};
  Color skyDark{0, 0, 0, 1};
  Ref<Light> dirLight{"dirLight"};
  Color lightBright{0.5f, 0.5f, 0.5f, 1};
  Color lightDark{0, 0, 0, 1};
  float minLightIntensity = 0.2f;
  float maxLightIntensity = 0.85f;
  float curIntensity = 0;
  bool useRenderFog = true;
  Color fogBright{0.5f, 0.5f, 0.5f, 1};
  Color fogDark{0, 0, 0, 1};
  float minFog = 0.004f;
  float maxFog = 0.02f;
  FadeState fadeState = FadeState::FadeBright;
  float fadeTime = 80;

  void onCreate() override;
  // Only the player's collider counts, known by its physics material "Player".
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  // Each step blends from the current values, so the fade starts slowly and
  // quickens; a change of fadeState ends a running fade at its next step.
  Routine FadeDark();
  Routine FadeBright();

  static void describe(ClassBuilder<AtmoXfade>& c);

 private:
  void fadeStep(Color sky, Color light, float intensity, Color fog, float density, float t);
};

}  // namespace prowl
