// Adverts between rounds, without a network: a local "house" advert.
//
// show() builds the advert in the running scene: a card in the middle of
// the screen over a dim that covers everything else and swallows presses.
//
//   HouseAdvert            Canvas (above the game's own), UiRect, GroupSwitches, Image (the dim),
//   HouseAdvert
//     Card, Stripe         UiRect, Image: the card and the accent along its top
//     Tag                  UiRect, TextLabel "Advert", so it never passes for the game's own
//     Picture              UiRect, Image, TextLabel (the icon glyph, when one is set)
//     Title                UiRect, TextLabel
//     Message              UiRect, TextLabel
//     Close                UiRect, Image, TextLabel, Button (runs HouseAdvert.close)
//
// The panel closes itself after `closeAfterSeconds` of unscaled time, or when
// its close button is pressed ("click HouseAdvert/Close" in a run script). A
// scene change ends a showing advert along with its scene.
//
// A player tapping at the advert when it closes meant the advert, not the
// panel under it: for `swallowSeconds` after closing, the card is gone but
// its dim stays, fading out, and still swallows every press (the object is
// then named "HouseAdvert (closed)"). Close sits in the card's top-right
// corner, away from the middle column and the bottom row where panels keep
// their buttons.
//
// Readiness can wait for a stored key: with `notBeforeKey` set, none is
// ready until the preference store holds at least `notBeforeValue` there
// (a newcomer's first round meets no advert).
//
// What it leaves alone: game time, sound and the pointer. The service never
// touches the time scale, the master volume or the pointer lock; a game that
// wants to freeze and mute itself (or free the pointer) while an advert
// shows does that itself around show(), and watches showing().
//
// Add it to the engine with addSystem (it needs its frame call to close the
// advert on time), and remove it before it is destroyed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/class_registry.h"
#include "platform/core/engine_system.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace prowl {

class Engine;

// When an advert is ready on the default placement.
struct AdvertReadiness {
  enum class Kind { Always, Never, Every };
  Kind kind = Kind::Always;
  // Every: unscaled seconds from one shown advert until the next is ready;
  // the first waits as long from the start, so an early pause meets none.
  double seconds = 0;

  // "always", "never", or "every N" with N seconds above 0; null otherwise.
  [[nodiscard]] static std::optional<AdvertReadiness> parse(std::string_view text);
  // The same text form.
  [[nodiscard]] std::string text() const;
};

struct AdvertSettings {
  AdvertReadiness readiness;
  std::string notBeforeKey;  // none ready while this stored key is below notBeforeValue; no wait when empty
  int notBeforeValue = 0;
  double closeAfterSeconds = 5;
  double swallowSeconds = 0.4;
  std::string title = "Thanks for playing";
  std::string message = "Prowl: the hunt goes on. Come back for the next one!";
  std::string icon;  // a glyph of the UI's icon font (UTF-8) for the picture; none when empty
  Color accent{0.86f, 0.62f, 0.24f, 1};
};

class AdvertService final : public EngineSystem {
 public:
  explicit AdvertService(Engine& engine, AdvertSettings settings = {});

  // Whether an advert is ready on the default placement; never while one
  // shows or its dim still swallows presses.
  [[nodiscard]] bool ready() const;
  // Shows the house advert; when none is ready, logs a warning and shows nothing.
  void show();
  // Takes the showing advert down; nothing when none shows.
  void close();

  [[nodiscard]] bool showing() const { return showing_; }
  // Closed, but its dim still swallows presses.
  [[nodiscard]] bool swallowing() const { return leftover_.isSet(); }
  [[nodiscard]] int shownCount() const { return shown_; }
  // The showing advert's panel, or null.
  [[nodiscard]] SceneObject* panel() const { return showing_ ? panel_.tryGet() : nullptr; }
  [[nodiscard]] const AdvertSettings& settings() const { return settings_; }
  void setSettings(AdvertSettings settings) { settings_ = std::move(settings); }

  void frame(double) override;
  void sceneDeactivating(Scene&) override;

 private:
  [[nodiscard]] bool waitingForKey() const;

  Engine& engine_;
  AdvertSettings settings_;
  Ref<SceneObject> panel_{"house advert"};
  Ref<SceneObject> leftover_{"closed house advert"};
  bool showing_ = false;
  int shown_ = 0;
  double shownAt_ = 0;   // unscaled seconds since start
  double closedAt_ = 0;  // the same clock
};

// The advert panel's own component: the close button's binding target.
class HouseAdvert : public Component {
 public:
  void close();

  static void describe(ClassBuilder<HouseAdvert>& c) { c.method("close", &HouseAdvert::close); }
};

}  // namespace prowl
