/*
 * Keeps a marker's shape name and the texture drawn for it in step, and adds the report section
 * that lists markers. The texture changes only in setShape, so writing the shape field alone does
 * not alter what is drawn.
 */
#include "platform/ui/minimap.h"

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"

namespace prowl {

void MinimapMarker::setShape(std::string_view name) {
  if (const auto drawn = uiShapeNamed(name)) {
    // onCreate passes the field itself, so the comparison avoids assigning the string from a view
    // of itself.
    if (name != shape) shape = name;
    shape_ = *drawn;
    return;
  }
  Log::error("minimap marker \"" + object().path() + "\": field shape is \"" + std::string(name) +
             "\"; expected " + kUiShapeNames + " (drawn as a disc)");
  // Only the texture falls back; the shape field keeps its text.
  shape_ = UiTexture::Disc;
}

void MinimapMarker::describe(ClassBuilder<MinimapMarker>& c) {
  c.field("markerActive", &MinimapMarker::markerActive)
      .field("color", &MinimapMarker::color)
      .field("size", &MinimapMarker::size)
      .field("shape", &MinimapMarker::shape)
      .field("guide", &MinimapMarker::guide)
      .method("setActive", &MinimapMarker::setActive);
}

void registerMinimapClasses() {
  ClassRegistry::add<MinimapMarker>("MinimapMarker");
  // Markers that are switched off are listed too, with "active" false.
  Report::add("minimap", [](JsonWriter& w, Engine& engine) {
    w.beginArray();
    engine.scene().forEach([&](SceneObject& o) {
      if (!o.activeInHierarchy()) return;
      if (const auto* m = o.find<MinimapMarker>()) {
        const Vec3 p = m->position();
        w.beginObject().field("path", o.path()).field("active", m->active()).field("shape", m->shape);
        w.key("position").beginArray().value(p.x).value(p.y).value(p.z).endArray();
        w.endObject();
      }
    });
    w.endArray();
  });
}

}  // namespace prowl
