/*
 * Registers the player's components along with the animation, UI and audio classes, and adds the
 * "player" section to the run report. When the report is written, the section looks the player up
 * in the scene and writes its bars, raw vitals, flags and pose as one JSON object.
 */
#include "game/player/player_classes.h"

#include <cmath>

#include "game/player/alert_marks.h"
#include "game/player/player_controller.h"
#include "game/player/reach_cue.h"
#include "game/player/strike_aim.h"
#include "game/player/strike_feedback.h"
#include "platform/anim/anim_classes.h"
#include "platform/audio/audio_source.h"
#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/report.h"
#include "platform/ui/ui_classes.h"

namespace prowl {
namespace {

// The key goes out before the bar is looked up, so an unset bar still leaves a complete key and
// value pair.
void writeBar(JsonWriter& out, const char* name, const Ref<Image>& bar) {
  out.key(name);
  if (const Image* image = bar.tryGet()) {
    out.value(image->fillAmount());
  } else {
    out.null();
  }
}

void writeVec(JsonWriter& out, const char* name, Vec3 v) {
  out.key(name).beginArray().value(v.x).value(v.y).value(v.z).endArray();
}

// The animal the wild ones hunt for is the one tagged "target"; a scene
// without it still reports the first player it has.
const PlayerController* findPlayer(Engine& engine) {
  // The visit runs over the whole scene, so the choice is made by what may replace `found`: an
  // untagged player is taken only while there is none, and a tagged one replaces it and then
  // stays. With untagged A, tagged B and tagged C in that order, B is reported.
  const PlayerController* found = nullptr;
  engine.scene().forEach([&](SceneObject& o) {
    if (found && found->object().compareTag("target")) return;
    if (const auto* p = o.find<PlayerController>(); p && (!found || o.compareTag("target"))) found = p;
  });
  return found;
}

void writePlayer(JsonWriter& out, Engine& engine) {
  const PlayerController* p = findPlayer(engine);
  if (!p) {
    out.null();
    return;
  }
  const Transform& t = p->transform();
  const Vec3 f = t.forward();
  // The heading is the forward laid flat, so a lean on a slope leaves it alone.
  float heading = std::atan2(f.x, f.z) * kRadToDeg;
  // The arctangent gives -180 to 180, so the left half is shifted up: a forward along -x comes out
  // as -90 and is written as 270, while +x stays 90.
  if (heading < 0) heading += 360;
  if (heading >= 360) heading -= 360;  // a hair below 0 rounds up to 360
  out.beginObject().field("path", p->object().path());
  out.key("bars").beginObject();
  writeBar(out, "health", p->playerHealth);
  writeBar(out, "water", p->waterLevel);
  writeBar(out, "hunger", p->hungerLevel);
  out.endObject();
  out.key("values")
      .beginObject()
      .field("health", p->healthLevelValue)
      .field("water", p->waterLevelValue)
      .field("hunger", p->hungerLevelValue)
      .endObject();
  out.field("eatBool", p->eatBool)
      .field("attackBool", p->attackBool)
      .field("insideWaterBool", p->insideWaterBool);
  writeVec(out, "position", t.position());
  writeVec(out, "up", t.up());
  out.field("heading", heading);
  out.endObject();
}

}  // namespace

// The player's animal refers to animation, image and audio components, so their classes are
// registered here too.
void registerPlayerClasses() {
  registerAnimationClasses();
  registerUiClasses();
  registerAudioClasses();
  ClassRegistry::add<PlayerController>("PlayerController");
  registerStrikeFeedback();
  registerStrikeAim();
  registerReachCue();
  registerAlertMarks();
  Report::add("player", writePlayer);
}

}  // namespace prowl
