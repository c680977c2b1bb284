// The game-over card names what killed the player, read from the draw list
// as the player would read it: each bar run dry in turn on open ground, and
// the health bar run dry while a crocodile bites at a drinking place.
#include <gtest/gtest.h>

#include <string>

#include "flow/flow_rig.h"
#include "game/flow/flow_state.h"
#include "game/flow/game_over_cause.h"
#include "game/frontend/icons.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "support/drawn_ui.h"

namespace prowl::flow_test {
namespace {

using test::DrawnUi;

TEST(GameOverCause, TheCardNamesTheBarThatRanDryOrTheCrocodilesBite) {
  struct Case {
    const char* scene;
    const char* bar;  // the bar emptied, under Player/HUD/Bars
    DeathCause cause;
    const char* title;
    const char* glyph;
  };
  const Case cases[] = {
      {"Lost", "Water", DeathCause::Thirst, "You died of thirst", icon::kDrop},
      {"Lost", "Hunger", DeathCause::Hunger, "You starved", icon::kMeat},
      {"Lost", "Health", DeathCause::Strength, "Your strength gave out", icon::kHeart},
      {"Bitten", "Health", DeathCause::Bite, "A crocodile's bite killed you", icon::kWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ", " + c.bar);
    Game game(c.scene);
    game.frames(64);  // a second: the crocodile has found the player and closes in
    EXPECT_EQ(game.get<GameOverCause>("Canvas/GameOverPanel/Cause").cause(), DeathCause::None);
    game.get<Image>(std::string("Player/HUD/Bars/") + c.bar).setFillAmount(0);
    for (int i = 0; i < 3 * 64 && !flowState(game.engine()).gameOver; ++i) game.frames(1);
    ASSERT_TRUE(flowState(game.engine()).gameOver);
    game.settle();
    ASSERT_TRUE(game.shown("Canvas/GameOverPanel"));
    EXPECT_EQ(game.get<GameOverCause>("Canvas/GameOverPanel/Cause").cause(), c.cause);
    EXPECT_EQ(game.get<TextLabel>("Canvas/GameOverPanel/Cause").text, c.title);
    EXPECT_FALSE(game.get<TextLabel>("Canvas/GameOverPanel/Hint").text.empty());

    DrawnUi ui;
    ui.build(game.engine());
    const ScreenRect cause = DrawnUi::rectOf(game.engine(), "Canvas/GameOverPanel/Cause");
    // Every letter but the spaces is drawn, opaque, on the card.
    int letters = 0;
    for (const char ch : std::string(c.title)) letters += ch != ' ';
    EXPECT_EQ(ui.glyphsIn(cause, 0.9f), letters);
    EXPECT_GE(ui.glyphAt(DrawnUi::rectOf(game.engine(), "Canvas/GameOverPanel/CauseIcon"), c.glyph, 0.9f), 0);
  }
}

}  // namespace
}  // namespace prowl::flow_test
