#include "game/hud/hud_follows_gameplay.h"

#include "platform/core/scene.h"

namespace prowl {

void HudFollowsGameplay::onStart() {
  // The level shell comes with the scene, before any frame, so one look is enough.
  if (SceneObject* o = object().scene().findPath(gameplay)) source_ = o->find<GroupSwitches>();
}

void HudFollowsGameplay::onFrame() {
  GroupSwitches* own = object().find<GroupSwitches>();
  const GroupSwitches* from = source_.tryGet();
  if (!own || !from) return;
  own->setAlpha(from->alpha());
  own->setInteractable(from->interactable());
  own->setBlocksInput(from->blocksInput());
}

}  // namespace prowl
