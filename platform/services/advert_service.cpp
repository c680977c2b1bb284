#include "platform/services/advert_service.h"

#include <charconv>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/services/service_classes.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace prowl {
namespace {

// Frame deltas add up with rounding; a close due "now" must not slip a frame.
constexpr double kTimeEpsilon = 1e-9;
constexpr int kAdvertSortOrder = 1000;
constexpr const char* kPanelName = "HouseAdvert";
constexpr float kCardHalfWidth = 380;
constexpr float kCardHalfHeight = 220;
constexpr float kDimAlpha = 0.72f;
constexpr Color kCardColour{0.1f, 0.12f, 0.08f, 1};
constexpr Color kButtonColour{0.55f, 0.38f, 0.2f, 1};

// The shortest text that reads back as the same double: 30 gives "30", 0.5 gives "0.5". That never
// needs more than 24 characters, so the buffer cannot run out.
std::string secondsText(double s) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, s);
  return std::string(buf, r.ptr);
}

// Adds the UiRect itself, so callers must not add one of their own.
UiRect& placed(SceneObject& o, Vec3 anchorMin, Vec3 anchorMax, Vec3 offsetMin = {}, Vec3 offsetMax = {}) {
  auto& r = o.add<UiRect>();
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.offsetMin = offsetMin;
  r.offsetMax = offsetMax;
  return r;
}

}  // namespace

std::optional<AdvertReadiness> AdvertReadiness::parse(std::string_view text) {
  if (text == "always") return AdvertReadiness{Kind::Always, 0};
  if (text == "never") return AdvertReadiness{Kind::Never, 0};
  constexpr std::string_view every = "every ";
  if (!text.starts_with(every)) return std::nullopt;
  std::string_view n = text.substr(every.size());
  double s = 0;
  auto [end, err] = std::from_chars(n.data(), n.data() + n.size(), s);
  // The number must take up the whole rest of the text: "every 30" passes, "every 30s" and "every
  // 30" (two spaces) do not. from_chars also reads "inf" and "nan", hence the finite check.
  if (err != std::errc() || end != n.data() + n.size() || !std::isfinite(s) || s <= 0) return std::nullopt;
  return AdvertReadiness{Kind::Every, s};
}

std::string AdvertReadiness::text() const {
  switch (kind) {
    case Kind::Always:
      return "always";
    case Kind::Never:
      return "never";
    case Kind::Every:
      return "every " + secondsText(seconds);
  }
  return "?";
}

AdvertService::AdvertService(Engine& engine, AdvertSettings settings)
    : engine_(engine), settings_(std::move(settings)) {
  // The panel's close binding needs HouseAdvert registered; doing it here
  // means a forgotten register call cannot leave an advert that never closes.
  registerServiceClasses();
}

bool AdvertService::waitingForKey() const {
  return !settings_.notBeforeKey.empty() &&
         engine_.prefs().get(settings_.notBeforeKey) < settings_.notBeforeValue;
}

bool AdvertService::ready() const {
  if (showing_ || leftover_.isSet() || waitingForKey()) return false;
  switch (settings_.readiness.kind) {
    case AdvertReadiness::Kind::Always:
      return true;
    case AdvertReadiness::Kind::Never:
      return false;
    case AdvertReadiness::Kind::Every:
      // shownAt_ starts at 0, the start of the program's clock.
      return engine_.clock().unscaledSinceStart() - shownAt_ >= settings_.readiness.seconds - kTimeEpsilon;
  }
  return false;
}

