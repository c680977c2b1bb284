/*
 * Encodes one linear channel value as sRGB.
 */
#include "platform/render/color.h"

#include <cmath>

namespace prowl {

float linearToGamma(float v) {
  if (v <= 0) return 0;
  // Both pieces meet here, at about 0.0405.
  if (v <= 0.0031308f) return 12.92f * v;
  return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

}  // namespace prowl
