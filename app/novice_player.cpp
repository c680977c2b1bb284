#include "app/novice_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/flow/menu.h"
#include "game/hud/objective_card.h"
#include "game/player/reach_cue.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/text_label.h"
#include "platform/ui/touch_joystick.h"
#include "platform/ui/ui_drawing.h"

namespace prowl::app {
namespace {

constexpr float kPi = 3.14159265358979f;

float centreX(const ScreenRect& r) { return (r.left + r.right) / 2; }
float centreY(const ScreenRect& r) { return (r.bottom + r.top) / 2; }
float halfWidth(const ScreenRect& r) { return r.width() / 2; }

// What a mark on the minimap stands for, told by its shape as the map's
// legend gives it: a diamond the prey the mission still asks for, a
// triangle a crocodile, a square a drinking place, a dot any other animal.
// The one place a change of the marks' look needs reading anew.
ScreenView::Mark::Kind markKind(const UiQuad& q) {
  switch (q.texture) {
    case UiTexture::Diamond:
      return ScreenView::Mark::Kind::Target;
    case UiTexture::Triangle:
      return ScreenView::Mark::Kind::Danger;
    case UiTexture::None:
      return ScreenView::Mark::Kind::Water;
    default:
      return ScreenView::Mark::Kind::Other;
  }
}

// A bearing from a drawn turn: arrows point to their quad's top, and a turn
// is counter-clockwise on the screen (the minimap's rim arrow, whose map
// turns with the predator).
float bearingOfTurn(float turn) { return -turn * 180 / kPi; }

// A button's face in the HUD's warm accent, which marks a mode that is on.
bool accent(Color c) { return c.r > 0.65f && c.g > 0.28f && c.g < 0.6f && c.b < 0.3f; }

// Where the predator stands on the screen, as the camera frames it from
// behind: what an arrow hovering over a place is seen against.
constexpr float kPredatorX = 0.5f, kPredatorY = 0.3f;  // of the screen's width and height

// The words of a label, without its icons: "\uF043  Stop drinking" reads
// "Stop drinking".
void wordsOf(const std::string& text, std::string& out) {
  out.clear();
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x80) continue;
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
}

}  // namespace

// ---- eyes

void NoviceEyes::findWidgets(const Scene& scene) {
  scene_ = &scene;
  w_ = {};
  auto child = [](const SceneObject* o, const char* name) -> const SceneObject* {
    return o ? o->child(name) : nullptr;
  };
  const SceneObject* player = scene.findWithTag("target");
  const SceneObject* hud = child(player, "HUD");
  w_.cue = player ? player->find<ReachCue>() : nullptr;
  w_.minimap = child(hud, "Minimap");
  const SceneObject* bars = child(hud, "Bars");
  w_.bars = {child(bars, "Health"), child(bars, "Water"), child(bars, "Hunger")};
  w_.targetArrow = child(hud, "TargetArrow");
  w_.targetDistance = child(w_.targetArrow, "Distance");
  w_.waterArrow = child(hud, "WaterArrow");
  w_.waterDistance = child(w_.waterArrow, "Distance");
  w_.cleared = scene.findPath("Canvas/LevelClearedPanel");
  w_.lost = scene.findPath("Canvas/GameOverPanel");
  scene.forEach([&](SceneObject& o) {
    if (const ObjectiveCard* card = o.find<ObjectiveCard>(); card && !w_.objective)
      if (const TextLabel* l = card->label.tryGet()) w_.objective = &l->object();
  });
}

const std::string* NoviceEyes::drawnText(const SceneObject* o) const {
  if (!o) return nullptr;
  const TextLabel* l = o->find<TextLabel>();
  if (!l) return nullptr;
  for (const UiQuad& q : list_.quads)
    if (q.owner == o && q.texture == UiTexture::FontAtlas) return &l->text;
  return nullptr;
}

