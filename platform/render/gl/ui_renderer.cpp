/*
 * Turns a list of coloured, optionally turned quads into triangles and draws them in one call with
 * one shader program. The constructor sets up the program, glyph atlas, vertex layout and a first
 * buffer; draw() rebuilds the vertices on the CPU, enlarges the buffer if needed, uploads and
 * draws. Each vertex carries its quad's shape number, by which the fragment shader picks a
 * coverage formula, so differing shapes need no change of state. List order is kept, so later
 * quads blend over earlier ones.
 */
#include "platform/render/gl/ui_renderer.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "platform/render/gl/gl.h"
#include "platform/render/gl/shaders.h"
#include "platform/ui/font.h"

namespace prowl {

namespace {

// The locations match the attribute numbers set in the constructor. Pixels are mapped to clip
// space: on a screen 800 wide, x = 200 gives 200 / 800 * 2 - 1 = -0.5. No version line stands here
// because the prologue is put in front.
const char* const kVertexShader = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in float shape;
uniform vec2 screen;
out vec2 vUv;
out vec4 vColor;
out float vShape;
void main() {
  vUv = uv;
  vColor = color;
  vShape = shape;
  gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The shape arrives as a float holding a whole number, so the tests sit halfway between: 0 is
// plain, 1 glyph, 2 disc, 3 arrowhead, 4 diamond, 5 triangle. For the last three, `inside` is a
// distance in uv units and `w` roughly one pixel's step, so coverage is 0.5 on the edge and
// reaches 1 half a pixel inside.
const char* const kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
in float vShape;
uniform sampler2D glyphs;
out vec4 fragColor;
// Signed distance from the line a->b, positive on its left, in uv units.
float side(vec2 p, vec2 a, vec2 b) {
  vec2 d = normalize(b - a);
  return d.x * (p.y - a.y) - d.y * (p.x - a.x);
}
void main() {
  float coverage = 1.0;
  float w = max(fwidth(vUv.x), fwidth(vUv.y));
  if (vShape > 4.5) {
    // A triangle on the quad's bottom edge, its tip at the top middle.
    vec2 p = vec2(abs(vUv.x - 0.5), vUv.y);
    float inside = min(side(p, vec2(0.5, 0.0), vec2(0.0, 1.0)), p.y);
    coverage = clamp(inside / w + 0.5, 0.0, 1.0);
  } else if (vShape > 3.5) {
    // A diamond: within half the quad of its middle, counted along both axes.
    float inside = 0.5 - (abs(vUv.x - 0.5) + abs(vUv.y - 0.5));
    coverage = clamp(inside / w + 0.5, 0.0, 1.0);
  } else if (vShape > 2.5) {
    // An arrowhead with a notched tail, mirrored about the quad's middle.
    vec2 p = vec2(abs(vUv.x - 0.5), vUv.y);
    // Inside: left of the outer edge (corner to tip), above the notch.
    float inside = min(side(p, vec2(0.45, 0.05), vec2(0.0, 0.95)), -side(p, vec2(0.45, 0.05), vec2(0.0, 0.35)));
    coverage = clamp(inside / w + 0.5, 0.0, 1.0);
  } else if (vShape > 1.5) {
    float d = length(vUv - 0.5) * 2.0;
    float w = fwidth(d);
    coverage = 1.0 - smoothstep(1.0 - w, 1.0 + w * 0.5, d);
  } else if (vShape > 0.5) {
    coverage = texture(glyphs, vUv).r;
  }
  fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

constexpr std::size_t kVerticesPerQuad = 6;

}  // namespace

UiRenderer::UiRenderer(const Font& font) {
  std::string error;
  const std::string prologue(gl::shaderPrologue(gl::buildDialect()));
  // The prologue comes first because GLSL wants its version line ahead of any other code.
  program_ = gl::buildProgram("ui", prologue + kVertexShader, prologue + kFragmentShader, error);
  // The shaders are ours and fixed; a GL that refuses them cannot show the game at all.
  if (!program_) throw std::runtime_error(error);
  screenUniform_ = glGetUniformLocation(program_, "screen");
  // glUniform1i writes to the program in use, so this must come before it. The sampler stays on
  // unit 0, where draw() binds the atlas.
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "glyphs"), 0);

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Atlas rows are packed one byte a texel. With the default alignment of 4, a width of 510 would
  // be read as 512 bytes a row and the glyphs would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The atlas's first row is its bottom, which is where GL puts row 0 too.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
               font.atlas().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The default minifying filter wants mipmaps, and this texture has only level 0; without a plain
  // filter it would be incomplete and glyphs couldn't be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  // Each attribute pointer records the buffer bound at the time of the call, so the buffer is
  // bound before the layout is described.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, shape)));
  glBindVertexArray(0);

