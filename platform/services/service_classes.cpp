/*
 * Registers the advert panel's component class and a report section whose writer looks up the
 * engine's AdvertService when it runs, so the section shows the state of that moment.
 */
#include "platform/services/service_classes.h"

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/services/advert_service.h"
#include "platform/ui/ui_classes.h"

namespace prowl {
namespace {

void writeAdverts(JsonWriter& out, Engine& engine) {
  const AdvertService* s = engine.system<AdvertService>();
  if (!s) {
    out.null();
    return;
  }
  out.beginObject().field("readiness", s->settings().readiness.text());
  // Said only when set, as "KEY VALUE": none is ready while the key is lower.
  if (!s->settings().notBeforeKey.empty())
    out.field("notBefore", s->settings().notBeforeKey + " " + std::to_string(s->settings().notBeforeValue));
  // "ready" is worked out by the call, not stored: even with readiness "always" it is false while
  // an advert shows, its dim lingers or the key is too low.
  out.field("closeAfterSeconds", s->settings().closeAfterSeconds)
      .field("shown", s->shownCount())
      .field("showing", s->showing())
      .field("swallowing", s->swallowing())
      .field("ready", s->ready())
      .endObject();
}

}  // namespace

void registerServiceClasses() {
  registerUiClasses();
  // The Close button's binding names its method as text, "close", which HouseAdvert::describe
  // supplies.
  ClassRegistry::add<HouseAdvert>("HouseAdvert");
  Report::add("adverts", writeAdverts);
}

}  // namespace prowl
