// The game's window: an SDL window with an OpenGL 3.3 core context. The
// renderer and the UI draw into it; the event loop pumps SDL events while it
// is open. Everything else in the engine runs the same with or without one.
#pragma once

#include <string>

struct SDL_Window;

namespace prowl {

struct WindowOptions {
  std::string title = "Prowl";
  int width = 1280, height = 720;
  bool hidden = false;
  bool fullscreen = false;
  bool vsync = true;
};

class GlWindow {
 public:
  GlWindow() = default;
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  ~GlWindow();

  // "" when a window can be opened here, else one line saying why not. A
  // desktop display is required unless SDL_VIDEODRIVER names another driver
  // (SDL would otherwise fall back to its invisible offscreen driver, and a
  // player would get a game nobody can see).
  static std::string displayProblem();

  // Starts SDL video, events and game controllers, opens the window and makes
  // a GL 3.3 core context current. False with `error` set when any step fails
  // (nothing is left open then).
  bool open(const WindowOptions& options, std::string& error);

  // Drawable size in pixels (differs from the window size on high-DPI screens).
  [[nodiscard]] int width() const;
  [[nodiscard]] int height() const;
  void swap();
  [[nodiscard]] SDL_Window* sdl() const { return window_; }

 private:
  void close();
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool sdlStarted_ = false;
};

}  // namespace prowl
