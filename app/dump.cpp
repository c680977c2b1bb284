/*
 * Flattens the engine's end state and the caller's run figures into one JSON object. A single
 * JsonWriter is threaded through the fixed fields, the registered session values, the stored
 * preferences and the report sections, so an object or array opened here must be closed before the
 * next sibling key. The log is read last, and then the finished text is taken from the writer.
 */
#include "app/dump.h"

#include <variant>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/core/session.h"
#include "platform/prefs/preference_store.h"

namespace prowl::app {
namespace {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the three cases.
  return "?";
}

}  // namespace

std::string dumpJson(Engine& engine, const RunSummary& run) {
  JsonWriter w;
  w.beginObject();
  const Scene& scene = engine.scene();
  w.field("scene", scene.name()).field("buildIndex", scene.buildIndex());
  w.field("frames", run.frames).field("fps", run.fps).field("quitRequested", engine.quitRequested());
  const Clock& clock = engine.clock();
  w.field("gameTime", clock.gameTime())
      .field("unscaledTime", clock.unscaledSinceStart())
      .field("timeScale", clock.scale());
  w.field("masterVolume", engine.listener().masterVolume());

  w.key("quality").beginObject();
  w.field("index", engine.quality().current()).field("name", engine.quality().currentName());
  w.endObject();

  w.key("pointer").beginObject();
  w.field("visible", engine.input().pointerVisible()).field("locked", engine.input().pointerLocked());
  w.endObject();

  w.key("state").beginObject();
  for (const SessionValues::Entry& e : SessionValues::entries()) {
    w.key(e.name);
    // read gives a variant of pointers; the generic lambda is instantiated for each pointer type,
    // so a value is written as its own type.
    std::visit([&](auto* p) { w.value(*p); }, e.read(engine.session()));
  }
  w.endObject();

  w.key("prefs").beginObject();
  // Stored keys are arbitrary, so their own object keeps them from clashing with the fixed fields.
  for (const auto& [k, v] : engine.prefs().all()) w.field(k, v);
  w.endObject();

  w.key("sections");
  Report::writeAll(w, engine);

  // Last, so lines logged while writing the sections are in it too.
  w.key("log").beginArray();
  for (const LogLine& l : Log::lines()) {
    w.beginObject().field("level", levelName(l.level)).field("text", l.text).endObject();
  }
  w.endArray();
  w.endObject();
  return w.str() + "\n";
}

}  // namespace prowl::app
