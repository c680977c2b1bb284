#include "platform/render/gl/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/anim/rig.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/gl/frame_math.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/patch_batch.h"
#include "platform/render/gl/scene_draw_list.h"
#include "platform/render/gl/scene_programs.h"
#include "platform/render/gl/shaders.h"
#include "platform/render/gl/shadow_maps.h"
#include "platform/render/gl/shape_rules.h"
#include "platform/render/gl/texture_cache.h"
#include "platform/render/material.h"
#include "platform/render/render_world.h"

namespace prowl {

using namespace gl;

namespace {

// Half the width of the ground the shadow map covers, in metres.
constexpr float kShadowHalfWidth = 45.0f;
// How far the shadow map's middle moves at a time, in metres.
constexpr float kShadowStep = 4.0f;
// A body whose ball is under this many pixels in radius on the frame draws
// its far version, under the second its outline, and under the third it is
// left out, a dot nobody can tell from the ground. The ball is generous (it
// holds any pose), about twice a standing body's height: at the first a body
// is some forty pixels tall and the near version's small parts (hooves, ears,
// finer rings) a pixel or two.
constexpr float kFarBodyBelow = 48.0f;
constexpr float kOutlineBodyBelow = 20.0f;
constexpr float kHideBodyBelow = 1.5f;

struct Quality {
  float scale;
  int samples;
  int shadowSize;      // 0: no shadow map
  bool smoothShadows;  // blended edges, four lookups a pixel instead of one
  bool blobShadows;    // without a map: a soft dark patch under each caster
};

// Measured on a software renderer with two cores at 1280×720. A frame
// scaled up through a filtered copy costs about what the scene itself costs
// at full size, so only the bottom preset draws smaller, at half size, where
// each of its pixels becomes a clean two by two block under an unfiltered
// copy. A shadow map costs a third more (the casters drawn again, a lookup on
// every pixel), so the middle preset puts patches under the casters instead.
// Multisampling multiplied the whole frame's pixel work by four (the top
// preset cost four to five times the middle one), so no preset has it; the
// top preset's difference is the shadow map with smooth edges.
Quality qualityFor(const DetailLevels& q) {
  static constexpr Quality kLow{0.5f, 0, 0, false, false}, kMedium{1.0f, 0, 0, false, true},
      kHigh{1.0f, 0, 1024, true, false};
  const std::string& name = q.currentName();
  if (name == "Low") return kLow;
  if (name == "Medium") return kMedium;
  if (name == "High") return kHigh;
  // A project with its own preset names: place the preset on the same scale.
  const auto n = static_cast<float>(std::max<std::size_t>(q.names().size(), 2) - 1);
  const float t = static_cast<float>(q.current()) / n;
  return t < 0.34f ? kLow : (t < 0.67f ? kMedium : kHigh);
}

}  // namespace

struct SceneRenderer::Impl {
  bool ready = false;
  bool failed = false;
  std::string error;
  ScenePrograms programs;
  GLuint emptyVao = 0;
  gl::OffscreenTarget target;
  ShadowMaps shadowMaps;
  PatchBatch patches;
  GLuint noDirectResolveTo = ~0u;  // a framebuffer that refused a multisample resolve

  bool shapeRulesRead = false;
  std::string shapeRulesRoot;  // the content folder the rules came from
  SceneDrawList list;
  std::vector<std::uint32_t> drawOrder;  // indices into the entries, re-sorted each frame
  std::vector<float> sortKeys;
  BoneMatrices boneScratch{};
  TextureCache textures;
  FrameInfo info;

  ~Impl() {
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
  }

  bool init() {
    if (!programs.build(error)) return false;
    glGenVertexArrays(1, &emptyVao);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i)
      if (const auto* name =
              reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
        if (std::string_view(name) == "GL_ARB_copy_image") shadowMaps.setCanCopyImages(true);
    return true;
  }