void NoviceEyes::readMinimap(std::size_t first, std::size_t end, ScreenView& out) const {
  // The map's backdrop discs are the big ones; its scale is the inner one,
  // the player's arrow the arrow nearest the middle.
  float rim = 0;
  for (std::size_t i = first; i < end; ++i)
    if (list_.quads[i].texture == UiTexture::Disc) rim = std::max(rim, halfWidth(list_.quads[i].rect));
  if (rim <= 0) return;
  float scale = rim;
  for (std::size_t i = first; i < end; ++i)
    if (const UiQuad& q = list_.quads[i]; q.texture == UiTexture::Disc && halfWidth(q.rect) > rim / 2)
      scale = std::min(scale, halfWidth(q.rect));
  const ScreenRect& back = list_.quads[first].rect;
  const float cx = centreX(back), cy = centreY(back);
  const UiQuad* me = nullptr;
  float nearest = 1e9f;
  for (std::size_t i = first; i < end; ++i)
    if (const UiQuad& q = list_.quads[i]; q.texture == UiTexture::Arrow) {
      const float d = std::hypot(centreX(q.rect) - cx, centreY(q.rect) - cy);
      if (d < nearest) {
        nearest = d;
        me = &q;
      }
    }
  if (!me) return;
  // Read to the pixel, as the eye reads the screen.
  const float px = std::round(centreX(me->rect)), py = std::round(centreY(me->rect));
  for (std::size_t i = first; i < end; ++i) {
    const UiQuad& q = list_.quads[i];
    if (q.texture == UiTexture::Arrow && &q != me) {
      out.mapArrow = {true, bearingOfTurn(q.turn), -1};
      continue;
    }
    // Marks come in several shapes; only the backdrops are as big.
    if (q.texture == UiTexture::FontAtlas || q.texture == UiTexture::Arrow || halfWidth(q.rect) > rim / 2)
      continue;
    const float x = std::round(centreX(q.rect)), y = std::round(centreY(q.rect));
    out.marks.push_back({markKind(q), (x - px) / scale, (y - py) / scale});
  }
}

void NoviceEyes::readPointer(const SceneObject* arrow, const SceneObject* distance,
                             ScreenView::Pointer& out) const {
  out = {};
  if (!arrow) return;
  for (const UiQuad& q : list_.quads)
    if (q.owner == arrow && q.texture != UiTexture::FontAtlas) {
      // An arrow at the screen's edge stands on the way to what it points
      // at, and one hovering over a place stands over it: either way the
      // way from the predator to the arrow is the way to go.
      out.shown = true;
      out.bearing =
          std::atan2(centreX(q.rect) - kWidth * kPredatorX, centreY(q.rect) - kHeight * kPredatorY) * 180 /
          kPi;
      break;
    }
  if (!out.shown) return;
  if (const std::string* text = drawnText(distance)) {
    char* end = nullptr;
    const double m = std::strtod(text->c_str(), &end);
    if (end != text->c_str()) out.metres = static_cast<float>(m);
  }
}

void NoviceEyes::readButton(const SceneObject& owner, const UiQuad& image, ScreenView& out) {
  // A button is known by the first word drawn on it. The list's entries
  // are written over in place, so their words keep their room look to look.
  if (buttonsRead_ == out.buttons.size()) out.buttons.emplace_back();
  ScreenView::Button& b = out.buttons[buttonsRead_];
  b.word.clear();
  if (const std::string* own = drawnText(&owner)) wordsOf(*own, b.word);
  for (const auto& ch : owner.children()) {
    if (!b.word.empty()) break;
    if (const std::string* text = drawnText(ch.get())) wordsOf(*text, b.word);
  }
  if (b.word.empty()) return;
  b.x = centreX(image.rect);
  b.y = centreY(image.rect);
  b.lit = image.texture != UiTexture::FontAtlas && accent(image.color);
  ++buttonsRead_;
}

