#include "platform/render/gl/shaders.h"

#include <initializer_list>
#include <utility>

namespace prowl::gl {

namespace {

// The object shaders come in variants (shadowed or not, textured or not),
// each built with its own SHADOW and TEXTURE switches: a software renderer
// pays per pixel for every varying it interpolates and every branch it
// takes, so a variant carries only what it uses. Faces are flat, so light
// worked out per vertex is the same as per pixel, and fog per vertex is close
// enough: the vertex stage does all the colour arithmetic and leaves the
// pixel a sum of two or three interpolated colours and, with shadows, one
// shadow lookup.
constexpr std::string_view kObjectVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
#if SKIN
// A body's rigid parts: each vertex follows its own bone's posed frame,
// given already in the world (the object's matrix times the bone's), which
// spares a software renderer a matrix product per vertex.
layout(location = 3) in float aBone;
uniform mat4 uBones[BONES];
#endif
uniform vec4 uTint;
uniform vec3 uEmission;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uEye;
uniform int uFogOn;
uniform float uFogDensity;
// The pixel's colour is vAdd + texel * (vMul + vSun * lit): fog and
// emission in vAdd, the sky's fill in vMul (in vAdd when untextured), the
// sun's share in vSun. What no per-pixel lookup changes is summed here, since
// a sum of interpolated colours is the interpolated sum: untextured and
// unshadowed, a pixel reads one colour; alpha rides in a colour's fourth
// channel rather than a varying of its own.
#if SHADOW
out vec3 vSun;
#endif
#if SHADOW || TEXTURE
out vec4 vAdd;
#endif
#if TEXTURE
uniform vec2 uTexOffset;
out vec4 vMul;
out vec2 vUv;
#endif
#if !SHADOW && !TEXTURE
out vec4 vColor;
#endif
#if SHADOW
uniform mat4 uLightViewProj;
out vec3 vShadowPos;
#endif
void main() {
#if SKIN
  mat4 bone = uBones[int(aBone + 0.5)];
  vec4 w = bone * vec4(aPos, 1.0);
  float diffuse = max(dot(normalize(mat3(bone) * aNormal), -uLightDir), 0.0);
#else
  vec4 w = uModel * vec4(aPos, 1.0);
  float diffuse = max(dot(normalize(uNormalMat * aNormal), -uLightDir), 0.0);
#endif
  float fog = uFogOn == 1 ? exp(-uFogDensity * length(w.xyz - uEye)) : 1.0;
  vec4 base = aColor * uTint;
  vec3 lit = base.rgb * fog;
  vec3 sun = lit * uLightColor * diffuse;
  vec3 add = uFogColor * (1.0 - fog) + uEmission * fog;
#if SHADOW
  vSun = sun;
  sun = vec3(0.0);
#endif
#if TEXTURE
  vAdd = vec4(add, 0.0);
  vMul = vec4(lit * uAmbient + sun, base.a);
  // Level shapes have no texture coordinates: project the texture from above
  // on flat faces and from the side on steep ones.
  vUv = (abs(aNormal.y) > 0.7 ? aPos.xz : vec2(aPos.x + aPos.z, aPos.y)) * 0.25 + uTexOffset;
#elif SHADOW
  vAdd = vec4(add + lit * uAmbient, base.a);
#else
  vColor = vec4(add + lit * uAmbient + sun, base.a);
#endif
#if SHADOW
  // The light's projection is orthographic, so the map position is linear
  // across a face and can be interpolated as it is; the small offset keeps
  // a face from shadowing itself.
  vShadowPos = (uLightViewProj * w).xyz * 0.5 + 0.5;
  vShadowPos.z = min(vShadowPos.z, 1.0) - 0.0015;
#endif
  gl_Position = uViewProj * w;
}
)";

constexpr std::string_view kObjectFs = R"(
#if SHADOW
// Outside the map the border (depth 1) leaves the sun on.
uniform sampler2DShadow uShadow;
in vec3 vSun;
in vec3 vShadowPos;
#endif
#if SHADOW || TEXTURE
in vec4 vAdd;
#endif
#if TEXTURE
uniform sampler2D uTex;
in vec4 vMul;
in vec2 vUv;
#endif
#if !SHADOW && !TEXTURE
in vec4 vColor;
#endif
out vec4 fragColor;
void main() {
#if SHADOW && TEXTURE
  vec4 texel = texture(uTex, vUv);
  vec4 mul = vec4(vMul.rgb + vSun * texture(uShadow, vShadowPos), vMul.a);
  fragColor = vAdd + texel * mul;
#elif SHADOW
  fragColor = vec4(vAdd.rgb + vSun * texture(uShadow, vShadowPos), vAdd.a);
#elif TEXTURE
  fragColor = vAdd + texture(uTex, vUv) * vMul;
#else
  fragColor = vColor;
#endif
}
)";

constexpr std::string_view kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
#if SKIN
layout(location = 3) in float aBone;
uniform mat4 uBones[BONES];
#endif
void main() {
#if SKIN
  gl_Position = uLightViewProj * (uBones[int(aBone + 0.5)] * vec4(aPos, 1.0));
#else
  gl_Position = uLightViewProj * (uModel * vec4(aPos, 1.0));
#endif
}
)";

constexpr std::string_view kDepthFs = R"(
void main() {}
)";

