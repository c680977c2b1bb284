// The minimap: one marker per tracked object, each with an active switch.
// The window's drawing shows active markers at their objects' positions, each
// in its own colour, size and shape, so that kinds of marker differ by more
// than colour alone; headless runs list them in the dump section "minimap".
#pragma once

#include <string>

#include "platform/core/class_registry.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/draw_list.h"

namespace prowl {

class MinimapMarker : public Component {
 public:
  // Scene fields.
  bool markerActive = true;
  Color color{1, 0.8f, 0.2f, 1};
  float size = 1;
  std::string shape = "disc";  // any of kUiShapeNames; "arrow" points up the map
  // A marker the player is steered to: when the nearest of them lies off
  // the map, an arrow on the map's rim points its way.
  bool guide = false;

  [[nodiscard]] bool active() const { return markerActive; }
  void setActive(bool on) { markerActive = on; }
  void setColor(Color c) { color = c; }
  void setGuide(bool on) { guide = on; }
  // Logs an unknown name once (the marker is then drawn as a disc).
  void setShape(std::string_view name);
  [[nodiscard]] UiTexture drawnShape() const { return shape_; }
  // Where it is drawn: its object's position on the ground plane.
  [[nodiscard]] Vec3 position() const { return transform().position(); }

  void onCreate() override { setShape(shape); }

  static void describe(ClassBuilder<MinimapMarker>& c);

 private:
  UiTexture shape_ = UiTexture::Disc;
};

// Registers MinimapMarker and the "minimap" dump section.
void registerMinimapClasses();

}  // namespace prowl
