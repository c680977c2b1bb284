/*
 * Fades the sky tint, light and fog toward a dark look when the player enters a trigger, and back
 * to a bright one on leaving. Each crossing sets fadeState and starts a routine; a fade running
 * the other way fails its next loop test and ends. Both routines work through fadeStep, which
 * starts from whatever is shown, so turning back midway causes no jump.
 */
#include "game/scenery/atmo_xfade.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/color.h"
#include "platform/render/render_world.h"

namespace prowl {

namespace {

bool isPlayer(const Collider& c) { return !c.material.empty() && c.material == "Player"; }

}  // namespace

void AtmoXfade::onCreate() {
  if (Material* sky = skyMat.tryGet()) sky->data().setColor("_Tint", skyBright);
  if (Light* light = dirLight.tryGet()) light->color = lightBright;
  if (RenderWorld* world = engine().system<RenderWorld>()) {
    world->fog().enabled = useRenderFog;
    if (useRenderFog) world->fog().color = fogBright;
  }
  // Both loops compare this with their end value; starting at the maximum lets the first FadeDark
  // run.
  curIntensity = maxLightIntensity;
}

void AtmoXfade::onTriggerEnter(Collider& other) {
  if (!isPlayer(other)) return;
  // Set before the routine starts, because its loop runs only while the state matches.
  fadeState = FadeState::FadeDark;
  engine().startRoutine(*this, FadeDark());
}

void AtmoXfade::onTriggerExit(Collider& other) {
  if (!isPlayer(other)) return;
  fadeState = FadeState::FadeBright;
  engine().startRoutine(*this, FadeBright());
}

// Each step blends from the current value, not from the fade's start, so steps compound: with t at
// 0.1 and then 0.2, a lerped value has 0.9 and then 0.72 of its distance left.
void AtmoXfade::fadeStep(Color sky, Color light, float intensity, Color fog, float density, float t) {
  if (Material* m = skyMat.tryGet()) m->data().setColor("_Tint", lerp(m->data().color("_Tint"), sky, t));
  if (Light* l = dirLight.tryGet()) {
    l->color = lerp(l->color, light, t);
    // Read before the step, so a loop takes one more step after the light reaches its end value.
    curIntensity = l->intensity;
    l->intensity = smoothstep(curIntensity, intensity, t);
  }
  if (useRenderFog)
    if (RenderWorld* world = engine().system<RenderWorld>()) {
      world->fog().color = lerp(world->fog().color, fog, t);
      world->fog().density = smoothstep(world->fog().density, density, t);
    }
}

// Without a light nothing bounds the loop; such a fade stops once every
// target is reached (t at 1) instead of stepping for the rest of the level.
Routine AtmoXfade::FadeDark() {
  float t = 0.00001f;
  while (fadeState == FadeState::FadeDark && curIntensity > minLightIntensity && (dirLight || t <= 1)) {
    fadeStep(skyDark, lightDark, minLightIntensity, fogDark, maxFog, t);
    co_await nextFrame();
    // t gains 1 over fadeTime seconds: with fadeTime at 2, a frame of 0.1 seconds adds 0.05.
    t += static_cast<float>(engine().clock().frameDelta()) / fadeTime;
  }
}

Routine AtmoXfade::FadeBright() {
  float t = 0.00001f;
  while (fadeState == FadeState::FadeBright && curIntensity < maxLightIntensity && (dirLight || t <= 1)) {
    fadeStep(skyBright, lightBright, maxLightIntensity, fogBright, minFog, t);
    co_await nextFrame();
    t += static_cast<float>(engine().clock().frameDelta()) / fadeTime;
  }
}

void AtmoXfade::describe(ClassBuilder<AtmoXfade>& c) {
  c.field("skyMat", &AtmoXfade::skyMat)
      .field("skyBright", &AtmoXfade::skyBright)
      .field("skyDark", &AtmoXfade::skyDark)
      .field("dirLight", &AtmoXfade::dirLight)
      .field("lightBright", &AtmoXfade::lightBright)
      .field("lightDark", &AtmoXfade::lightDark)
      .field("minLightIntensity", &AtmoXfade::minLightIntensity)
      .field("maxLightIntensity", &AtmoXfade::maxLightIntensity)
      .field("useRenderFog", &AtmoXfade::useRenderFog)
      .field("fogBright", &AtmoXfade::fogBright)
      .field("fogDark", &AtmoXfade::fogDark)
      .field("minFog", &AtmoXfade::minFog)
      .field("maxFog", &AtmoXfade::maxFog)
      .choice("fadeState", &AtmoXfade::fadeState, {"FadeDark", "FadeBright"})
      .field("fadeTime", &AtmoXfade::fadeTime);
}

}  // namespace prowl
