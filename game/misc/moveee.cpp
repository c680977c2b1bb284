#include "game/misc/moveee.h"

#include "platform/core/engine.h"

namespace prowl {

void moveee::onCreate() { rb = object().find<RigidBody>(); }

void moveee::onFrame() {
  const Input& input = engine().input();
  x = input.axis("Horizontal");
  y = input.axis("Vertical");
  run = Vec3(x, 0, y);
  // Without a body there is nothing to push; the axes are still read.
  if (RigidBody* body = rb.tryGet()) body->addForce(run * static_cast<float>(speed));
}

}  // namespace prowl
