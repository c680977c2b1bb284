/*
 * Paints a mission tile from the stored progress. Each frame works out the state again, repaints
 * the icon and colours only when it has changed, and then animates the face of a tile that is next
 * to play.
 */
#include "game/frontend/level_tile.h"

#include <cmath>

#include "game/frontend/icons.h"
#include "platform/core/engine.h"
#include "platform/prefs/preference_store.h"

namespace prowl {
namespace {

constexpr Color kLockedTile{0.19f, 0.21f, 0.16f, 1};
constexpr Color kLockedText{0.55f, 0.56f, 0.5f, 1};
constexpr Color kLockedIcon{0.78f, 0.75f, 0.64f, 1};
constexpr Color kClearedTile{0.55f, 0.38f, 0.2f, 1};
constexpr Color kTick{0.62f, 0.95f, 0.45f, 1};
constexpr Color kNextTile{0.86f, 0.62f, 0.24f, 1};
constexpr Color kWhite{1, 1, 1, 1};
// The next tile breathes: about a tenth brighter and back, once a second and
// a half, enough to catch the eye without flashing.
constexpr double kPulsePeriod = 1.5;
constexpr float kPulseDepth = 0.1f;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// With 3 stored, mission 2 is cleared, 3 is next and 4 is locked. The cleared test must come
// first, or mission 1 would stay next for good.
TileState tileStateFor(int mission, int levelsCleared) {
  if (levelsCleared > mission) return TileState::Cleared;
  if (mission <= 1 || levelsCleared >= mission) return TileState::Next;
  return TileState::Locked;
}

void LevelTile::onStart() { onFrame(); }

void LevelTile::onFrame() {
  const TileState s = tileStateFor(mission, engine().prefs().get("levelscleared"));
  // `state_` starts as Locked, so without `shown_` a locked tile would never get its first paint.
  if (!shown_ || s != state_) show(s);
  if (s != TileState::Next) return;
  Image* face = object().find<Image>();
  if (!face) return;
  const double phase = std::sin(engine().clock().unscaledSinceStart() * kTwoPi / kPulsePeriod);
  // The sine's -1 to 1 becomes 0 to 1, so the lift runs from 1 to 1.1 and red from 0.86 to about
  // 0.95; `fmin` guards brighter base colours.
  const float lift = 1 + kPulseDepth * static_cast<float>(0.5 + 0.5 * phase);
  face->color = Color{std::fmin(1.0f, kNextTile.r * lift), std::fmin(1.0f, kNextTile.g * lift),
                      std::fmin(1.0f, kNextTile.b * lift), 1};
}

void LevelTile::show(TileState s) {
  state_ = s;
  shown_ = true;
  Image* face = object().find<Image>();
  const auto paint = [&](Color tile, const char* glyph, Color glyphColor, Color digits) {
    if (face) face->color = tile;
    if (TextLabel* i = icon.tryGet()) {
      i->text = glyph;
      i->color = glyphColor;
    }
    if (TextLabel* n = number.tryGet()) n->color = digits;
  };
  switch (s) {
    case TileState::Locked:
      paint(kLockedTile, icon::kLock, kLockedIcon, kLockedText);
      break;
    case TileState::Cleared:
      paint(kClearedTile, icon::kTick, kTick, kWhite);
      break;
    case TileState::Next:
      paint(kNextTile, icon::kPlay, kWhite, kWhite);
      break;
  }
}

}  // namespace prowl
