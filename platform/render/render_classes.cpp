/*
 * Hooks the render components into the class registry under fixed names and adds two report
 * sections that read live state when they run: fog from the engine's RenderWorld, lights from a
 * walk over the scene.
 */
#include "platform/render/render_classes.h"

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/core/scene.h"
#include "platform/render/follow_camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_world.h"
#include "platform/render/sky.h"

namespace prowl {

namespace {

void writeColor(JsonWriter& w, Color c) {
  w.beginArray().value(c.r).value(c.g).value(c.b).value(c.a).endArray();
}

}  // namespace

void registerRenderClasses() {
  ClassRegistry::add<Material>("Material");
  ClassRegistry::add<Surface>("Surface");
  ClassRegistry::add<Light>("Light");
  ClassRegistry::add<Camera>("Camera");
  ClassRegistry::add<FogSettings>("FogSettings");
  ClassRegistry::add<Sky>("Sky");
  ClassRegistry::add<FollowCamera>("FollowCamera");
  Report::add("fog", [](JsonWriter& w, Engine& engine) {
    // This is the current fog, so changes made through fog() after a FogSettings was created show
    // up; an engine without a RenderWorld gives null.
    const RenderWorld* rw = engine.system<RenderWorld>();
    if (!rw) {
      w.null();
      return;
    }
    w.beginObject().field("enabled", rw->fog().enabled).field("density", rw->fog().density);
    w.key("color");
    writeColor(w, rw->fog().color);
    w.endObject();
  });
  Report::add("lights", [](JsonWriter& w, Engine& engine) {
    w.beginArray();
    engine.scene().forEach([&](SceneObject& o) {
      // Objects not active in the hierarchy are skipped; if no light remains, the section is an
      // empty array.
      if (!o.activeInHierarchy()) return;
      if (const auto* l = o.find<Light>()) {
        w.beginObject().field("path", o.path()).field("intensity", l->intensity);
        w.key("color");
        writeColor(w, l->color);
        w.endObject();
      }
    });
    w.endArray();
  });
}

}  // namespace prowl