  void drawSky(Vec3 right, Vec3 up, Vec3 forward, float fov, float aspect, Color tint, const Fog& fog) {
    // Where nothing opaque was drawn; it writes no depth, so what blends
    // afterwards still meets the objects behind it.
    glDepthMask(GL_FALSE);
    const float tanY = std::tan(fov * kDegToRad / 2);
    const SkyProgram& sky = programs.sky();
    glUseProgram(sky.id);
    glUniform3f(sky.right, right.x, right.y, right.z);
    glUniform3f(sky.up, up.x, up.y, up.z);
    glUniform3f(sky.forward, forward.x, forward.y, forward.z);
    glUniform2f(sky.tan, tanY * aspect, tanY);
    glUniform3f(sky.tint, tint.r, tint.g, tint.b);
    // The horizon is the sky's colour a third of the way to white.
    glUniform3f(sky.horizon, tint.r + (1 - tint.r) * 0.35f, tint.g + (1 - tint.g) * 0.35f,
                tint.b + (1 - tint.b) * 0.35f);
    glUniform3f(sky.ground, 0.32f, 0.36f, 0.25f);
    glUniform1f(sky.fogTop, fog.enabled ? 1 - std::exp(-fog.density * 300.0f) : -1.0f);
    glUniform3f(sky.fogColor, fog.color.r, fog.color.g, fog.color.b);
    glBindVertexArray(emptyVao);
    glDisable(GL_CULL_FACE);  // the grid is wound the other way
    glDrawArrays(GL_TRIANGLES, 0, kSkyColumns * kSkyRows * 6);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
  }

  // Whether the framebuffer `fbo` (0: the window's) has depth to test against.
  static bool hasDepthBuffer(GLuint fbo) {
    const GLenum attachment = fbo == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
    GLint type = GL_NONE, bits = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE) {
      while (glGetError() != GL_NO_ERROR) {
      }
      return false;
    }
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    return bits >= 16;
  }

  // The still casters' patches, first of what blends: they lie on the ground
  // under everything else that blends, and only darken it (see the single
  // patch's draw below for why). Only the runs in view are drawn, next runs
  // in one call. 1 when drawn.
  template <class InView>
  int drawPatchBatch(bool shadows, const InView& inView) {
    const GpuMesh* mesh = patches.mesh();
    if (!mesh) return 0;
    const ObjectProgram& p = programs.object(false, shadows, false);
    glUseProgram(p.id);
    static const Mat4 kIdentity = Mat4::identity();
    static constexpr std::array<float, 9> kNoTurn{1, 0, 0, 0, 1, 0, 0, 0, 1};
    glUniformMatrix4fv(p.model, 1, GL_FALSE, kIdentity.m.data());
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, kNoTurn.data());
    glUniform4f(p.tint, 1, 1, 1, 1);
    glUniform3f(p.emission, 0, 0, 0);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -2);
    glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBindVertexArray(mesh->vao);
    GLsizei first = 0, count = 0;
    const auto flush = [&] {
      if (count == 0) return;
      glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(GLuint)));
      info.triangles += count / 3;
      count = 0;
    };
    for (const PatchBatch::Run& run : patches.runs()) {
      if (!inView(run.centre, run.radius)) {
        flush();
        continue;
      }
      if (count == 0) first = run.first;
      count += run.count;
    }
    flush();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    return 1;
  }

  // The smaller frame onto the whole of `out`, its pixels repeated.
  void present(GLuint out, int width, int height, int rw, int rh) {
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    glViewport(0, 0, width, height);
    const PresentProgram& p = programs.present();
    glUseProgram(p.id);
    glUniform1i(p.frame, 0);
    glUniform2f(p.scale, static_cast<float>(rw) / static_cast<float>(width),
                static_cast<float>(rh) / static_cast<float>(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.colorTexture());
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
  }

  void draw(Engine& engine, int width, int height);
};

