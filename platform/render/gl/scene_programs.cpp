/*
 * Builds the GL programs the scene is drawn with and looks up their uniform locations once, so
 * that drawing a frame only has to set values. Each program comes from a source pair made for this
 * build's dialect. A GL context must be current both when building and when this object is
 * destroyed.
 */
#include "platform/render/gl/scene_programs.h"

#include "platform/anim/rig.h"
#include "platform/render/gl/shaders.h"

namespace prowl::gl {

// After a build that stopped early, the programs not reached still have id 0 and are skipped.
ScenePrograms::~ScenePrograms() {
  for (const ObjectProgram& p : objects_)
    if (p.id) glDeleteProgram(p.id);
  for (const DepthProgram& d : depth_)
    if (d.id) glDeleteProgram(d.id);
  if (sky_.id) glDeleteProgram(sky_.id);
  if (present_.id) glDeleteProgram(present_.id);
}

bool ScenePrograms::build(std::string& error) {
  constexpr ShaderDialect dialect = buildDialect();
  // The renderer uploads kBoneCount matrices in one call, so the shader sources are given the same
  // count.
  constexpr int bones = static_cast<int>(kBoneCount);
  for (const bool skinned : {false, true})
    for (const bool shadowed : {false, true})
      for (const bool textured : {false, true}) {
        // The index must match the one in object(): skinned and textured without shadows is 4 + 0
        // + 1 = 5.
        ObjectProgram& p = objects_[(skinned ? 4U : 0U) + (shadowed ? 2U : 0U) + (textured ? 1U : 0U)];
        const ProgramSource src = objectProgram(dialect, skinned, shadowed, textured, bones);
        p.id = buildProgram(src.label, src.vertex, src.fragment, error);
        if (!p.id) return false;
        // A uniform that a variant does not use gives -1, which glUniform calls ignore, so callers
        // can set the same uniforms on every variant.
        const auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
        p.model = u("uModel");
        p.normalMat = u("uNormalMat");
        p.viewProj = u("uViewProj");
        p.lightViewProj = u("uLightViewProj");
        p.tint = u("uTint");
        p.emission = u("uEmission");
        p.lightDir = u("uLightDir");
        p.lightColor = u("uLightColor");
        p.ambient = u("uAmbient");
        p.eye = u("uEye");
        p.fogOn = u("uFogOn");
        p.fogColor = u("uFogColor");
        p.fogDensity = u("uFogDensity");
        p.tex = u("uTex");
        p.texOffset = u("uTexOffset");
        p.shadow = u("uShadow");
        p.bones = u("uBones");
      }
  for (const bool skinned : {false, true}) {
    DepthProgram& d = depth_[skinned ? 1 : 0];
    const ProgramSource src = depthProgram(dialect, skinned, bones);
    d.id = buildProgram(src.label, src.vertex, src.fragment, error);
    if (!d.id) return false;
    d.model = glGetUniformLocation(d.id, "uModel");
    d.lightViewProj = glGetUniformLocation(d.id, "uLightViewProj");
    d.bones = glGetUniformLocation(d.id, "uBones");
  }
  const ProgramSource src = skyProgram(dialect);
  sky_.id = buildProgram(src.label, src.vertex, src.fragment, error);
  if (!sky_.id) return false;
  const auto s = [&](const char* name) { return glGetUniformLocation(sky_.id, name); };
  sky_.right = s("uRight");
  sky_.up = s("uUp");
  sky_.forward = s("uForward");
  sky_.tan = s("uTan");
  sky_.tint = s("uTint");
  sky_.horizon = s("uHorizon");
  sky_.ground = s("uGround");
  // Receives -1 when fog is off, else 1 - exp(-density * 300): a density of 0.01 gives about 0.95.
  sky_.fogTop = s("uFogTop");
  sky_.fogColor = s("uFogColor");
  const ProgramSource shown = presentProgram(dialect);
  present_.id = buildProgram(shown.label, shown.vertex, shown.fragment, error);
  if (!present_.id) return false;
  present_.frame = glGetUniformLocation(present_.id, "uFrame");
  // Receives drawn size over shown size: 640 pixels shown across 1280 gives 0.5.
  present_.scale = glGetUniformLocation(present_.id, "uScale");
  return true;
}

}  // namespace prowl::gl