  // Room for a busy menu from the start: the level select alone is forty
  // buttons with their labels.
  capacity_ = 1024;
  // 1024 quads make 6144 vertices of nine floats, or 221184 bytes on the GPU.
  vertices_.reserve(capacity_ * kVerticesPerQuad);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * kVerticesPerQuad * sizeof(Vertex)),
               nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

UiRenderer::~UiRenderer() {
  glDeleteBuffers(1, &vbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteTextures(1, &atlas_);
  glDeleteProgram(program_);
}

void UiRenderer::draw(const UiDrawList& list, int width, int height) {
  glViewport(0, 0, width, height);
  // The viewport is already set by now, even for an empty list. A zero size must stop here because
  // the vertex shader divides by it.
  if (list.quads.empty() || width <= 0 || height <= 0) return;

  vertices_.clear();
  for (const UiQuad& q : list.quads) {
    // The enum's number goes to the shader as it is, so the order of UiTexture and the shader's
    // thresholds must change together.
    const float shape = static_cast<float>(q.texture);
    const Color& c = q.color;
    // Shapes are drawn across the whole quad; only glyphs take a piece of the atlas.
    const bool atlas = q.texture == UiTexture::FontAtlas;
    const float u0 = atlas ? q.u0 : 0, v0 = atlas ? q.v0 : 0, u1 = atlas ? q.u1 : 1, v1 = atlas ? q.v1 : 1;
    Vertex bl{q.rect.left, q.rect.bottom, u0, v0, c.r, c.g, c.b, c.a, shape};
    Vertex br{q.rect.right, q.rect.bottom, u1, v0, c.r, c.g, c.b, c.a, shape};
    Vertex tr{q.rect.right, q.rect.top, u1, v1, c.r, c.g, c.b, c.a, shape};
    Vertex tl{q.rect.left, q.rect.top, u0, v1, c.r, c.g, c.b, c.a, shape};
    // Turns the corners about the quad's centre by `turn` radians, counter-clockwise as y points
    // up: at a quarter turn the offset (10, 0) becomes (0, 10). The uvs stay with their corners,
    // so the picture turns too.
    if (q.turn != 0) {
      const float cx = (q.rect.left + q.rect.right) / 2, cy = (q.rect.bottom + q.rect.top) / 2;
      const float cs = std::cos(q.turn), sn = std::sin(q.turn);
      for (Vertex* v : {&bl, &br, &tr, &tl}) {
        const float dx = v->x - cx, dy = v->y - cy;
        v->x = cx + dx * cs - dy * sn;
        v->y = cy + dx * sn + dy * cs;
      }
    }
    // Two triangles sharing the diagonal from bottom left to top right.
    for (const Vertex& v : {bl, br, tr, bl, tr, tl}) vertices_.push_back(v);
  }

  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Doubling keeps reallocation rare: 5000 quads take 1024 to 8192. The old contents are dropped,
  // which is harmless as the whole frame is uploaded next.
  if (list.quads.size() > capacity_) {
    while (capacity_ < list.quads.size()) capacity_ *= 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * kVerticesPerQuad * sizeof(Vertex)),
                 nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                  vertices_.data());

  // The quads lie at one depth over a finished scene, so list order has to decide what shows. Both
  // states are still off when draw() returns, so later 3D drawing must enable what it needs.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Straight alpha for the colour; the destination's alpha builds up as
  // "over" would, so a captured frame stays opaque where the scene was.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(screenUniform_, static_cast<float>(width), static_cast<float>(height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_BLEND);
}

}  // namespace prowl