void SceneRenderer::Impl::draw(Engine& engine, int width, int height) {
  info = {};
  if (width <= 0 || height <= 0) return;
  if (!ready && !failed) {
    ready = init();
    failed = !ready;
    if (failed) Log::error("the scene renderer cannot draw: " + error);
  }
  GLint outFbo = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outFbo);
  if (failed) {
    glViewport(0, 0, width, height);
    glClearColor(0.45f, 0.62f, 0.85f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  Scene& scene = engine.scene();
  // The rules are read again only for another content folder: a steady
  // frame makes no path.
  if (!shapeRulesRead || engine.project().contentRoot != shapeRulesRoot) {
    shapeRulesRead = true;
    shapeRulesRoot = engine.project().contentRoot;
    list.setShapeRules(loadShapeRules(engine.project().resolve("looks/shapes.yaml")));
  }
  if (list.rebuildIfChanged(scene)) {
    const std::size_t n = list.entries().size();
    drawOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i) drawOrder[i] = static_cast<std::uint32_t>(i);
    sortKeys.assign(n, 0.0f);
    shadowMaps.track(list.entries());
    patches.track(list.entries());
  }
  const std::vector<DrawEntry>& entries = list.entries();
  const Quality quality = qualityFor(engine.quality());
  const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * quality.scale)));
  const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * quality.scale)));
  // At full size without multisampling the frame goes straight into the
  // caller's framebuffer when it has a depth buffer (a window's has): no
  // frame of our own to keep, and no full-screen copy at the end.
  const bool intoCaller =
      quality.samples == 0 && rw == width && rh == height && hasDepthBuffer(static_cast<GLuint>(outFbo));
  std::string targetError;
  int samples = quality.samples;
  if (intoCaller) {
    target.release();
  } else if (!target.resize(rw, rh, samples, targetError)) {
    // Some drivers refuse multisampling at some sizes: draw without it.
    samples = 0;
    if (!target.resize(rw, rh, 0, targetError)) {
      Log::error("the scene renderer has no frame target: " + targetError);
      failed = true;
      return;
    }
  }
  info.renderWidth = rw;
  info.renderHeight = rh;
  info.samples = intoCaller ? 0 : target.samples();

  // Camera: the first active one in scene order, else a view over the middle.
  Vec3 eye{0, 20, -40};
  Quat view = Quat::lookRotation(Vec3{0, -20, 40});
  float fov = 60;
  for (const Ref<Camera>& c : list.cameras())
    if (const Camera* cam = c.tryGet(); cam && cam->activeAndEnabled()) {
      eye = cam->transform().position();
      view = cam->transform().rotation();
      fov = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
      break;
    }
  const Vec3 right = view.rotate(Vec3::right()), up = view.rotate(Vec3::up()),
             forward = view.rotate(Vec3::forward());
  const float aspect = static_cast<float>(rw) / static_cast<float>(rh);
  const Mat4 viewProj = perspective(fov, aspect, 0.3f, 1500.0f) * viewMatrix(eye, right, up, forward);

  // Light: the first active one; a high afternoon sun without.
  Vec3 lightDir = Vec3{0.35f, -1.0f, 0.45f}.normalized();
  Color lightColor{1, 0.97f, 0.9f, 1};
  float intensity = 1;
  for (const Ref<Light>& l : list.lights())
    if (const Light* light = l.tryGet(); light && light->activeAndEnabled()) {
      lightDir = light->transform().forward();
      lightColor = light->color;
      intensity = light->intensity;
      break;
    }
  const Vec3 sun{lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity};

  Color tint{0.45f, 0.62f, 0.85f, 1};
  if (const Material* m = list.skyMaterial()) tint = m->data().color("_Tint");
  const Fog fog = engine.system<RenderWorld>() ? engine.system<RenderWorld>()->fog() : Fog{};
  const Vec3 ambient{0.25f + tint.r * 0.2f, 0.25f + tint.g * 0.2f, 0.25f + tint.b * 0.2f};

  // Shadow map: an orthographic box along the light, around where the camera looks.
  Mat4 lightViewProj = Mat4::identity();
  bool shadows = quality.shadowSize > 0 && shadowMaps.ensure(quality.shadowSize, quality.smoothShadows);
  if (quality.shadowSize == 0) shadowMaps.ensure(0, false);
  if (shadows) {
    Vec3 flat{forward.x, 0, forward.z};
    flat = flat.length() > 1e-3f ? flat.normalized() : Vec3{};
    const Vec3 lf = lightDir.normalized();
    const Vec3 lr = cross(std::fabs(lf.y) > 0.99f ? Vec3::forward() : Vec3::up(), lf).normalized();
    const Vec3 lu = cross(lf, lr);
    // The map's middle moves in steps of a few metres along the light's own
    // axes, so the still casters' layer holds while the camera strolls.
    const Vec3 ahead = eye + flat * 25.0f;
    const auto snap = [](float v) { return std::round(v / kShadowStep) * kShadowStep; };
    const Vec3 focus = lr * snap(dot(ahead, lr)) + lu * snap(dot(ahead, lu)) + lf * snap(dot(ahead, lf));
    lightViewProj = ortho(kShadowHalfWidth, 150) * viewMatrix(focus, lr, lu, lf);
    shadowMaps.draw(list.entries(), programs, lightViewProj, {focus, lr, lu, lf, kShadowHalfWidth});
  }
  info.shadows = shadows || quality.blobShadows;
  if (quality.blobShadows) patches.update(entries, list);

  if (intoCaller) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outFbo));
    glViewport(0, 0, width, height);
  } else {
    target.bind();
  }
  // Every mesh is closed and wound with its faces outward, which in this
  // left-handed frame is clockwise on screen.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);

  // Objects: opaque first, then what blends over them.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  for (int variant = 0; variant < 4; ++variant) {
    const ObjectProgram& p = programs.object(variant >= 2, shadows, (variant & 1) != 0);
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m.data());
    glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, lightViewProj.m.data());
    glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(p.lightColor, sun.x, sun.y, sun.z);
    glUniform3f(p.ambient, ambient.x, ambient.y, ambient.z);
    glUniform3f(p.eye, eye.x, eye.y, eye.z);
    glUniform1i(p.fogOn, fog.enabled ? 1 : 0);
    glUniform3f(p.fogColor, fog.color.r, fog.color.g, fog.color.b);
    glUniform1f(p.fogDensity, fog.density);
    glUniform1i(p.tex, 0);
    glUniform1i(p.shadow, 1);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowMaps.texture() : 0);
  glActiveTexture(GL_TEXTURE0);

  // Near things first, so the depth test turns away what they hide before
  // it is shaded; the terrain, under everything, comes last of the opaque.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SceneObject* o = entries[i].object.tryGet();
    sortKeys[i] = entries[i].background || !o ? 1e30f : (o->transform().position() - eye).length();
  }
  std::sort(drawOrder.begin(), drawOrder.end(),
            [&](std::uint32_t l, std::uint32_t r) { return sortKeys[l] < sortKeys[r]; });

  const float tanY = std::tan(fov * kDegToRad / 2), tanX = tanY * aspect;
  const float secX = std::sqrt(1 + tanX * tanX), secY = std::sqrt(1 + tanY * tanY);
  // A ball of radius r at depth z is about r * pixelsPerUnit / z pixels in
  // radius on the frame drawn.
  const float pixelsPerUnit = static_cast<float>(rh) / (2 * tanY);
  const auto inView = [&](Vec3 centre, float radius) {
    const Vec3 d = centre - eye;
    const float z = dot(d, forward);
    return !(z < -radius || std::fabs(dot(d, right)) - z * tanX > radius * secX ||
             std::fabs(dot(d, up)) - z * tanY > radius * secY);
  };
  int drawn = 0;
  const ObjectProgram* current = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    const bool blendPass = pass == 1;
    if (blendPass) {
      drawSky(right, up, forward, fov, aspect, tint, fog);
      current = nullptr;
      glEnable(GL_BLEND);
      // The frame stays opaque: what blends over it changes its colour, never
      // its alpha, or a picture read from it shows water and shadows as holes.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      if (quality.blobShadows) drawn += drawPatchBatch(shadows, inView);
    }
    for (std::size_t k = 0; k < drawOrder.size(); ++k) {
      // What blends goes far to near, so nearer layers land over farther.
      const std::uint32_t index = drawOrder[blendPass ? drawOrder.size() - 1 - k : k];
      const DrawEntry& e = entries[index];
      const SceneObject* o = e.object.tryGet();
      if (!o || !o->activeInHierarchy()) continue;
      const Surface* surface = e.surface.tryGet();
      if (surface && !surface->activeAndEnabled()) continue;  // a switched-off surface draws nothing
      const MaterialData* mat = surface ? surface->drawnMaterial(0) : nullptr;
      const Color c = mat ? mat->color("_Color") : Color{1, 1, 1, 1};
      if (e.blob && (!quality.blobShadows || patches.holds(index))) continue;
      const bool transparent = e.transparent || c.a < 0.999f;
      if (transparent != blendPass) continue;
      const Rig* rig = e.rig.tryGet();
      // Opaque things always write depth (every material asset carries a
      // "_ZWrite" of 0 from its defaults); blended ones only when asked to.
      const bool depthWrite = !transparent || (mat && mat->getInt("_ZWrite") != 0);
      glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);

      GLuint tex = 0;
      if (mat)
        if (const std::string_view name = mat->texture("_MainTex"); !name.empty())
          tex = textures.get(engine.project(), name);
      const ObjectProgram& p = programs.object(rig != nullptr, shadows, tex != 0);
      if (&p != current) {
        glUseProgram(p.id);
        current = &p;
      }
      Pose pose = worldPose(*o);
      Vec3 offset = e.offset;
      if (e.blob) list.layOnGround(e, pose, offset);
      const GpuMesh* mesh = e.mesh;
      if (!e.background) {
        // Outside the view: nothing to shade, and no vertex work either.
        const auto [centre, radius] = entryBounds(e, pose, offset);
        if (!inView(centre, radius)) continue;
        const float z = dot(centre - eye, forward);
        // A body small on screen draws its far version, and one only a few
        // pixels across is left out.
        if (e.farMesh && z > radius) {
          const float pixels = radius * pixelsPerUnit / z;
          if (pixels < kHideBodyBelow) continue;
          if (pixels < kFarBodyBelow) {
            mesh = pixels < kOutlineBodyBelow && e.outlineMesh ? e.outlineMesh : e.farMesh;
            ++info.farBodies;
          }
        }
      }
      Mat4 model = modelMatrix(pose, offset);
      if (e.blob)
        for (int row = 0; row < 3; ++row)
          for (const int col : {0, 2}) model.at(row, col) *= e.blobScale;
      const std::array<float, 9> normals = normalMatrix(pose);
      glUniformMatrix4fv(p.model, 1, GL_FALSE, model.m.data());
      glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, normals.data());
      glUniform4f(p.tint, c.r, c.g, c.b, c.a);
      Color emission{0, 0, 0, 1};
      if (mat && mat->isKeywordEnabled("_EMISSION")) emission = mat->color("_EmissionColor");
      glUniform3f(p.emission, emission.r, emission.g, emission.b);
      if (rig) glUniformMatrix4fv(p.bones, kBoneCount, GL_FALSE, worldBones(model, *rig, boneScratch));
      if (tex) {
        const TextureOffset off = mat->textureOffset("_MainTex");
        glUniform2f(p.texOffset, off.x, off.y);
        glBindTexture(GL_TEXTURE_2D, tex);
      }
      glBindVertexArray(mesh->vao);
      // A patch is pulled towards the eye, so a rounded slope does not cut
      // it, and only takes light away from what lies under it, so fog (which
      // would tint its black) never makes it lighter than the ground.
      if (e.blob) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -2);
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      }
      glDrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr);
      info.triangles += mesh->count / 3;
      if (e.blob) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      }
      ++drawn;
    }
  }
  info.objectsDrawn = drawn;

  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Onto the caller's framebuffer, scaled up unfiltered when the preset
  // renders smaller.
  // At full size the multisampled frame resolves straight into it, which
  // saves a full-screen copy.
  // Drivers may refuse that when the formats differ (a window's own
  // framebuffer); then the frame goes the long way from then on.
  if (intoCaller) return;
  const GLuint out = static_cast<GLuint>(outFbo);
  const bool direct = target.samples() > 0 && rw == width && rh == height && out != noDirectResolveTo;
  while (glGetError() != GL_NO_ERROR) {
  }
  if (direct) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
    glBlitFramebuffer(0, 0, rw, rh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (!direct || glGetError() != GL_NO_ERROR) {
    if (direct) noDirectResolveTo = out;
    target.resolve();
    if (rw == width && rh == height) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, target.resolvedFramebuffer());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
      glBlitFramebuffer(0, 0, rw, rh, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
      present(out, width, height, rw, rh);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outFbo));
  glViewport(0, 0, width, height);
}

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;
void SceneRenderer::draw(Engine& engine, int width, int height) { impl_->draw(engine, width, height); }
const SceneRenderer::FrameInfo& SceneRenderer::lastFrame() const { return impl_->info; }
const std::string& SceneRenderer::error() const { return impl_->error; }

}  // namespace prowl