void NoviceEyes::look(Engine& engine, double time, ScreenView& out) {
  const Scene& scene = engine.scene();
  if (&scene != scene_) findWidgets(scene);
  buildUiDrawList(engine, kWidth, kHeight, font_, list_);

  // Cleared, not destroyed: the strings and lists keep what they have grown to.
  out.time = time;
  out.playing = false;
  out.marks.clear();
  out.mapArrow = {};
  buttonsRead_ = 0;
  out.health = out.water = out.hunger = 0;
  out.stickShown = false;
  out.cueShown = out.cueLit = false;
  out.objective.clear();

  auto open = [](const SceneObject* panel) {
    const Menu* m = panel ? panel->find<Menu>() : nullptr;
    return m && m->isOpen();
  };
  out.cleared = open(w_.cleared);
  out.lost = open(w_.lost);

  bool mapDrawn = false;
  float* fills[3] = {&out.health, &out.water, &out.hunger};
  const std::size_t n = list_.quads.size();
  for (std::size_t first = 0; first < n;) {
    const SceneObject* owner = list_.quads[first].owner;
    std::size_t end = first + 1;
    while (end < n && list_.quads[end].owner == owner) ++end;
    if (owner) {
      if (owner == w_.minimap) {
        mapDrawn = true;
        readMinimap(first, end, out);
      }
      for (std::size_t b = 0; b < w_.bars.size(); ++b)
        if (owner == w_.bars[b]) {
          const float full = uiRectOf(*owner, kWidth, kHeight).width();
          if (full > 0) *fills[b] = std::clamp(list_.quads[first].rect.width() / full, 0.0f, 1.0f);
        }
      if (const Button* button = owner->find<Button>(); button && button->enabled())
        readButton(*owner, list_.quads[first], out);
      if (owner->find<TouchJoystick>()) {
        const ScreenRect& base = list_.quads[first].rect;
        out.stickShown = true;
        out.stickX = centreX(base);
        out.stickY = centreY(base);
        out.stickRadius = halfWidth(base);
      }
    }
    first = end;
  }
  out.buttons.erase(out.buttons.begin() + static_cast<std::ptrdiff_t>(buttonsRead_), out.buttons.end());
  out.playing = mapDrawn && out.stickShown && !out.cleared && !out.lost;
  // The ring under the prey is drawn in the world, not on the HUD: lit()
  // is true exactly while it is drawn gold.
  out.cueShown = w_.cue && w_.cue->enabled();
  out.cueLit = out.cueShown && w_.cue->lit();
  readPointer(w_.targetArrow, w_.targetDistance, out.targetArrow);
  readPointer(w_.waterArrow, w_.waterDistance, out.waterArrow);
  if (const std::string* text = drawnText(w_.objective)) out.objective = *text;
}

// ---- hands

NoviceHands::NoviceHands(PointerRouter& router) : router_(router) {
  router_.setScreenSize(NoviceEyes::kWidth, NoviceEyes::kHeight);
}

void NoviceHands::act(const HandMove& m, double now) {
  if (m.thumbDown) {
    if (!thumbDown_)
      router_.pointerDown(kThumb, m.thumbX, m.thumbY);
    else if (m.thumbX != thumbX_ || m.thumbY != thumbY_)
      router_.pointerMove(kThumb, m.thumbX, m.thumbY);
    thumbDown_ = true;
    thumbX_ = m.thumbX;
    thumbY_ = m.thumbY;
  } else if (thumbDown_) {
    router_.pointerUp(kThumb, thumbX_, thumbY_);
    thumbDown_ = false;
  }
  if (m.tap) {
    if (fingerDown_) router_.pointerUp(kFinger, fingerX_, fingerY_);
    router_.pointerDown(kFinger, m.tapX, m.tapY);
    fingerDown_ = true;
    fingerX_ = m.tapX;
    fingerY_ = m.tapY;
    liftAt_ = now + Novice::kTapSeconds;
  }
}

void NoviceHands::frame(double now) {
  if (fingerDown_ && now >= liftAt_) {
    router_.pointerUp(kFinger, fingerX_, fingerY_);
    fingerDown_ = false;
  }
}

// ---- the whole novice

NovicePlayer::NovicePlayer(std::uint64_t seed, double reaction, double aimNoise, PointerRouter& router,
                           const Font& font)
    : mind_(seed, aimNoise), eyes_(font), hands_(router), reaction_(std::clamp(reaction, 0.0, kMaxReaction)) {
  view_.marks.reserve(64);
  view_.buttons.reserve(32);
  view_.objective.reserve(160);
}

void NovicePlayer::frame(Engine& engine, double runTime) {
  // A frame's run time can fall a hair short of the look it was meant for.
  constexpr double kDue = 1e-9;
  lastFrame_ = runTime;
  hands_.frame(runTime);
  if (runTime + kDue >= nextLook_) {
    nextLook_ += Novice::kLookEvery;
    if (nextLook_ < runTime) nextLook_ = runTime + Novice::kLookEvery;  // frames slower than looks
    eyes_.look(engine, runTime, view_);
    const HandMove move = mind_.decide(view_);
    if (mind_.done() && doneAt_ < 0) doneAt_ = runTime;
    if (count_ == queue_.size()) {
      // Only when reaction is at its bound and looks come faster than frames:
      // the oldest decision is acted on at once rather than lost.
      hands_.act(queue_[head_].move, runTime);
      head_ = (head_ + 1) % queue_.size();
      --count_;
    }
    queue_[(head_ + count_) % queue_.size()] = {runTime + reaction_, move};
    ++count_;
  }
  while (count_ > 0 && queue_[head_].at <= runTime + kDue) {
    hands_.act(queue_[head_].move, runTime);
    head_ = (head_ + 1) % queue_.size();
    --count_;
  }
}

}  // namespace prowl::app