void AdvertService::show() {
  if (!ready()) {
    std::string why = showing_            ? "one is showing already"
                      : leftover_.isSet() ? "the last one has only just closed"
                      : waitingForKey()   ? "none before \"" + settings_.notBeforeKey + "\" reaches " +
                                              std::to_string(settings_.notBeforeValue)
                                        : "none is ready (" + settings_.readiness.text() + ")";
    Log::warn("advert: " + why + "; nothing shown");
    return;
  }
  Scene& scene = engine_.scene();
  // A card over a dim: the dim swallows every press that misses Close, so
  // nothing under the advert is pressed by accident.
  SceneObject& root = scene.create(kPanelName);
  root.add<Canvas>().sortOrder = kAdvertSortOrder;
  root.add<UiRect>().stretch();
  root.add<GroupSwitches>();
  root.add<Image>().color = {0, 0, 0, kDimAlpha};
  HouseAdvert& self = root.add<HouseAdvert>();

  const Vec3 mid{0.5f, 0.5f, 0};
  SceneObject& card = scene.create("Card", &root);
  placed(card, mid, mid, {-kCardHalfWidth, -kCardHalfHeight, 0}, {kCardHalfWidth, kCardHalfHeight, 0});
  card.add<Image>().color = kCardColour;
  SceneObject& stripe = scene.create("Stripe", &root);
  placed(stripe, mid, mid, {-kCardHalfWidth, kCardHalfHeight - 6, 0}, {kCardHalfWidth, kCardHalfHeight, 0});
  stripe.add<Image>().color = settings_.accent;

  SceneObject& tag = scene.create("Tag", &root);
  placed(tag, mid, mid, {-kCardHalfWidth + 16, kCardHalfHeight - 44, 0},
         {-kCardHalfWidth + 136, kCardHalfHeight - 14, 0});
  TextLabel& tagText = tag.add<TextLabel>();
  tagText.text = "Advert";
  tagText.size = 18;
  tagText.align = "left";
  tagText.color = {0.7f, 0.72f, 0.66f, 1};

  SceneObject& picture = scene.create("Picture", &root);
  placed(picture, mid, mid, {-330, -160, 0}, {-130, 40, 0});
  picture.add<Image>().color = {0.2f, 0.36f, 0.18f, 1};
  if (!settings_.icon.empty()) {
    TextLabel& glyph = picture.add<TextLabel>();
    glyph.text = settings_.icon;
    glyph.size = 110;
    glyph.color = settings_.accent;
    glyph.autoContrast = false;
  }

  SceneObject& title = scene.create("Title", &root);
  placed(title, mid, mid, {-100, -20, 0}, {340, 40, 0});
  TextLabel& titleText = title.add<TextLabel>();
  titleText.text = settings_.title;
  titleText.size = 44;
  titleText.align = "left";

  SceneObject& message = scene.create("Message", &root);
  placed(message, mid, mid, {-100, -160, 0}, {340, -40, 0});
  TextLabel& messageText = message.add<TextLabel>();
  messageText.text = settings_.message;
  messageText.size = 26;
  messageText.align = "left";
  messageText.color = {0.85f, 0.86f, 0.8f, 1};

  // Top right, where the panels under an advert keep no button: theirs stand
  // in the middle column or along the bottom, where a late tap meant for the
  // advert would otherwise land on one.
  SceneObject& close = scene.create("Close", &root);
  placed(close, mid, mid, {kCardHalfWidth - 190, kCardHalfHeight - 104, 0},
         {kCardHalfWidth - 30, kCardHalfHeight - 24, 0});
  close.add<Image>().color = kButtonColour;
  TextLabel& closeText = close.add<TextLabel>();
  closeText.text = "Close";
  closeText.size = 30;
  Binding onClose;
  onClose.target = &self;
  onClose.method = "close";
  close.add<Button>().onClick.push_back(std::move(onClose));

  panel_ = &root;
  showing_ = true;
  ++shown_;
  shownAt_ = engine_.clock().unscaledSinceStart();
  Log::info("advert: house advert " + std::to_string(shown_) + " shown");
}

void AdvertService::close() {
  if (!showing_) return;
  showing_ = false;
  if (SceneObject* old = leftover_.tryGet()) engine_.destroy(*old);
  leftover_ = nullptr;
  if (SceneObject* p = panel_.tryGet()) {
    // The card goes at once, so nothing on it can be pressed for the rest of
    // the frame; the dim stays behind to take the taps that were on their
    // way to the advert. Renamed so that the path of an advert shown later
    // finds that one.
    for (const auto& child : p->children()) child->setActive(false);
    p->setName(std::string(kPanelName) + " (closed)");
    if (settings_.swallowSeconds > 0) {
      leftover_ = p;
      closedAt_ = engine_.clock().unscaledSinceStart();
    } else {
      p->setActive(false);
      engine_.destroy(*p);
    }
  }
  panel_ = nullptr;
}

void AdvertService::frame(double) {
  if (SceneObject* rest = leftover_.tryGet()) {
    const double since = engine_.clock().unscaledSinceStart() - closedAt_;
    if (since >= settings_.swallowSeconds - kTimeEpsilon) {
      rest->setActive(false);
      engine_.destroy(*rest);
      leftover_ = nullptr;
    } else if (Image* dim = rest->find<Image>()) {
      // The dim lifts as the swallowing ends, so the panel below shows it is
      // about to take presses again.
      dim->color.a = kDimAlpha * static_cast<float>(1 - since / settings_.swallowSeconds);
    }
  }
  if (!showing_) return;
  if (!panel_.isSet()) {
    showing_ = false;
    Log::info("advert: the house advert panel was destroyed by someone else");
    return;
  }
  const double shownFor = engine_.clock().unscaledSinceStart() - shownAt_;
  if (shownFor >= settings_.closeAfterSeconds - kTimeEpsilon) {
    close();
    Log::info("advert: house advert closed itself after " + secondsText(settings_.closeAfterSeconds) + " s");
  }
}

void AdvertService::sceneDeactivating(Scene&) {
  leftover_ = nullptr;
  if (!showing_) return;
  showing_ = false;
  panel_ = nullptr;
  Log::info("advert: the house advert ended with its scene");
}

// panel() is null when nothing shows, so the comparison holds only for the panel the service is
// tracking now.
void HouseAdvert::close() {
  if (auto* service = engine().system<AdvertService>(); service && service->panel() == &object()) {
    service->close();
    Log::info("advert: house advert closed by its close button");
    return;
  }
  // No service watches this panel (it was removed, or this is a copy): the
  // panel still goes.
  engine().destroy(object());
}

}  // namespace prowl
