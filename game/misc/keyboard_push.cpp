#include "game/misc/keyboard_push.h"

#include "platform/core/engine.h"

namespace prowl {

void KeyboardPush::onCreate() { rb = object().find<RigidBody>(); }

void KeyboardPush::onFrame() {
  const Input& input = engine().input();
  x = input.axis("Horizontal");
  y = input.axis("Vertical");
  run = Vec3(x, 0, y);
  // Without a body there is nothing to push; the axes are still read.
  if (RigidBody* body = rb.tryGet()) body->addForce(run * static_cast<float>(speed));
}

}  // namespace prowl
