#include "platform/ui/ui_drawing.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/minimap_view.h"
#include "platform/ui/pointer_router.h"
#include "platform/ui/text_label.h"
#include "platform/ui/touch_joystick.h"

namespace prowl {
namespace {

// Button feedback, as multipliers of the image's colour.
constexpr float kPressedShade = 0.7f;
constexpr float kRefusingShade = 0.55f;
constexpr float kHoverLift = 0.15f;     // towards white
constexpr float kPressedScale = 0.95f;  // a held button gives a little under the thumb
// A fitted label: this share of its rectangle's height, at most kFitMax
// pixels, and no wider than kFitWidth of the rectangle.
constexpr float kFitHeight = 0.55f;
constexpr float kFitMax = 40;
constexpr float kFitWidth = 0.92f;
constexpr Color kDarkText{0.08f, 0.07f, 0.06f, 1};
// The words on a button that takes no presses fade with its dimmed image, so
// a link with nowhere to go reads as off.
constexpr float kRefusingTextAlpha = 0.5f;

const Canvas* enabledCanvas(const SceneObject& o) {
  const Canvas* c = o.find<Canvas>();
  return c && c->enabled() ? c : nullptr;
}

// Parents come before children, so at equal sort order a nested canvas is drawn over the one
// around it. A disabled canvas is not listed, but the search goes on below it.
void collect(const SceneObject& o, std::vector<const Canvas*>& out) {
  if (!o.activeInHierarchy()) return;
  if (const Canvas* c = enabledCanvas(o)) out.push_back(c);
  for (const auto& ch : o.children()) collect(*ch, out);
}

// Both keep alpha. With the factors above, a channel of 0.8 is shaded to 0.56 when pressed, and
// one of 0.4 is lifted to 0.49 under a hovering mouse.
Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color lift(Color c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

// Weighted brightness of the colour: yellow (1, 1, 0) gives 0.886 and counts as light, pure green
// gives 0.587 and does not. An image less than half opaque never counts, as what lies behind it
// shows through.
bool light(const Color& c) { return c.a >= 0.5f && 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.6f; }

// The button a label belongs to: on its own object or the nearest above.
const Button* buttonOf(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent()) {
    if (const Button* b = p->find<Button>()) return b;
    if (enabledCanvas(*p)) break;
  }
  return nullptr;
}

// The image a label is read against: on its own object or the nearest above.
const Image* backdropOf(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent()) {
    const Image* img = p->find<Image>();
    if (img && img->enabled()) return img;
    // Checked after the image, so an image on the canvas object itself can still be the backdrop.
    if (enabledCanvas(*p)) break;
  }
  return nullptr;
}

struct Builder {
  float width, height;
  const Font& font;
  const PointerRouter* router;
  UiDrawList& out;
  float leastText;  // layout units

  void image(const Image& img, const Button* button, const ScreenRect& rect) {
    Color c = img.drawnColor();
    if (c.a <= 0) return;
    ScreenRect r = rect;
    if (button && button->enabled()) {
      if (!button->acceptsClicks()) {
        c = shade(c, kRefusingShade);
      } else if (router && router->pressed(*button)) {
        c = shade(c, kPressedShade);
        const float dx = r.width() * (1 - kPressedScale) / 2, dy = r.height() * (1 - kPressedScale) / 2;
        r = {r.left + dx, r.bottom + dy, r.right - dx, r.top - dy};
      } else if (router && router->hovered(*button)) {
        c = lift(c, kHoverLift);
      }
    }
    if (img.fillKind() == FillKind::Filled) {
      if (img.fillAmount() <= 0) return;
      r.right = r.left + r.width() * img.fillAmount();
    }
    if (const auto drawn = img.drawnShape()) {
      // Shapes fill the square in the rectangle's middle, so turning keeps their proportions.
      const float d = std::min(r.width(), r.height()) / 2, cx = (r.left + r.right) / 2,
                  cy = (r.bottom + r.top) / 2;
      UiQuad q{{cx - d, cy - d, cx + d, cy + d}, c, *drawn};
      q.turn = img.turn * kDegToRad;
      out.quads.push_back(q);
      return;
    }
    if (img.round) {
      // The disc is inscribed in the rectangle, centred.
      const float d = std::min(r.width(), r.height()) / 2, cx = (r.left + r.right) / 2,
                  cy = (r.bottom + r.top) / 2;
      out.quads.push_back({{cx - d, cy - d, cx + d, cy + d}, c, UiTexture::Disc});
      return;
    }
    out.quads.push_back({r, c});
  }

