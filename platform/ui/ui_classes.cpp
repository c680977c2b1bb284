/*
 * Makes the user interface components known to the class registry by name, and hands the report a
 * function that lists the scene's label texts from whatever engine it is given.
 */
#include "platform/ui/ui_classes.h"

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/ui/button.h"
#include "platform/ui/button_key.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap_view.h"
#include "platform/ui/text_label.h"
#include "platform/ui/touch_joystick.h"
#include "platform/ui/ui_rect.h"

namespace prowl {
namespace {

void writeLabels(JsonWriter& out, Engine& engine) {
  out.beginArray();
  engine.scene().forEach([&](SceneObject& o) {
    // Leaves the lambda for this object alone; labels under an inactive parent are skipped too.
    if (!o.activeInHierarchy()) return;
    // An object with two enabled labels gives two entries with the same path, and an empty text is
    // still written.
    for (const auto& c : o.components())
      if (const auto* label = dynamic_cast<const TextLabel*>(c.get()); label && label->enabled())
        out.beginObject().field("path", o.path()).field("text", label->text).endObject();
  });
  out.endArray();
}

}  // namespace

void registerUiClasses() {
  ClassRegistry::add<Canvas>("Canvas");
  ClassRegistry::add<UiRect>("UiRect");
  ClassRegistry::add<GroupSwitches>("GroupSwitches");
  ClassRegistry::add<Image>("Image");
  ClassRegistry::add<TextLabel>("TextLabel");
  ClassRegistry::add<Button>("Button");
  ClassRegistry::add<ButtonKey>("ButtonKey");
  ClassRegistry::add<TouchJoystick>("TouchJoystick");
  ClassRegistry::add<MinimapView>("MinimapView");
  // Passes the function itself, so no scene is read here.
  Report::add("labels", writeLabels);
}

}  // namespace prowl