// A grid over the whole screen, worked out per corner from the view ray, so
// it is right for any camera pitch; a pixel only takes its corners' mix. The
// sky changes smoothly with the ray's height, and the grid's cells are
// small beside its bands, so the mix is what the pixel's own sum would be
// to within a shade, at a fraction of the cost: on a software renderer the
// sky's few uncovered pixels cost more than all the terrain's. The fog's
// thinning towards the zenith is the same for every ray and comes in worked
// out.
constexpr std::string_view kSkyVs = R"(
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uTint;
uniform vec3 uHorizon;
uniform vec3 uGround;
// The fog's share at the zenith; below 0 without fog.
uniform float uFogTop;
uniform vec3 uFogColor;
out vec3 vColor;
const int kCorner[6] = int[6](0, 1, 2, 2, 1, 3);
void main() {
  int cell = gl_VertexID / 6;
  int corner = kCorner[gl_VertexID - cell * 6];
  int column = cell % SKY_COLUMNS + corner % 2, row = cell / SKY_COLUMNS + corner / 2;
  vec2 p = vec2(float(column) / float(SKY_COLUMNS), float(row) / float(SKY_ROWS)) * 2.0 - 1.0;
  vec3 ray = uForward + uRight * (p.x * uTan.x) + uUp * (p.y * uTan.y);
  float elev = ray.y * inversesqrt(dot(ray, ray));
  vec3 sky = elev >= 0.0 ? mix(uHorizon, uTint, smoothstep(0.0, 0.4, elev))
                         : mix(uHorizon, uGround, smoothstep(0.0, 0.15, -elev));
  // Looking up through a few hundred metres of the same fog: full fog at
  // the horizon, thinner towards the zenith as the density drops.
  float share = uFogTop >= 0.0 ? mix(1.0, uFogTop, smoothstep(0.0, 0.5, max(elev, 0.0))) : 0.0;
  vColor = mix(sky, uFogColor, share);
  // On the far plane: drawn after the opaque objects, the depth test leaves
  // only the pixels nothing covers.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr std::string_view kSkyFs = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// A smaller frame onto the whole of a bigger one, each pixel a copy of the
// one under it in the smaller: no filtering, one fetch a pixel, which a
// software renderer does for much less than a scaled blit's sampling.
constexpr std::string_view kPresentVs = R"(
void main() {
  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)";

constexpr std::string_view kPresentFs = R"(
uniform sampler2D uFrame;
// The smaller frame's size over the bigger's.
uniform vec2 uScale;
out vec4 fragColor;
void main() { fragColor = texelFetch(uFrame, ivec2(gl_FragCoord.xy * uScale), 0); }
)";

std::string defines(std::initializer_list<std::pair<const char*, int>> switches) {
  std::string out;
  for (const auto& [name, value] : switches)
    out += "#define " + std::string(name) + " " + std::to_string(value) + "\n";
  return out;
}

}  // namespace

std::string_view shaderPrologue(ShaderDialect dialect) {
  // ES has no default precision for floats in a fragment shader, nor for
  // shadow samplers in any stage.
  if (dialect == ShaderDialect::Embedded)
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
           "sampler2DShadow;\n";
  return "#version 330 core\n";
}

ProgramSource objectProgram(ShaderDialect dialect, bool skinned, bool shadowed, bool textured, int bones) {
  const std::string head =
      std::string(shaderPrologue(dialect)) +
      defines({{"SHADOW", shadowed}, {"TEXTURE", textured}, {"SKIN", skinned}, {"BONES", bones}});
  std::string label = "scene objects";
  if (skinned) label += ", skinned";
  if (shadowed) label += ", shadowed";
  if (textured) label += ", textured";
  return {label, head + std::string(kObjectVs), head + std::string(kObjectFs)};
}

ProgramSource depthProgram(ShaderDialect dialect, bool skinned, int bones) {
  const std::string head =
      std::string(shaderPrologue(dialect)) + defines({{"SKIN", skinned}, {"BONES", bones}});
  return {skinned ? "shadow depth, skinned" : "shadow depth", head + std::string(kDepthVs),
          std::string(shaderPrologue(dialect)) + std::string(kDepthFs)};
}

ProgramSource skyProgram(ShaderDialect dialect) {
  const std::string head(shaderPrologue(dialect));
  return {"sky", head + defines({{"SKY_COLUMNS", kSkyColumns}, {"SKY_ROWS", kSkyRows}}) + std::string(kSkyVs),
          head + std::string(kSkyFs)};
}

ProgramSource presentProgram(ShaderDialect dialect) {
  const std::string head(shaderPrologue(dialect));
  return {"present", head + std::string(kPresentVs), head + std::string(kPresentFs)};
}

std::vector<ProgramSource> allScenePrograms(ShaderDialect dialect, int bones) {
  std::vector<ProgramSource> out;
  for (const bool skinned : {false, true})
    for (const bool shadowed : {false, true})
      for (const bool textured : {false, true})
        out.push_back(objectProgram(dialect, skinned, shadowed, textured, bones));
  for (const bool skinned : {false, true}) out.push_back(depthProgram(dialect, skinned, bones));
  out.push_back(skyProgram(dialect));
  out.push_back(presentProgram(dialect));
  return out;
}

}  // namespace prowl::gl
