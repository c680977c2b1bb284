// Draws the user interface's draw list over the 3D scene.
//
// Every quad becomes two triangles in one vertex buffer that is kept and
// refilled each frame (it only grows when a frame has more quads than any
// before it), drawn in one call with straight alpha blending in pixel space,
// origin bottom-left, y up, the way the draw list is laid out. Plain quads
// take their colour; atlas quads multiply the font atlas's coverage into
// the colour's alpha. The atlas is uploaded once, when the renderer is made.
//
// Needs the window's GL context current for its whole life.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ui/draw_list.h"

namespace prowl {

class Font;

class UiRenderer {
 public:
  explicit UiRenderer(const Font& font);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Draws `list` onto the bound framebuffer of `width` x `height` pixels;
  // the viewport is set to all of it.
  void draw(const UiDrawList& list, int width, int height);

  // Quads the vertex buffer holds without growing.
  [[nodiscard]] std::size_t capacity() const { return capacity_; }

 private:
  struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float shape;  // the quad's UiTexture: plain, font atlas, disc or arrow
  };

  unsigned program_ = 0;
  unsigned vao_ = 0;
  unsigned vbo_ = 0;
  unsigned atlas_ = 0;
  int screenUniform_ = -1;
  std::size_t capacity_ = 0;
  std::vector<Vertex> vertices_;
};

}  // namespace prowl
