#include "platform/services/advert_service.h"

#include <charconv>
#include <cmath>

#include "platform/core/log.h"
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

std::string secondsText(double s) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, s);
  return std::string(buf, r.ptr);
}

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

bool AdvertService::ready() const {
  if (showing_) return false;
  switch (settings_.readiness.kind) {
    case AdvertReadiness::Kind::Always:
      return true;
    case AdvertReadiness::Kind::Never:
      return false;
    case AdvertReadiness::Kind::Every:
      return shown_ == 0 ||
             engine_.clock().unscaledSinceStart() - shownAt_ >= settings_.readiness.seconds - kTimeEpsilon;
  }
  return false;
}

void AdvertService::show() {
  if (!ready()) {
    Log::warn(showing_ ? "advert: one is showing already; nothing shown"
                       : "advert: none is ready (" + settings_.readiness.text() + "); nothing shown");
    return;
  }
  Scene& scene = engine_.scene();
  SceneObject& root = scene.create(kPanelName);
  root.add<Canvas>().sortOrder = kAdvertSortOrder;
  root.add<UiRect>().stretch();
  root.add<GroupSwitches>();
  root.add<Image>().color = {0.04f, 0.06f, 0.04f, 0.94f};
  HouseAdvert& self = root.add<HouseAdvert>();

  SceneObject& picture = scene.create("Picture", &root);
  placed(picture, {0.1f, 0.3f, 0}, {0.9f, 0.85f, 0});
  picture.add<Image>().color = {0.2f, 0.36f, 0.18f, 1};

  SceneObject& message = scene.create("Message", &root);
  placed(message, {0.1f, 0.1f, 0}, {0.9f, 0.26f, 0});
  message.add<TextLabel>().text = settings_.message;

  SceneObject& close = scene.create("Close", &root);
  placed(close, {1, 1, 0}, {1, 1, 0}, {-112, -112, 0}, {-16, -16, 0});
  close.add<Image>().color = {0.9f, 0.9f, 0.88f, 1};
  close.add<TextLabel>().text = "Close";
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
  if (SceneObject* p = panel_.tryGet()) {
    // Hidden at once so nothing can press it for the rest of the frame, and
    // renamed so that an advert shown again before the end of the frame is
    // the one its path finds.
    p->setActive(false);
    p->setName(std::string(kPanelName) + " (closed)");
    engine_.destroy(*p);
  }
  panel_ = nullptr;
}

void AdvertService::frame(double) {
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
  if (!showing_) return;
  showing_ = false;
  panel_ = nullptr;
  Log::info("advert: the house advert ended with its scene");
}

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
