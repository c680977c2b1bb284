// What a player meets on the screen the layout is made for (1280 x 720), in
// the menu and in a level with the house advert up: every button is big
// enough for a thumb (about 80 pixels there is the 9 mm of a phone's
// screen), and every text of a set size fits across its rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"
#include "platform/services/advert_service.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_rect.h"

namespace prowl::frontend_test {
namespace {

constexpr float kWidth = 1280, kHeight = 720;

struct Faults {
  std::vector<std::string> small, overflowing;
};

std::string size(float w, float h) {
  return std::to_string(std::lround(w)) + " x " + std::to_string(std::lround(h));
}

void walk(const SceneObject& o, const Font& font, Faults& out) {
  if (const UiRect* r = o.find<UiRect>()) {
    const ScreenRect s = r->screenRect(kWidth, kHeight);
    // Half a pixel for the float sums of a layout placed by fractions.
    if (o.find<Button>() && (s.width() < 79.5f || s.height() < 79.5f))
      out.small.push_back(o.path() + " " + size(s.width(), s.height()));
    const TextLabel* t = o.find<TextLabel>();
    // A label of size 0 shrinks itself to fit.
    if (t && t->size > 0 && font.measure(t->text, t->size) > s.width() + 1)
      out.overflowing.push_back(o.path() + " \"" + t->text +
                                "\": " + std::to_string(std::lround(font.measure(t->text, t->size))) +
                                " px in " + std::to_string(std::lround(s.width())));
  }
  for (const auto& c : o.children()) walk(*c, font, out);
}

std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += "\n  " + s;
  return out;
}

TEST(ScreenFit, EveryButtonTakesAThumbAndEveryTextFitsItsRectangle) {
  Font font;
  std::string error;
  ASSERT_TRUE(font.load(PROWL_FONT_FILE, 48, error, PROWL_ICON_FONT_FILE)) << error;
  for (const char* scene : {"Menu", "Level01"}) {
    SCOPED_TRACE(scene);
    ProjectSettings p;
    std::vector<SceneError> errors;
    ASSERT_TRUE(loadProject(PROWL_CONTENT_DIR "/project.yaml", p, errors));
    Log::setEcho(false);
    app::RuntimeOptions o;
    o.adverts = app::houseAdverts();
    o.adverts.readiness = *AdvertReadiness::parse("always");
    app::GameRuntime rt(p, o);
    // A player past mission 1, who meets the house advert.
    rt.engine().prefs().set("levelscleared", 2);
    ASSERT_TRUE(rt.start(scene, errors));
    rt.engine().frame(1.0 / 60);
    rt.adverts().show();
    rt.engine().frame(1.0 / 60);
    ASSERT_TRUE(rt.adverts().showing());
    Faults faults;
    for (const auto& root : rt.engine().scene().roots()) walk(*root, font, faults);
    EXPECT_TRUE(faults.small.empty())
        << faults.small.size() << " buttons under a thumb:" << lines(faults.small);
    EXPECT_TRUE(faults.overflowing.empty())
        << faults.overflowing.size() << " texts wider than their rectangles:" << lines(faults.overflowing);
  }
}

}  // namespace
}  // namespace prowl::frontend_test
