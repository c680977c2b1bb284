#include "platform/core/interface_scale.h"

#include <algorithm>
#include <cmath>

namespace prowl {
namespace {

constexpr float kStep = 1.12f;  // one choice step, up or down

}  // namespace

void InterfaceScale::setPixelRatio(float ratio) { ratio_ = std::isfinite(ratio) && ratio > 0 ? ratio : 1; }

void InterfaceScale::setChoice(int step) { choice_ = std::clamp(step, kSmaller, kLarger); }

float InterfaceScale::scaleWith(int step, float heightPixels) const {
  const float h = std::max(heightPixels, 1.0f);
  // A unit is a CSS pixel where the room allows, and never under a pixel.
  const float automatic = std::max(1.0f, std::min(ratio_, h / kRoomUnits));
  const float chosen = automatic * std::pow(kStep, static_cast<float>(step));
  return std::min(chosen, std::max(automatic, h / kLeastRoomUnits));
}

float InterfaceScale::scaleFor(float heightPixels) const { return scaleWith(choice_, heightPixels); }

bool InterfaceScale::changes(int step, float heightPixels) const {
  return std::abs(scaleWith(step, heightPixels) - scaleFor(heightPixels)) > 1e-4f;
}

}  // namespace prowl
