/*
 * Registers the marker class with its scene fields and adds a dump section that walks the scene
 * and writes an array with path, switch and position for each marked object.
 */
#include "platform/ui/minimap.h"

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"

namespace prowl {

void MinimapMarker::describe(ClassBuilder<MinimapMarker>& c) {
  c.field("markerActive", &MinimapMarker::markerActive)
      .field("color", &MinimapMarker::color)
      .field("size", &MinimapMarker::size)
      .field("guide", &MinimapMarker::guide)
      .method("setActive", &MinimapMarker::setActive);
}

void registerMinimapClasses() {
  ClassRegistry::add<MinimapMarker>("MinimapMarker");
  Report::add("minimap", [](JsonWriter& w, Engine& engine) {
    w.beginArray();
    engine.scene().forEach([&](SceneObject& o) {
      // Objects off in the hierarchy are left out, while a marker merely switched off is still
      // listed with active false.
      if (!o.activeInHierarchy()) return;
      if (const auto* m = o.find<MinimapMarker>()) {
        const Vec3 p = m->position();
        w.beginObject().field("path", o.path()).field("active", m->active());
        w.key("position").beginArray().value(p.x).value(p.y).value(p.z).endArray();
        w.endObject();
      }
    });
    w.endArray();
  });
}

}  // namespace prowl
