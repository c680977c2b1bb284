// The engine's render-side state that is not owned by objects: the scene's
// fog, and the screen capture of the frame the window last drew.
//
// A scene starts with no fog, or with what its `FogSettings` component
// describes as that component is created (so it goes ahead, in scene order,
// of anything that changes the fog on creation); code changes it through
// fog() afterwards. Headless
// there is no drawn frame: a capture then says so in the log and writes
// nothing. With a window, a frame that has captures waiting is drawn once
// more off screen at wantedSuperSize() times the screen size and handed to
// setFrame(); a frame of any other size (a window that could not draw that
// large) is scaled up by repeating pixels to the size asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/engine_system.h"

namespace prowl {

class Engine;

struct Fog {
  bool enabled = false;
  Color color{0.5f, 0.5f, 0.5f, 1};
  float density = 0.01f;  // exponential fog
};

// A scene's fog at load.
class FogSettings final : public Component {
 public:
  bool enabled = false;
  Color color{0.5f, 0.5f, 0.5f, 1};
  float density = 0.01f;
  static void describe(ClassBuilder<FogSettings>& c) {
    c.field("enabled", &FogSettings::enabled)
        .field("color", &FogSettings::color)
        .field("density", &FogSettings::density);
  }
};

// One drawn frame: 8-bit RGBA rows, top row first.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class RenderWorld final : public EngineSystem {
 public:
  // Relative screenshot names land in `screenshotFolder`.
  explicit RenderWorld(std::filesystem::path screenshotFolder = "screenshots");

  [[nodiscard]] Fog& fog() { return fog_; }
  [[nodiscard]] const Fog& fog() const { return fog_; }

  // The window says it draws; until then the engine runs headless.
  void attachWindow(bool attached) { windowAttached_ = attached; }
  [[nodiscard]] bool headless() const { return !windowAttached_; }
  // The window's finished frame. Captures asked for during the frame it
  // shows are written now.
  void setFrame(const FrameImage& frame);
  // The window's drawable size in pixels; captures are this times their
  // super size. Until told, the handed frame's own size counts as the screen.
  void setScreenSize(int width, int height);
  // The largest super size of the captures waiting for the next frame, 0
  // when none waits: the size the window should draw that frame at.
  [[nodiscard]] int wantedSuperSize() const;
  [[nodiscard]] const std::filesystem::path& screenshotFolder() const { return folder_; }
  void setScreenshotFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

  // Asks for the frame being made to be written, `superSize` times larger
  // each way, as a PNG named `fileName` in the screenshot folder (a numbered
  // suffix keeps an existing file). Names that could leave the folder are
  // refused; headless there is no frame and nothing is written. Both are
  // logged. False when nothing will be written.
  bool requestCapture(std::string_view fileName, int superSize);
  // Files written so far, oldest first.
  [[nodiscard]] const std::vector<std::filesystem::path>& written() const { return written_; }

  void componentCreated(Component& c) override;
  void sceneDeactivating(Scene&) override { fog_ = Fog{}; }

 private:
  struct Request {
    std::string fileName;
    int superSize;
  };
  void write(const Request& r, const FrameImage& frame);

  std::filesystem::path folder_;
  Fog fog_;
  int screenWidth_ = 0, screenHeight_ = 0;
  bool windowAttached_ = false;
  std::vector<Request> pending_;
  std::vector<std::filesystem::path> written_;
};

}  // namespace prowl
