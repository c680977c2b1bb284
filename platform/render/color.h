// Colour arithmetic shared by everything that fades or glows: the clamped
// blends the scenery uses and the sRGB encoding curve.
#pragma once

#include "platform/core/math.h"

namespace prowl {

// Every channel, alpha included.
constexpr Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
constexpr Color operator*(float s, Color c) { return c * s; }

// Channel-wise a + (b - a) * t with t clamped to 0..1, so overshooting fade
// parameters land exactly on the target.
inline Color lerp(Color a, Color b, float t) {
  const float u = clamp01(t);
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

// Hermite ease from `from` to `to`; t clamped to 0..1.
inline float smoothstep(float from, float to, float t) {
  const float u = clamp01(t);
  const float s = u * u * (3 - 2 * u);
  return to * s + from * (1 - s);
}

// The sRGB encoding curve. Values above 1 follow the power segment on (HDR
// emission goes past white); negative values give 0, since a negative light
// amount means nothing to a shader and would darken what it is added to.
float linearToGamma(float v);

}  // namespace prowl
