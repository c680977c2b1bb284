/*
 * Turns the level's goals and the kill counts into card text, map marks, sounds and a banner. The
 * start finds the level by scene name and takes a snapshot of the counts. Each frame compares the
 * live counts with it and, on a difference, replaces it before text and marks are redone, since
 * both read the snapshot.
 */
#include "game/hud/objective_card.h"

#include <cstdio>

#include "game/animals/kill_counters.h"
#include "game/animals/species.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/minimap.h"
#include "platform/ui/ui_rect.h"

namespace prowl {
std::string_view killWord(Kill k) {
  // Indexed by the value of Kill, so the words must stay in the enum's order.
  static constexpr std::array<std::string_view, kKillKinds> kWords = {
      "",        "Deer", "Stag",  "Zebra", "Cow",   "Fox",      "Rabbit", "Hyena",
      "Giraffe", "Pig",  "Sheep", "Goat",  "Rhino", "Elephant", "Buffalo"};
  return kWords[static_cast<std::size_t>(k)];
}

std::string preyInWords(const LevelObjective& level) {
  std::string words;
  for (const Goal& g : level.goals) {
    if (g.kill == Kill::None || g.atLeast <= 0) continue;
    std::string word(killWord(g.kill));
    if (!words.empty()) {
      words += ", ";
      // Only the first word keeps its capital; the sum turns 'S' into 's' and holds only for words
      // starting with A to Z.
      word[0] = static_cast<char>(word[0] - 'A' + 'a');
    }
    words += word;
  }
  return words;
}

namespace {

// Still asked for: a goal of the species whose count has not reached it.
bool wanted(const LevelObjective& level, Kill k, const std::array<int, kKillKinds>& counts) {
  for (const Goal& g : level.goals)
    if (g.kill == k && g.atLeast > 0 && counts[static_cast<std::size_t>(k)] < g.atLeast) return true;
  return false;
}

}  // namespace

void ObjectiveCard::onStart() {
  level_ = findLevelObjective(object().scene().name());
  if (label) {
    baseSize_ = label->size;
    label->text.reserve(160);
  }
  if (!level_) return;
  if (SceneObject* t = tally.empty() ? nullptr : object().scene().findPath(tally))
    if (Canvas* canvas = t->find<Canvas>()) canvas->setEnabled(false);
  // Must come before the marks and the text, which read it; it also keeps earlier kills from
  // popping as new on the first frame.
  shown_ = killCounters(engine()).byKind;
  colourMarkers();
  int goals = 0;
  // Counts by the same test write() lists by, so the card's height fits its lines.
  for (const Goal& g : level_->goals) goals += g.kill != Kill::None && (g.atLeast > 0 || g.atMost >= 0);
  if (UiRect* r = object().find<UiRect>(); r && goals > 2) {
    // Two goals share a line; each line past the first grows the card.
    const int extraLines = (goals - 1) / 2;
    // A lower bottom edge grows the card downwards: 3 or 4 goals add one line, 5 add (5 - 1) / 2 =
    // 2.
    r->offsetMin.y -= lineHeight * static_cast<float>(extraLines);
  }
  write();
}

void ObjectiveCard::colourMarkers() {
  object().scene().forEach([&](SceneObject& o) {
    MinimapMarker* m = o.find<MinimapMarker>();
    if (!m) return;
    const Species* s = findSpecies(o.name());
    if (!s) return;  // not an animal: a drinking place, say, keeps its own colour
    // Tested first, so an animal with this tag looks dangerous even when the level hunts it; its
    // size and guide flag stay as they were.
    if (s->tag == kWaterTag) {
      m->setColor(dangerColor);
      m->setShape(dangerShape);
    } else if (s->counter != Kill::None && wanted(*level_, s->counter, shown_)) {
      m->setColor(targetColor);
      m->setShape(targetShape);
      m->size = targetSize;
      m->setGuide(true);
    } else {
      m->setColor(decoyColor);
      m->setShape(decoyShape);
      m->size = decoySize;
      m->setGuide(false);
    }
  });
}

void ObjectiveCard::write() {
  if (!label) return;
  // "Zebra 0/1   Stag 1/1": the goals in the table's order, two a line.
  char text[160];
  std::size_t used = 0;
  int written = 0;
  for (const Goal& g : level_->goals) {
    if (g.kill == Kill::None || (g.atLeast <= 0 && g.atMost < 0)) continue;
    const std::string_view word = killWord(g.kill);
    // By goals already written: none gives no gap, 1 or 3 stays on the line, 2 or 4 starts a new
    // one.
    const char* gap = written == 0 ? "" : written % 2 ? "   " : "\n";
    ++written;
    const int count = shown_[static_cast<std::size_t>(g.kill)];
    // A cap is a warning, not a target: "Sheep 0 max 2".
    const int n = g.atLeast > 0 ? std::snprintf(text + used, sizeof text - used, "%s%.*s %d/%d", gap,
                                                static_cast<int>(word.size()), word.data(), count, g.atLeast)
                                : std::snprintf(text + used, sizeof text - used, "%s%.*s %d max %d", gap,
                                                static_cast<int>(word.size()), word.data(), count, g.atMost);
    // snprintf returns the length it needed, so a goal that does not fit whole ends the list, and
    // its cut text stays outside `used`.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text - used) break;
    used += static_cast<std::size_t>(n);
  }
  label->text.assign(text, used);
}

void ObjectiveCard::play(const std::string& clip) {
  if (clip.empty()) return;
  if (AudioSource* source = object().find<AudioSource>()) source->playOneShot(clip, 1);
}

void ObjectiveCard::onFrame() {
  if (!level_) return;
  const float dt = static_cast<float>(engine().clock().unscaledFrameDelta());
  const std::array<int, kKillKinds> now = killCounters(engine()).byKind;
  if (now != shown_) {
    bool rose = false;
    // Compared before the snapshot is replaced; a species with only a cap changes the text without
    // a pop or sound.
    for (const Goal& g : level_->goals)
      rose = rose || (g.atLeast > 0 &&
                      now[static_cast<std::size_t>(g.kill)] > shown_[static_cast<std::size_t>(g.kill)]);
    shown_ = now;
    write();
    // A species whose goal is reached is no longer what the map steers to.
    colourMarkers();
    if (rose) {
      pop_ = popSeconds;
      play(popSound);
    }
  }
  // Nothing clears met_ again, so banner and sound come at most once, even if a later count breaks
  // a cap.
  if (!met_ && objectiveMet(*level_, now)) {
    met_ = true;
    banner_ = bannerSeconds;
    if (banner) banner->setActive(true);
    play(metSound);
  }
  if (banner_ > 0) {
    banner_ -= dt;
    if (banner_ <= 0 && banner) banner->setActive(false);
  }
  if (label && baseSize_ > 0) {
    pop_ = std::max(0.0f, pop_ - dt);
    const float k = popSeconds > 0 ? pop_ / popSeconds : 0;
    // Halfway through the pop k is 0.5, so a popScale of 1.35 gives 1.175 times the base size.
    label->size = baseSize_ * (1 + (popScale - 1) * k);
  }
}

}  // namespace prowl