  void label(const TextLabel& l, const ScreenRect& rect, float alpha) {
    if (l.text.empty()) return;
    Color c = l.color;
    if (l.autoContrast)
      if (const Image* back = backdropOf(l.object()); back && light(back->color))
        c = {kDarkText.r, kDarkText.g, kDarkText.b, c.a};
    c.a = clamp01(c.a) * alpha;
    if (const Button* b = buttonOf(l.object()); b && b->enabled() && !b->acceptsClicks())
      c.a *= kRefusingTextAlpha;
    if (c.a <= 0) return;
    float size = l.size;
    if (size <= 0) {
      float lines = 1;
      for (char ch : l.text) lines += ch == '\n';
      size = std::min(kFitMax, rect.height() * kFitHeight / lines);
      const float w = font.measure(l.text, size);
      if (w > rect.width() * kFitWidth && w > 0) size *= rect.width() * kFitWidth / w;
    }
    size = std::max(size, leastText);
    font.layout(l.text, rect, size, l.alignment(), c, out);
    out.texts.push_back({&l.object(), size, rect});
  }

  void object(const SceneObject& o, bool root) {
    if (!o.activeInHierarchy()) return;
    if (!root && enabledCanvas(o)) return;  // drawn in its own turn
    const float alpha = GroupSwitches::alphaAt(o);
    // Alpha only falls going down, so a hidden panel hides its whole subtree.
    if (alpha <= 0) return;
    const Image* img = nullptr;
    const Button* button = nullptr;
    const MinimapView* map = nullptr;
    const TouchJoystick* stick = nullptr;
    const TextLabel* text = nullptr;
    // Picks the first enabled component of each kind, so a second image or label on the same
    // object is not drawn.
    for (const auto& comp : o.components()) {
      const Component* c = comp.get();
      if (!c->enabled()) {
        if (!button) button = dynamic_cast<const Button*>(c);  // a disabled button leaves its image as it is
        continue;
      }
      if (!img) img = dynamic_cast<const Image*>(c);
      if (!button) button = dynamic_cast<const Button*>(c);
      if (!map) map = dynamic_cast<const MinimapView*>(c);
      if (!stick) stick = dynamic_cast<const TouchJoystick*>(c);
      if (!text) text = dynamic_cast<const TextLabel*>(c);
    }
    if (img || map || stick || text) {
      const ScreenRect rect = uiRectOf(o, width, height);
      const std::size_t first = out.quads.size();
      if (img) image(*img, button, rect);
      if (map) map->draw(rect, alpha, out);
      if (stick) stick->draw(rect, alpha, out);
      if (text) label(*text, rect, alpha);
      // Everything added since `first` came from this object. Marking it before visiting the
      // children keeps their quads out of the range.
      for (std::size_t i = first; i < out.quads.size(); ++i) out.quads[i].owner = &o;
    }
    for (const auto& ch : o.children()) object(*ch, false);
  }
};

}  // namespace

ScreenRect uiRectOf(const SceneObject& object, float screenWidth, float screenHeight) {
  for (const SceneObject* p = &object; p; p = p->parent()) {
    // Looked for before the canvas check, so a UiRect on the canvas object is still used;
    // screenRect gives the whole screen there.
    if (const UiRect* r = p->find<UiRect>()) return r->screenRect(screenWidth, screenHeight);
    if (p->find<Canvas>()) break;
  }
  return {0, 0, screenWidth, screenHeight};
}

void canvasesInDrawOrder(const Scene& scene, std::vector<const Canvas*>& out) {
  out.clear();
  for (const auto& root : scene.roots()) collect(*root, out);
  // Insertion sort: stable, in place, and there are only a few canvases.
  for (std::size_t i = 1; i < out.size(); ++i)
    for (std::size_t j = i; j > 0 && out[j - 1]->sortOrder > out[j]->sortOrder; --j)
      std::swap(out[j - 1], out[j]);
}

void buildUiDrawList(Engine& engine, float screenWidth, float screenHeight, const Font& font,
                     UiDrawList& out) {
  out.clear();
  // Scratch kept between frames so a steady scene allocates nothing.
  thread_local std::vector<const Canvas*> canvases;
  canvasesInDrawOrder(engine.scene(), canvases);
  // Laid out in layout units, then drawn at the interface's scale.
  const InterfaceScale& sizing = engine.interfaceScale();
  const float k = sizing.scaleFor(screenHeight);
  Builder b{screenWidth / k,         screenHeight / k, font, engine.system<PointerRouter>(), out,
            sizing.leastTextUnits(k)};
  for (const Canvas* c : canvases) b.object(c->object(), true);
  if (k == 1) return;
  const auto scaled = [k](const ScreenRect& r) {
    return ScreenRect{r.left * k, r.bottom * k, r.right * k, r.top * k};
  };
  for (UiQuad& q : out.quads) q.rect = scaled(q.rect);
  for (UiTextRun& t : out.texts) {
    t.size *= k;
    t.rect = scaled(t.rect);
  }
}

}  // namespace prowl
