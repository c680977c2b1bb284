/*
 * Finds prey markers, water and cameras in a scene and converts world positions to HUD positions.
 * look fills the lists and has to come first; aim then stores the screen size and the camera's
 * axes and scales, which project reads, so it belongs before projecting in each frame. The
 * nearest-prey and nearest-water searches work on the lists alone and need no aim.
 */
#include "game/hud/hud_sight.h"

#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/ui/pointer_router.h"

namespace prowl {
namespace {

// Inactive objects are collected too, because activity is tested at each use; an animal switched
// on later is therefore found, but one created after look is not. The depth-first order also
// decides which camera aim meets first.
void collect(SceneObject& o, std::vector<Ref<Camera>>& cameras, std::vector<Ref<MinimapMarker>>& markers) {
  for (const auto& c : o.components()) {
    if (auto* cam = dynamic_cast<Camera*>(c.get())) cameras.emplace_back(cam);
    if (auto* m = dynamic_cast<MinimapMarker*>(c.get())) markers.emplace_back(m);
  }
  for (const auto& ch : o.children()) collect(*ch, cameras, markers);
}

float groundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

HudScreen hudScreen(Engine& engine) {
  HudScreen s;
  // Without a router, or before it knows a size, HudScreen keeps its initial values.
  if (const PointerRouter* p = engine.system<PointerRouter>();
      p && p->screenWidth() > 0 && p->screenHeight() > 0) {
    // In layout units, as the HUD is laid out: on a dense phone a pixel is
    // less than one of them.
    s.width = p->layoutWidth();
    s.height = p->layoutHeight();
  }
  return s;
}

void HudSight::look(Scene& scene) {
  cameras_.clear();
  markers_.clear();
  water_.clear();
  for (const auto& root : scene.roots()) collect(*root, cameras_, markers_);
  for (SceneObject* o : scene.findAllWithTag("Thirst")) {
    Vec3 centre = o->transform().position();
    if (const BoxCollider* box = o->find<BoxCollider>())
      centre = centre + o->transform().rotation().rotate(box->center);
    water_.push_back(centre);
  }
  looked_ = true;
}

bool HudSight::aim(Engine& engine) {
  screen_ = hudScreen(engine);
  // The first active camera wins. When there is none, the previous axes remain and the caller
  // learns it from the false result.
  for (const Ref<Camera>& c : cameras_)
    if (const Camera* cam = c.tryGet(); cam && cam->activeAndEnabled()) {
      const Transform& t = cam->transform();
      const Quat q = t.rotation();
      eye_ = t.position();
      right_ = q.rotate(Vec3::right());
      up_ = q.rotate(Vec3::up());
      forward_ = q.rotate(Vec3::forward());
      // The renderer's projection: the vertical field of view over the screen's height.
      const float fov = std::fmax(1.0f, std::fmin(179.0f, cam->fieldOfView));
      fy_ = 1.0f / std::tan(fov * kDegToRad / 2);
      fx_ = fy_ * screen_.height / screen_.width;
      return true;
    }
  return false;
}

ScreenPoint HudSight::project(Vec3 world) const {
  const Vec3 d = world - eye_;
  const float x = dot(d, right_) * fx_, y = dot(d, up_) * fy_, z = dot(d, forward_);
  ScreenPoint p;
  p.ahead = z > 0.3f;  // the renderer's near plane
  const float hw = screen_.width / 2, hh = screen_.height / 2;
  if (p.ahead) {
    // With those scales, a point 10 ahead and 5 to the right gives 2.8125 / 10 * 800, or 225 right
    // of the centre.
    p.dx = x / z * hw;
    p.dy = y / z * hh;
  } else {
    // Behind the camera: which side it lies on, pushed far off the screen.
    const float len = std::fmax(1e-4f, std::hypot(x, y));
    // On a 1600 by 900 screen this is 5000, well past every edge.
    const float far = 4 * (hw + hh);
    p.dx = x / len * far;
    // A point almost straight behind has no usable side, so it is sent downward.
    p.dy = (std::fabs(x) + std::fabs(y) < 1e-3f ? -1 : y / len) * far;
  }
  p.x = hw + p.dx;
  p.y = hh + p.dy;
  return p;
}

bool HudSight::onScreen(const ScreenPoint& p, float inset) const {
  return p.ahead && p.x >= inset && p.x <= screen_.width - inset && p.y >= inset &&
         p.y <= screen_.height - inset;
}

// Tested at every query, so prey that is switched off drops out without a new look.
bool HudSight::shownPrey(const MinimapMarker& m) { return m.guide && m.active() && m.activeAndEnabled(); }

bool HudSight::nearestPrey(Vec3 from, Vec3& where, float& distance) const {
  // The maximum stands for nothing found; in that case where is left untouched.
  distance = std::numeric_limits<float>::max();
  forEachPrey([&](const MinimapMarker& m) {
    const Vec3 p = m.position();
    if (const float d = groundDistance(from, p); d < distance) {
      distance = d;
      where = p;
    }
  });
  return distance < std::numeric_limits<float>::max();
}

bool HudSight::nearestWater(Vec3 from, Vec3& where, float& distance) const {
  distance = std::numeric_limits<float>::max();
  // These are the centres noted by look, so a volume moved since then is still measured at its old
  // place.
  for (const Vec3& p : water_)
    if (const float d = groundDistance(from, p); d < distance) {
      distance = d;
      where = p;
    }
  return distance < std::numeric_limits<float>::max();
}

}  // namespace prowl
