// OpenGL access for the window's drawing code: the GL 3.3 core functions
// (linked straight from the system's libGL; in a browser the OpenGL ES 3.0
// subset WebGL 2 has, which is all the drawing uses), a shader program builder that
// reports the GLSL log, and an offscreen colour+depth target that frames can
// be drawn into and read back from (tests, screenshots, render scale).
// Everything here needs a current context (see platform/window/gl_window.h).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define PROWL_GLES 1
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>
#include <string_view>

#include "platform/render/render_world.h"

namespace prowl::gl {

// Compiles and links a vertex+fragment program. 0 with `error` set to the
// stage and its GLSL log when either stage or the link fails; `label` names
// the program in that message.
GLuint buildProgram(std::string_view label, std::string_view vertexSource, std::string_view fragmentSource,
                    std::string& error);

// The GL_VERSION and GL_RENDERER strings, for logs.
std::string describeContext();

// Reads the bound read framebuffer's colour (0, 0 to width, height) into
// `out`, top row first: how a finished window frame becomes a screenshot.
void readPixels(int width, int height, FrameImage& out);

// A framebuffer with an RGBA8 colour and a 24-bit depth attachment. With
// samples > 1 the drawing goes to multisampled buffers and resolve() copies
// them into the plain colour texture that is read and sampled.
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;
  ~OffscreenTarget();

  // (Re)creates the buffers; keeps them when size and samples are unchanged.
  // False with `error` set when the driver refuses the combination.
  bool resize(int width, int height, int samples, std::string& error);
  void release();

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int samples() const { return samples_; }
  [[nodiscard]] bool valid() const { return fbo_ != 0; }

  // Binds the framebuffer to draw into, with the viewport set to its size.
  void bind() const;
  // Multisampled: resolves into the colour texture. Plain: nothing to do.
  void resolve() const;
  // The resolved colour, as a texture.
  [[nodiscard]] GLuint colorTexture() const { return colorTex_; }
  // The framebuffer drawn into (multisampled when samples > 1).
  [[nodiscard]] GLuint framebuffer() const { return fbo_; }
  // The resolved framebuffer (for blits to the window).
  [[nodiscard]] GLuint resolvedFramebuffer() const { return resolveFbo_ ? resolveFbo_ : fbo_; }
  // Resolves and reads the colour into `out`, top row first.
  void read(FrameImage& out) const;

 private:
  int width_ = 0, height_ = 0, samples_ = 0;
  GLuint fbo_ = 0;
  GLuint colorTex_ = 0;
  GLuint depthRb_ = 0;
  GLuint msColorRb_ = 0;
  GLuint resolveFbo_ = 0;
};

}  // namespace prowl::gl
