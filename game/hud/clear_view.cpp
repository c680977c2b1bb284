#include "game/hud/clear_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap_view.h"

namespace prowl {
namespace {

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

}  // namespace

bool ClearView::hiding(const SceneObject& o) const {
  for (std::size_t i = 0; i < fade.size() && i < hiding_.size(); ++i)
    if (fade[i].tryGet() == &o) return hiding_[i];
  return false;
}

void ClearView::collect(SceneObject& o, std::size_t index) {
  // Only what is drawn counts: a group's own rectangle may be empty or span gaps.
  if ((o.find<Image>() || o.find<MinimapView>()) && o.find<UiRect>()) parts_.push_back({&o, index});
  for (const auto& ch : o.children()) collect(*ch, index);
}

void ClearView::onFrame() {
  if (!sight_.looked()) {
    sight_.look(object().scene());
    for (std::size_t i = 0; i < fade.size(); ++i)
      if (SceneObject* o = fade[i].tryGet()) collect(*o, i);
  }
  hiding_.assign(fade.size(), false);
  prey_.clear();
  const SceneObject* player = object().scene().findWithTag("target");
  if (player && sight_.aim(engine())) {
    const Vec3 from = player->transform().position();
    sight_.forEachPrey([&](const MinimapMarker& m) {
      const Vec3 feet = m.position();
      if (std::hypot(feet.x - from.x, feet.z - from.z) > farthest) return;
      const ScreenPoint low = sight_.project(feet);
      const ScreenPoint high = sight_.project(feet + Vec3{0, preyHeight, 0});
      if (!low.ahead || !high.ahead) return;
      const float h = std::max(8.0f, std::fabs(high.y - low.y));
      const float cx = (low.x + high.x) / 2;
      prey_.push_back({cx - h / 2, std::min(low.y, high.y), cx + h / 2, std::min(low.y, high.y) + h});
    });
  }
  if (!prey_.empty())
    for (const Part& part : parts_) {
      const SceneObject* o = part.object.tryGet();
      if (hiding_[part.fade] || !o || !o->activeInHierarchy()) continue;
      const ScreenRect r = o->find<UiRect>()->screenRect(sight_.screen().width, sight_.screen().height);
      for (const ScreenRect& p : prey_)
        if (overlap(r, p)) hiding_[part.fade] = true;
    }
  const float dt = static_cast<float>(engine().clock().unscaledFrameDelta());
  const float step = fadeSeconds > 0 ? dt * (1 - fadedAlpha) / fadeSeconds : 1;
  for (std::size_t i = 0; i < fade.size(); ++i) {
    SceneObject* o = fade[i].tryGet();
    if (!o) continue;
    if (GroupSwitches* g = o->find<GroupSwitches>()) {
      const float want = hiding_[i] ? fadedAlpha : 1;
      const float a = g->alpha();
      if (a != want) g->setAlpha(a < want ? std::min(want, a + step) : std::max(want, a - step));
    }
  }
}

}  // namespace prowl
