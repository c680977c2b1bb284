// What the HUD's guides know of the world as the player sees it: where a
// point of the level shows on the screen (through the first active camera,
// as the renderer draws it), and where the mission's prey and the drinking
// places are. The way finder's arrows, the view clearing that fades the map
// and buttons, and the first hunt's coach all look through it.
//
// The prey are the map's guide markers that are shown (the objective card
// makes the level's asked-for species guides; a dead animal's marker goes
// out). The drinking places are the "Thirst" volumes, at their boxes' middles.
#pragma once

#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/minimap.h"

namespace prowl {

class Camera;
class Engine;
class Scene;
class SceneObject;

// The screen the HUD is laid out on: the window's, or the layout's own
// 1280 x 720 while nothing has told the size (a headless run).
struct HudScreen {
  float width = 1280, height = 720;
};
[[nodiscard]] HudScreen hudScreen(Engine& engine);

struct ScreenPoint {
  float x = 0, y = 0;  // pixels, origin bottom-left
  bool ahead = false;  // in front of the camera (behind it, x and y mirror)
  // Which way the point lies from the screen's middle, in pixels; also
  // right for a point behind the camera, whose x and y are mirrored.
  float dx = 0, dy = 0;
};

class HudSight {
 public:
  // Takes the scene's cameras, prey markers and drinking places; run it once
  // the level's components have started (the objective card picks the prey
  // on its start). Keeps its lists' capacity, so a second call allocates nothing.
  void look(Scene& scene);
  [[nodiscard]] bool looked() const { return looked_; }

  // Sets the view from the first active camera; false when none is active.
  bool aim(Engine& engine);
  [[nodiscard]] ScreenPoint project(Vec3 world) const;
  // Within the screen, `inset` pixels in from every side.
  [[nodiscard]] bool onScreen(const ScreenPoint& p, float inset = 0) const;
  [[nodiscard]] const HudScreen& screen() const { return screen_; }

  // The nearest shown prey / drinking place to `from` on the ground, and its
  // ground distance; false when there is none.
  bool nearestPrey(Vec3 from, Vec3& where, float& distance) const;
  bool nearestWater(Vec3 from, Vec3& where, float& distance) const;

  template <class Fn>
  void forEachPrey(Fn&& fn) const {
    for (const Ref<MinimapMarker>& m : markers_)
      if (const MinimapMarker* marker = m.tryGet(); marker && shownPrey(*marker)) fn(*marker);
  }

 private:
  [[nodiscard]] static bool shownPrey(const MinimapMarker& m);

  std::vector<Ref<Camera>> cameras_;
  std::vector<Ref<MinimapMarker>> markers_;
  std::vector<Vec3> water_;
  bool looked_ = false;
  HudScreen screen_;
  Vec3 eye_, right_, up_, forward_;
  float fx_ = 1, fy_ = 1;  // projection scales: half the screen per unit of x / z and y / z
};

}  // namespace prowl
