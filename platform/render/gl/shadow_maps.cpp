/*
 * Renders depth as the light sees it into two equal-sized textures: a layer for the still casters
 * and the final map. The calls go in order: track after the draw list is rebuilt, ensure for the
 * wanted size, and draw only once ensure has returned true. draw checks the still casters against
 * their last noted poses, refills their layer if needed, copies it over the final map and adds the
 * moving casters, both passes going through drawCasters. It leaves its own framebuffer and
 * viewport set, so the caller has to put back the ones it needs.
 */
#include "platform/render/gl/shadow_maps.h"

#include <cmath>

#include "platform/core/log.h"

namespace prowl::gl {

namespace {

// A depth texture of `size`² with a framebuffer drawing into it.
bool makeDepthMap(int size, bool smooth, GLuint& tex, GLuint& fbo) {
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // Smooth: four compared texels blended, soft edges at four times the
  // lookups, which a software renderer feels on every pixel.
  const GLint filt = smooth ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filt);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filt);
  // Beyond the map's edge the sun shines: a border as far as the map goes.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const float border[4] = {1, 1, 1, 1};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  // Sampling returns the result of a comparison, not a depth: 1 where the looked-up depth is at
  // most the stored one (lit), 0 behind a caster. The border depth of 1 therefore passes for every
  // depth up to 1.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  // No colour texture is attached, so colour writes and reads are turned off; desktop GL can
  // otherwise call the framebuffer incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

// Keeps indices into `entries`, so draw must be given the same list until the next track. The
// filter has to match the one in drawCasters, or a caster could stand in the still layer without
// being watched for moves.
void ShadowMaps::track(const std::vector<DrawEntry>& entries) {
  stillCasters_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].still && entries[i].castsShadow && !entries[i].transparent)
      stillCasters_.push_back({i, false, {}, {}});
  staticValid_ = false;
}

// Zeroes each name after deleting it, so a second call, such as the destructor's, does nothing.
void ShadowMaps::release() {
  for (GLuint* tex : {&shadowTex_, &staticTex_})
    if (*tex) glDeleteTextures(1, tex), *tex = 0;
  for (GLuint* fbo : {&shadowFbo_, &staticFbo_})
    if (*fbo) glDeleteFramebuffers(1, fbo), *fbo = 0;
  size_ = 0;
  staticValid_ = false;
}

bool ShadowMaps::ensure(int size, bool smooth) {
  if (size == size_ && smooth == smooth_ && shadowFbo_) return true;
  release();
  if (size <= 0) return false;
  smooth_ = smooth;
  // The still layer is only copied from, never sampled, so it needs no smooth filtering. If either
  // map fails, release frees whatever was made.
  if (!makeDepthMap(size, smooth, shadowTex_, shadowFbo_) ||
      !makeDepthMap(size, false, staticTex_, staticFbo_)) {
    Log::warn("the shadow map framebuffer is incomplete; drawing without shadows");
    release();
    return false;
  }
  size_ = size;
  return true;
}

void ShadowMaps::draw(const std::vector<DrawEntry>& entries, const ScenePrograms& programs,
                      const Mat4& viewProj, const LightBox& box) {
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  // Clearing depth obeys the depth mask too, so it must be on before the still layer is cleared.
  glDepthMask(GL_TRUE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths a little away from the light, more on steep faces, so that lit faces
  // don't shadow themselves.
  glPolygonOffset(2, 4);
  // Uniforms stay with their program, so setting the light's matrix once here serves both
  // drawCasters passes.
  for (const bool skinned : {false, true}) {
    const DepthProgram& d = programs.depth(skinned);
    glUseProgram(d.id);
    glUniformMatrix4fv(d.lightViewProj, 1, GL_FALSE, viewProj.m.data());
  }
  glViewport(0, 0, size_, size_);
  // Called before the test below, not inside it: a short-circuited || would skip updating the
  // noted poses, and the next frame would redraw the layer for nothing.
  const bool stillSame = stillCastersUnchanged(entries);
  if (!staticValid_ || !stillSame || !(box.focus == staticFocus_) || !(box.lf == staticLight_)) {
    glBindFramebuffer(GL_FRAMEBUFFER, staticFbo_);
    glClear(GL_DEPTH_BUFFER_BIT);
    drawCasters(entries, programs, true, box);
    staticValid_ = true;
    staticFocus_ = box.focus;
    staticLight_ = box.lf;
  }
  // Either copy overwrites the whole map, which is why shadowFbo_ is never cleared. Both need the
  // two textures to have the same size and depth format.
  if (canCopyImages_) {
    // A plain copy of the texels; a blit may go through a drawing pass.
    glCopyImageSubData(staticTex_, GL_TEXTURE_2D, 0, 0, 0, 0, shadowTex_, GL_TEXTURE_2D, 0, 0, 0, 0, size_,
                       size_, 1);
  } else {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(0, 0, size_, size_, 0, 0, size_, size_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  drawCasters(entries, programs, false, box);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

bool ShadowMaps::stillCastersUnchanged(const std::vector<DrawEntry>& entries) {
  // No early return on the first difference: every caster's state must be noted, or the rest would
  // count as moved next time. An object that is gone reads as inactive at the default pose.
  bool same = true;
  for (StillCaster& c : stillCasters_) {
    const SceneObject* o = entries[c.entry].object.tryGet();
    const bool active = o && o->activeInHierarchy();
    const Vec3 p = o ? o->transform().position() : Vec3{};
    const Quat q = o ? o->transform().rotation() : Quat{};
    if (active != c.active || !(p == c.position) || !(q == c.rotation)) same = false;
    c.active = active;
    c.position = p;
    c.rotation = q;
  }
  return same;
}

// Only the casters that reach into the light's box: most of a big level's
// herds stand outside it, and each one left out spares the vertex work of
// its mesh.
void ShadowMaps::drawCasters(const std::vector<DrawEntry>& entries, const ScenePrograms& programs, bool still,
                             const LightBox& box) {
  bool boundSkinned = false;
  glUseProgram(programs.depth(false).id);
  for (const DrawEntry& e : entries) {
    const SceneObject* o = e.object.tryGet();
    if (!o || !o->activeInHierarchy() || e.transparent || !e.castsShadow || e.still != still) continue;
    const Pose pose = worldPose(*o);
    const auto [centre, radius] = entryBounds(e, pose, e.offset);
    const Vec3 d = centre - box.focus;
    // Tests the caster's bounding sphere sideways only: with half 40 and radius 3, a centre 42 off
    // the focus is kept and one 44 off is skipped. Distance along the light is left out, as a
    // caster far up the light can still throw its shadow into the box.
    if (std::fabs(dot(d, box.lr)) > box.half + radius || std::fabs(dot(d, box.lu)) > box.half + radius)
      continue;
    const Mat4 model = modelMatrix(pose, e.offset);
    const Rig* rig = e.rig.tryGet();
    const bool skinned = rig != nullptr;
    const DepthProgram& program = programs.depth(skinned);
    // Switches programs only when the kind of caster changes; boundSkinned starts false to match
    // the unskinned program bound above.
    if (skinned != boundSkinned) {
      glUseProgram(program.id);
      boundSkinned = skinned;
    }
    glUniformMatrix4fv(program.model, 1, GL_FALSE, model.m.data());
    if (rig) glUniformMatrix4fv(program.bones, kBoneCount, GL_FALSE, worldBones(model, *rig, boneScratch_));
    glBindVertexArray(e.mesh->vao);
    glDrawElements(GL_TRIANGLES, e.mesh->count, GL_UNSIGNED_INT, nullptr);
  }
}

}  // namespace prowl::gl
