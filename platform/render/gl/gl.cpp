/*
 * Builds shader programs from source, and keeps a framebuffer that frames are drawn into and read
 * back from as pixels. A failed build or resize leaves its reason in the caller's error string and
 * gives back what it had created. An offscreen target has to be resized with success before it is
 * bound; drawing then goes to its framebuffer, and reading resolves the samples first and flips
 * the rows last. Resizing, resolving and reading put back the framebuffer binding they found,
 * while binding the target leaves it and its viewport in place.
 */
#include "platform/render/gl/gl.h"

#include <algorithm>
#include <cstdio>

namespace prowl::gl {

namespace {

// The length GL reports counts the closing zero, and is 0 when there is no log. At least one byte
// is kept so the buffer is never empty, and the zeros and line ends at the tail are then trimmed,
// so no log gives an empty string.
std::string shaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Returns 0 with the error set on failure; otherwise the caller owns the shader and must delete
// it.
GLuint compile(GLenum stage, std::string_view label, std::string_view source, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  // The length goes along because a string_view need not end in a zero.
  glShaderSource(shader, 1, &text, &length);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log has to be fetched before the shader is deleted, as it goes with it.
    error = std::string(label) + ": " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile:\n" + shaderLog(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint buildProgram(std::string_view label, std::string_view vertexSource, std::string_view fragmentSource,
                    std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, label, vertexSource, error);
  if (!vs) return 0;
  GLuint fs = compile(GL_FRAGMENT_SHADER, label, fragmentSource, error);
  if (!fs) {
    // The vertex shader already compiled, so it has to be freed here.
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion and go when the program does, so from here on
  // the program is the one thing to free.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = std::string(label) + ": program does not link:\n" + programLog(program);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

std::string describeContext() {
  // glGetString gives null when it fails, and a std::string must not be made from null, hence the
  // question marks.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return std::string("OpenGL ") + (version ? version : "?") + " on " + (renderer ? renderer : "?");
}

OffscreenTarget::~OffscreenTarget() { release(); }

void OffscreenTarget::release() {
  // The checks let a target that never got buffers be released or destroyed without a GL call.
  // Zeroing the names afterwards makes a second release harmless and valid() false.
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  if (colorTex_) glDeleteTextures(1, &colorTex_);
  if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  if (msColorRb_) glDeleteRenderbuffers(1, &msColorRb_);
  fbo_ = resolveFbo_ = colorTex_ = depthRb_ = msColorRb_ = 0;
  width_ = height_ = samples_ = 0;
}

bool OffscreenTarget::resize(int width, int height, int samples, std::string& error) {
  // One sample means plain drawing, so 1 and 0 both become 0 and switching between them does not
  // remake the buffers.
  samples = samples > 1 ? samples : 0;
  if (valid() && width == width_ && height == height_ && samples == samples_) return true;
  // The old buffers go before the new size is checked, so a refused size leaves the target empty
  // rather than at its former size.
  release();
  if (width <= 0 || height <= 0) {
    error =
        "offscreen target needs a positive size, got " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

  glGenTextures(1, &colorTex_);
  glBindTexture(GL_TEXTURE_2D, colorTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Only level 0 exists. GL's default minifying filter expects mipmaps, and with it the texture
  // would be incomplete when sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Depth is made with the same sample count as the colour it is paired with; attachments whose
  // counts differ make the framebuffer incomplete.
  glGenRenderbuffers(1, &depthRb_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  if (samples)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);

  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // With samples, drawing goes to a multisampled renderbuffer and the texture is left for the
  // second framebuffer below. Without them the texture is drawn into directly.
  if (samples) {
    glGenRenderbuffers(1, &msColorRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColorRb_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorRb_);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // The second framebuffer is made only if the first is complete, and its status replaces the
  // first one's, so the single test below covers both.
  if (status == GL_FRAMEBUFFER_COMPLETE && samples) {
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex_, 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  // Restored ahead of the test, so that the failure path leaves the caller's binding in place too.
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", status);
    error = "offscreen target " + std::to_string(width) + "x" + std::to_string(height) + " with " +
            std::to_string(samples) + " samples is incomplete (status 0x" + hex + ")";
    release();
    return false;
  }
  // Stored only on success, since the early return above compares against them.
  width_ = width;
  height_ = height;
  samples_ = samples;
  return true;
}

void OffscreenTarget::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

void OffscreenTarget::resolve() const {
  if (!resolveFbo_) return;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  // A blit out of a multisampled buffer needs source and destination rectangles of the same size.
  // Only colour is copied; depth stays behind in the multisampled buffer.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void readPixels(int width, int height, FrameImage& out) {
  out.width = width;
  out.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(height));
  // Rows must be packed without padding to match the buffer's size. With an alignment of 8, a row
  // 3 pixels wide would take 16 bytes instead of 12. The setting stays at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // GL reads bottom row first; frames are kept top row first.
  for (int y = 0; y < height / 2; ++y) {
    // Rows trade places from the outside in. With a height of 5, rows 0 and 4 swap, then 1 and 3,
    // and row 2 stays.
    std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
    std::swap_ranges(a, a + row, b);
  }
}

void OffscreenTarget::read(FrameImage& out) const {
  resolve();
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  // glReadPixels cannot read a multisampled framebuffer, so the resolved one is bound, which for a
  // plain target is the one drawn into.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolvedFramebuffer());
  readPixels(width_, height_, out);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace prowl::gl
