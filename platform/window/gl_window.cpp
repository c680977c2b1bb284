#include "platform/window/gl_window.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace prowl {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;

[[maybe_unused]] bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

std::string GlWindow::displayProblem() {
#ifdef __EMSCRIPTEN__
  // The page's canvas is the display; a browser without WebGL 2 is told
  // apart by the page before the game starts.
  return "";
#else
  // SDL can pick other video drivers (KMS, offscreen) by request; without one
  // asked for, a desktop display is what a window needs.
  if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER"))
    return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (run under a desktop session or xvfb-run)";
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("SDL video init failed: ") + SDL_GetError();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return "";
#endif
}

bool GlWindow::open(const WindowOptions& options, std::string& error) {
  close();
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    error = std::string("SDL init failed: ") + SDL_GetError();
    return false;
  }
  sdlStarted_ = true;
  SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
  // WebGL 2, which is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!options.hidden && !options.fullscreen) flags |= SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
  if (!window_) {
    error = std::string("could not open the window: ") + SDL_GetError();
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("could not create an OpenGL 3.3 core context: ") + SDL_GetError();
    close();
    return false;
  }
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0) {
    error = std::string("could not make the OpenGL context current: ") + SDL_GetError();
    close();
    return false;
  }
  // Adaptive sync first when asked for vsync; plain vsync when the driver has
  // no adaptive mode. Failing both is no error: frames just are not paced.
#ifdef __EMSCRIPTEN__
  // The browser paces frames itself, one per animation frame; asking SDL
  // for a swap interval before the page's loop exists is an error there.
#else
  if (options.vsync) {
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  } else {
    SDL_GL_SetSwapInterval(0);
  }
#endif
  return true;
}

GlWindow::~GlWindow() { close(); }

void GlWindow::close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(kSubsystems);
  sdlStarted_ = false;
}

int GlWindow::width() const {
  int w = 0, h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int GlWindow::height() const {
  int w = 0, h = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void GlWindow::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace prowl
