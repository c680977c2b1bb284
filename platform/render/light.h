// Lights and cameras of a scene. Their values are the engine's record of
// what the window draws; headless runs keep them the same way.
#pragma once

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

class Light final : public Component {
 public:
  Color color{1, 1, 1, 1};
  float intensity = 1;
  static void describe(ClassBuilder<Light>& c) {
    c.field("color", &Light::color).field("intensity", &Light::intensity);
  }
};

// A view into the scene. Which camera draws is decided by which camera
// objects are active, so switching views is switching objects.
class Camera final : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  static void describe(ClassBuilder<Camera>& c) { c.field("fieldOfView", &Camera::fieldOfView); }
};

}  // namespace prowl
