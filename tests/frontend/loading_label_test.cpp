// The three loading labels, each in the scene it belongs to, fed by a load
// whose progress the test sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/frontend_rig.h"
#include "game/flow/flow_state.h"
#include "game/frontend/front_end_loads.h"

namespace prowl::frontend_test {
namespace {

// A load that never advances by itself: the engine does not know it.
class HeldLoad final : public LoadWork {
 public:
  explicit HeldLoad(LoadHandle& handle) : LoadWork(handle) {}
  void set(float p) { setProgress(p); }

 protected:
  void advance(Engine&) override {}
};

TEST(LoadingLabel, ShowsTheWatchedLoadAsAFillAndAPercentRoundedDown) {
  struct Watcher {
    const char* scene;
    // Gives back the slot itself by reference, so the test can empty it and put its own handle
    // where the scene's label looks. A copy would change nothing there.
    std::shared_ptr<LoadHandle>& (*handle)(Engine&);
    const char* bar;
    const char* label;
  };
  const Watcher watchers[] = {
      {"Menu", [](Engine& e) -> std::shared_ptr<LoadHandle>& { return frontEndLoads(e).missionLoad; },
       "Canvas/LoadingPanel/Bar", "Canvas/LoadingPanel/Percent"},
      {"Splash", [](Engine& e) -> std::shared_ptr<LoadHandle>& { return frontEndLoads(e).splashLoad; },
       "Canvas/LoadingPanel/Bar", "Canvas/LoadingPanel/Percent"},
      {"Level05", [](Engine& e) -> std::shared_ptr<LoadHandle>& { return flowState(e).levelLoad; },
       "Canvas/Bar", "Canvas/Percent"},
  };
  struct Case {
    float progress;
    const char* text;
  };
  // 3/8 is 37.5 percent and shows 37. The product has to be taken in float: 0.29f lies just under
  // 0.29, and times 100 in float it rounds to exactly 29, while in double it stays near 28.9999992
  // and would show 28.
  const Case cases[] = {{0, "0%"}, {3.0f / 8, "37%"}, {0.5f, "50%"}, {0.29f, "29%"}, {1, "100%"}};
  for (const Watcher& w : watchers) {
    SCOPED_TRACE(w.scene);
    FrontEnd game(w.scene);
    // Read before the first frame: with no load to watch, the text reads 0% but the bar must keep
    // the fill the scene gave it.
    const float sceneFill = game.on<Image>(w.bar).fillAmount();
    w.handle(game.engine()).reset();
    game.run(0.1);
    EXPECT_EQ(game.text(w.label), "0%");
    EXPECT_EQ(game.on<Image>(w.bar).fillAmount(), sceneFill);

    auto handle = std::make_shared<LoadHandle>("Held", -1);
    HeldLoad load(*handle);
    w.handle(game.engine()) = handle;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.progress);
      load.set(c.progress);
      game.frame();
      EXPECT_EQ(game.text(w.label), c.text);
      // Compared exactly, since the bar takes the progress itself, 0.375 in the second case, and
      // not the rounded 37 percent.
      EXPECT_EQ(game.on<Image>(w.bar).fillAmount(), c.progress);
    }
    w.handle(game.engine()).reset();
  }
}

}  // namespace
}  // namespace prowl::frontend_test
