#include "game/hud/map_legend.h"

#include "game/animals/level_objectives.h"
#include "game/animals/species.h"
#include "game/hud/objective_card.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/minimap.h"

namespace prowl {
namespace {

int preyCount(const LevelObjective& level) {
  int n = 0;
  for (const Goal& g : level.goals) n += g.kill != Kill::None && g.atLeast > 0;
  return n;
}

// The set of species a level hunts, one bit each, with a bit of its own
// above them so that even a level without prey stores something.
int preySet(const LevelObjective* level) {
  int set = 1 << static_cast<int>(kKillKinds);
  if (level)
    for (const Goal& g : level->goals)
      if (g.kill != Kill::None && g.atLeast > 0) set |= 1 << static_cast<int>(g.kill);
  return set;
}

void copyMark(const MinimapMarker& from, Image* to) {
  if (!to) return;
  to->color = from.color;
  to->shape = from.shape;
}

}  // namespace

void MapLegend::begin() {
  const LevelObjective* level = findLevelObjective(object().scene().name());
  preySet_ = preySet(level);
  if (engine().prefs().get(key) == preySet_) {
    stage_ = Stage::Done;
    if (card) card->setActive(false);
    return;
  }
  // Each row copies a mark the map draws in this level.
  bool prey = false, water = false, danger = false;
  object().scene().forEach([&](SceneObject& o) {
    const MinimapMarker* m = o.find<MinimapMarker>();
    if (!m) return;
    if (!prey && m->guide) {
      copyMark(*m, preyMark.tryGet());
      prey = true;
    } else if (!water && o.compareTag("Thirst")) {
      copyMark(*m, waterMark.tryGet());
      water = true;
    } else if (!danger && o.compareTag(kWaterTag)) {
      copyMark(*m, dangerMark.tryGet());
      danger = true;
    }
  });
  if (dangerRow) dangerRow->setActive(danger);
  if (Image* you = youMark.tryGet(); you && map) you->color = map->centreColor;
  if (TextLabel* word = preyWord.tryGet(); word && level)
    word->text = preyCount(*level) <= 2 ? preyInWords(*level) + ": your prey" : "Your prey";
  stage_ = Stage::Showing;
  left_ = seconds;
  if (card) card->setActive(true);
}

void MapLegend::onFrame() {
  if (stage_ == Stage::Done) return;
  if (stage_ == Stage::Waiting) {
    // On the first frame, once the objective card and the drink prompt have marked the map.
    begin();
    return;
  }
  // Counted only while the HUD shows, so a pause does not eat the legend's
  // time; the HUD's own alpha, since the legend fades while a prey is behind it.
  const SceneObject* hud = card ? card->parent() : nullptr;
  if (!hud || GroupSwitches::alphaAt(*hud) < 0.5f) return;
  left_ -= static_cast<float>(engine().clock().unscaledFrameDelta());
  if (left_ > 0) return;
  stage_ = Stage::Done;
  if (card) card->setActive(false);
  engine().prefs().set(key, preySet_);
}

}  // namespace prowl
