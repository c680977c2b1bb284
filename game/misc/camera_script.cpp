#include "game/misc/camera_script.h"

namespace prowl {

void CameraScript::onFrame() {
  const SceneObject* t = target.tryGet();
  if (!t) return;  // a destroyed target leaves the last facing
  const Vec3 towards = t->transform().position() - transform().position();
  // Standing on the target gives no direction; keep the facing rather than snap.
  if (towards.length() <= 1e-6f) return;
  transform().setRotation(Quat::lookRotation(towards, Vec3::up()));
}

}  // namespace prowl
