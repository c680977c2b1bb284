// The novice's body around its mind (novice.h): eyes that turn the frame's
// drawn user interface into a ScreenView, and hands that press the screen
// through the pointer router, the path a touch takes in a window.
//
// The eyes are the only part that touches the engine, and all they read is
// the draw list the window would render this frame, plus which HUD widget
// drew each quad (as a person knows the minimap from the bars): marks by
// where they sit inside the minimap and by their shape, the map's rim arrow
// by its drawn turn and an edge arrow by where it stands, words by the
// labels that are drawn, bars by their drawn width, a lit mode by its
// button's accent colour. The one thing not on the HUD is the in-reach
// ring under the prey, which is drawn in the world. The screen is the
// layout's own 1280 x 720.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/novice.h"
#include "app/novice_view.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"

namespace prowl {
class Engine;
class PointerRouter;
class ReachCue;
class Scene;
class SceneObject;
}  // namespace prowl

namespace prowl::app {

class NoviceEyes {
 public:
  static constexpr float kWidth = 1280, kHeight = 720;

  explicit NoviceEyes(const Font& font) : font_(font) { list_.quads.reserve(1024); }
  // One look at the screen as it stands now, into `out`.
  void look(Engine& engine, double time, ScreenView& out);

 private:
  // The HUD's widgets, found once per scene by their places in the HUD.
  struct Widgets {
    const ReachCue* cue = nullptr;  // the in-reach ring under the prey
    const SceneObject* minimap = nullptr;
    std::array<const SceneObject*, 3> bars{};  // health, water, hunger
    const SceneObject* targetArrow = nullptr;
    const SceneObject* targetDistance = nullptr;
    const SceneObject* waterArrow = nullptr;
    const SceneObject* waterDistance = nullptr;
    const SceneObject* objective = nullptr;  // the objective card's label
    const SceneObject* cleared = nullptr;    // the outcome panels
    const SceneObject* lost = nullptr;
  };
  void findWidgets(const Scene& scene);
  void readMinimap(std::size_t first, std::size_t end, ScreenView& out) const;
  void readPointer(const SceneObject* arrow, const SceneObject* distance, ScreenView::Pointer& out) const;
  void readButton(const SceneObject& owner, const UiQuad& image, ScreenView& out);
  [[nodiscard]] const std::string* drawnText(const SceneObject* o) const;

  const Font& font_;
  UiDrawList list_;
  const Scene* scene_ = nullptr;
  Widgets w_;
  std::size_t buttonsRead_ = 0;  // this look's buttons so far
};

class NoviceHands {
 public:
  explicit NoviceHands(PointerRouter& router);
  void act(const HandMove& m, double now);
  // Lifts a tapping finger once it has rested its time; call every frame.
  void frame(double now);

 private:
  static constexpr int kThumb = 1, kFinger = 2;
  PointerRouter& router_;
  bool thumbDown_ = false;
  float thumbX_ = 0, thumbY_ = 0;
  bool fingerDown_ = false;
  float fingerX_ = 0, fingerY_ = 0;
  double liftAt_ = 0;
};

// The whole novice, driven once before every frame of a run.
class NovicePlayer {
 public:
  static constexpr double kMaxReaction = 2;

  NovicePlayer(std::uint64_t seed, double reaction, double aimNoise, PointerRouter& router, const Font& font);
  void frame(Engine& engine, double runTime);
  // A second after the screen showed the level's end, as the bot stops.
  [[nodiscard]] bool finished() const { return doneAt_ >= 0 && lastFrame_ - doneAt_ >= 1; }

 private:
  struct Pending {
    double at = 0;
    HandMove move;
  };
  // Decisions wait `reaction` seconds at most kMaxReaction, one a look.
  static constexpr std::size_t kQueue = static_cast<std::size_t>(kMaxReaction / Novice::kLookEvery) + 2;

  Novice mind_;
  NoviceEyes eyes_;
  NoviceHands hands_;
  double reaction_;
  ScreenView view_;
  std::array<Pending, kQueue> queue_{};
  std::size_t head_ = 0, count_ = 0;
  double nextLook_ = 0;
  double doneAt_ = -1;
  double lastFrame_ = 0;
};

}  // namespace prowl::app
