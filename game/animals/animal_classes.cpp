/*
 * Registers the animal components under the names that scenes and dumps use, and gives the outside
 * a read path to their state. Kill counters are published as callbacks that find a slot in the
 * session they are given, while the "animals" section is built by walking the scene when its
 * writer runs.
 */
#include "game/animals/animal_classes.h"

#include "game/animals/animal_controller.h"
#include "game/animals/ashore.h"
#include "game/animals/footfalls.h"
#include "game/animals/kill_counters.h"
#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/core/session.h"

namespace prowl {
namespace {

struct CounterName {
  Kill kill;
  const char* name;
};
// Kill::None has no row, so it is not published under a counter name.
constexpr CounterName kCounterNames[] = {
    {Kill::Deer, "AnimalController.deerCounter"},         {Kill::Stag, "AnimalController.stagCounter"},
    {Kill::Zebra, "AnimalController.zebraCounter"},       {Kill::Cow, "AnimalController.cowCounter"},
    {Kill::Fox, "AnimalController.foxCounter"},           {Kill::Rabbit, "AnimalController.rabbitCounter"},
    {Kill::Hyena, "AnimalController.hyenaCounter"},       {Kill::Giraffe, "AnimalController.giraffeCounter"},
    {Kill::Pig, "AnimalController.pigCounter"},           {Kill::Sheep, "AnimalController.sheepCounter"},
    {Kill::Goat, "AnimalController.goatCounter"},         {Kill::Rhino, "AnimalController.rhinoCounter"},
    {Kill::Elephant, "AnimalController.elephantCounter"}, {Kill::Buffalo, "AnimalController.buffaloCounter"},
};

// Objects without an AnimalController are skipped. Both sets of route flags are written whatever
// the animal's tag, so a land animal also lists wp1 to wp4.
void writeAnimals(JsonWriter& out, Engine& engine) {
  out.beginArray();
  engine.scene().forEach([&](SceneObject& o) {
    const auto* a = o.find<AnimalController>();
    if (!a) return;
    out.beginObject().field("path", o.path()).key("species");
    if (findSpecies(o.name()))
      out.value(o.name());
    else
      out.null();
    out.field("dist", a->distance())
        .field("startAttack", a->startAttack)
        .field("deathBool", a->deathBool)
        .key("route")
        .beginObject()
        .field("p1", a->p1)
        .field("p2", a->p2)
        .field("p3", a->p3)
        .field("wp1", a->wp1)
        .field("wp2", a->wp2)
        .field("wp3", a->wp3)
        .field("wp4", a->wp4)
        .endObject()
        .endObject();
  });
  out.endArray();
}

}  // namespace

void registerAnimalClasses() {
  ClassRegistry::add<AnimalController>("AnimalController");
  ClassRegistry::add<Footfalls>("Footfalls");
  ClassRegistry::add<Ashore>("Ashore");
  for (const CounterName& c : kCounterNames) {
    // The enum value doubles as the index into KillCounters::byKind, so the two must keep the same
    // order.
    const auto k = static_cast<std::size_t>(c.kill);
    // The index is captured by copy, so the callback does not depend on the loop variable. It
    // returns the slot's address rather than a count taken at registration.
    SessionValues::add(c.name,
                       [k](Session& s) -> SessionValues::Value { return &s.get<KillCounters>().byKind[k]; });
  }
  Report::add("animals", writeAnimals);
}

}  // namespace prowl
