// `prowl play`: the game in a window, in real time, with sound on the
// device, keyboard, controller, mouse and touch.
//
// Each loop turn reads the window's events into the frame's input, runs one
// engine frame with the real time since the last one, draws the 3D scene and
// then the user interface over it, and shows the result. A frame that has
// screenshots waiting is drawn a second time off screen, as large as they
// ask for, and handed to the render world, which writes them. With no
// display to open a window on, the command says so in one line and plays
// mission 1 headless with the bot instead, so it still ends on its own.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/draw_list.h"

namespace prowl {
class Engine;
class Font;
class SceneRenderer;
class UiRenderer;
class RenderWorld;
struct FrameImage;
namespace gl {
class OffscreenTarget;
}
}  // namespace prowl

namespace prowl::app {

struct PlayOptions {
  std::string scene;  // a project scene name or a build index; empty for index 0
  std::string prefs;  // empty: the preference store's default file
  std::string project;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool hidden = false;                  // draw without showing the window (tests, measurements)
  std::optional<std::uint64_t> frames;  // stop after this many frames
  std::string quality;                  // a preset name or index; empty keeps the project's
  std::string screenshotDir;            // empty: defaultScreenshotFolder()
  bool stats = false;
  bool quiet = false;
  std::string input;               // a run script to play; its captures are written to screenshotDir
  bool bot = false;                // the bot plays instead of the person at the window
  std::optional<double> fixedFps;  // each frame advances 1/fps seconds, whatever the clock says
  std::string adverts;             // house-advert readiness; empty keeps the game's own
  // Pixels to a CSS pixel (a desktop point) for the interface's size; unset
  // asks the window, so a phone's layout can be drawn on a desktop.
  std::optional<double> pixelRatio;
  bool help = false;
};

bool parsePlayOptions(const std::vector<std::string>& args, PlayOptions& out, std::string& error);
void printPlayHelp(std::ostream& out);
// 0 after the game ends; 2 on a bad project or scene; 1 when the window
// cannot draw the game. Without a window: the headless run's status.
int playGame(const PlayOptions& options, std::ostream& out, std::ostream& err);

// What a window frame shows: the 3D scene, then the user interface over it.
// Needs the window's GL context current for its whole life; the play loop
// and the drawing tests use the same one.
class FrameDrawer {
 public:
  explicit FrameDrawer(const Font& font);
  ~FrameDrawer();
  FrameDrawer(const FrameDrawer&) = delete;
  FrameDrawer& operator=(const FrameDrawer&) = delete;

  // Draws the engine's current state into the bound framebuffer.
  void draw(Engine& engine, int width, int height);
  // When screenshots wait in `render`, draws the frame again off screen at
  // their super size times `width` x `height` (as large as the GL allows)
  // and hands it to `render`. False when none waited.
  bool captureIfAsked(Engine& engine, RenderWorld& render, int width, int height);
  // Draws off screen at `width` x `height` and reads the pixels back (top
  // row first). False (logged) when the GL refuses a target that large.
  bool drawOffscreen(Engine& engine, int width, int height, FrameImage& out);
  // The most pixels a capture is drawn with: 4K. Drawing costs several
  // buffers of that size (multisampled colour and depth among them), which
  // with a software GL all live in this process; 5x a 720p window would take
  // well over a gigabyte.
  static constexpr double kMaxCapturePixels = 3840.0 * 2160.0;
  // The largest frame side the GL draws off screen.
  [[nodiscard]] static int maxTargetSize();

  // The user interface as last drawn.
  [[nodiscard]] const UiDrawList& ui() const { return ui_; }

 private:
  const Font& font_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<UiRenderer> uiRenderer_;
  std::unique_ptr<gl::OffscreenTarget> target_;
  UiDrawList ui_;
};

}  // namespace prowl::app
