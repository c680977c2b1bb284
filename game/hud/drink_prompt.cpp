/*
 * Decides each frame whether the drink button shows, by testing the animal's position against
 * boxes worked out at the start. The same start pass marks the drinking places on the minimap.
 */
#include "game/hud/drink_prompt.h"

#include <cmath>

#include "game/player/player_controller.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/ui/minimap.h"

namespace prowl {

void DrinkPrompt::onStart() {
  // The shore volumes stand still, so their boxes are taken once.
  volumes_.clear();
  for (SceneObject* o : object().scene().findAllWithTag("Thirst"))
    if (const BoxCollider* box = o->find<BoxCollider>()) {
      const Vec3 c = o->transform().position() + o->transform().rotation().rotate(box->center);
      const Vec3 s = o->transform().localScale();
      // The absolute value keeps low below high under a negative scale. A size of 4 at scale 2
      // with reach 0.6 gives a half extent of 4.6.
      const Vec3 h{std::abs(box->size.x * s.x) / 2 + reach, std::abs(box->size.y * s.y) / 2 + reach,
                   std::abs(box->size.z * s.z) / 2 + reach};
      volumes_.push_back({c - h, c + h});
      // A place that already has a marker keeps its own look and gets no second one.
      if (!o->find<MinimapMarker>()) {
        MinimapMarker& m = o->add<MinimapMarker>();
        m.color = waterColor;
        m.size = waterSize;
        m.setShape(waterShape);
      }
    }
}

void DrinkPrompt::onFrame() {
  if (!button) return;
  const Vec3 p = transform().position();
  bool atWater = false;
  for (const Box& b : volumes_)
    atWater = atWater || (p.x >= b.low.x && p.x <= b.high.x && p.y >= b.low.y && p.y <= b.high.y &&
                          p.z >= b.low.z && p.z <= b.high.z);
  // Without a water bar the animal counts as thirsty.
  const bool thirsty = !water || static_cast<double>(water->fillAmount()) <= PlayerController::kDrinkLimit;
  const bool show = atWater && thirsty && !(drinking && drinking->activeSelf());
  if (button->activeSelf() != show) button->setActive(show);
}

}  // namespace prowl
