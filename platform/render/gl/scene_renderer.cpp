#include "platform/render/gl/scene_renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/anim/rig.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/render/gl/gl.h"
#include "platform/render/gl/shape_rules.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh/body_mesh.h"
#include "platform/render/mesh/ground_patch.h"
#include "platform/render/mesh/mesh.h"
#include "platform/render/mesh/rough_block.h"
#include "platform/render/mesh/terrain_mesh.h"
#include "platform/render/render_world.h"
#include "platform/render/sky.h"

namespace prowl {

namespace {

// ---- small matrix helpers (column-major, as GL takes them) ----------------

struct Mat4 {
  std::array<float, 16> m{};
  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  [[nodiscard]] float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  static Mat4 identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.at(i, i) = 1;
    return r;
  }
};

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

// A view whose rows are the camera's axes; eye space keeps +z forward, the
// engine's own convention, and the projection below expects exactly that.
Mat4 viewMatrix(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward) {
  Mat4 v = Mat4::identity();
  const Vec3 axes[3] = {right, up, forward};
  for (int row = 0; row < 3; ++row) {
    v.at(row, 0) = axes[row].x;
    v.at(row, 1) = axes[row].y;
    v.at(row, 2) = axes[row].z;
    v.at(row, 3) = -dot(axes[row], eye);
  }
  return v;
}

Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
  const float f = 1.0f / std::tan(fovYDeg * kDegToRad / 2);
  Mat4 p;
  p.at(0, 0) = f / aspect;
  p.at(1, 1) = f;
  p.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
  p.at(2, 3) = -2 * farZ * nearZ / (farZ - nearZ);
  p.at(3, 2) = 1;
  return p;
}

Mat4 ortho(float halfWidth, float halfDepth) {
  Mat4 p = Mat4::identity();
  p.at(0, 0) = 1 / halfWidth;
  p.at(1, 1) = 1 / halfWidth;
  p.at(2, 2) = 1 / halfDepth;
  return p;
}

struct Pose {
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
};

Pose worldPose(const SceneObject& o) {
  Pose p{o.transform().position(), o.transform().rotation(), o.transform().localScale()};
  for (const SceneObject* a = o.parent(); a; a = a->parent()) {
    const Vec3 s = a->transform().localScale();
    p.scale = {p.scale.x * s.x, p.scale.y * s.y, p.scale.z * s.z};
  }
  return p;
}

Mat4 modelMatrix(const Pose& p, Vec3 offset) {
  Mat4 m = Mat4::identity();
  const Vec3 cols[3] = {p.rotation.rotate(Vec3::right()) * p.scale.x,
                        p.rotation.rotate(Vec3::up()) * p.scale.y,
                        p.rotation.rotate(Vec3::forward()) * p.scale.z};
  for (int c = 0; c < 3; ++c) {
    m.at(0, c) = cols[c].x;
    m.at(1, c) = cols[c].y;
    m.at(2, c) = cols[c].z;
  }
  const Vec3 t = p.position + cols[0] * offset.x + cols[1] * offset.y + cols[2] * offset.z;
  m.at(0, 3) = t.x;
  m.at(1, 3) = t.y;
  m.at(2, 3) = t.z;
  return m;
}

// The inverse transpose of rotation × scale, for normals.
std::array<float, 9> normalMatrix(const Pose& p) {
  const auto inv = [](float s) { return std::fabs(s) > 1e-6f ? 1 / s : 0.0f; };
  const Vec3 cols[3] = {p.rotation.rotate(Vec3::right()) * inv(p.scale.x),
                        p.rotation.rotate(Vec3::up()) * inv(p.scale.y),
                        p.rotation.rotate(Vec3::forward()) * inv(p.scale.z)};
  return {cols[0].x, cols[0].y, cols[0].z, cols[1].x, cols[1].y, cols[1].z, cols[2].x, cols[2].y, cols[2].z};
}

// ---- shaders ----------------------------------------------------------------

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
// sun's share in vSun.
out vec3 vAdd;
out vec3 vSun;
out float vAlpha;
#if TEXTURE
uniform vec2 uTexOffset;
out vec3 vMul;
out vec2 vUv;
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
  vAlpha = base.a;
  vec3 lit = base.rgb * fog;
  vSun = lit * uLightColor * diffuse;
  vAdd = uFogColor * (1.0 - fog) + uEmission * fog;
#if TEXTURE
  vMul = lit * uAmbient;
  // Level shapes have no texture coordinates: project the texture from above
  // on flat faces and from the side on steep ones.
  vUv = (abs(aNormal.y) > 0.7 ? aPos.xz : vec2(aPos.x + aPos.z, aPos.y)) * 0.25 + uTexOffset;
#else
  vAdd += lit * uAmbient;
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
in vec3 vAdd;
in vec3 vSun;
in float vAlpha;
#if TEXTURE
uniform sampler2D uTex;
in vec3 vMul;
in vec2 vUv;
#endif
#if SHADOW
// Outside the map the border (depth 1) leaves the sun on.
uniform sampler2DShadow uShadow;
in vec3 vShadowPos;
#endif
out vec4 fragColor;
void main() {
#if SHADOW
  vec3 sun = vSun * texture(uShadow, vShadowPos);
#else
  vec3 sun = vSun;
#endif
#if TEXTURE
  vec4 texel = texture(uTex, vUv);
  fragColor = vec4(vAdd + texel.rgb * (vMul + sun), vAlpha * texel.a);
#else
  fragColor = vec4(vAdd + sun, vAlpha);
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

constexpr std::string_view kDepthFs = R"(#version 330 core
void main() {}
)";

// One triangle over the whole screen; the sky is worked out per pixel from
// the view ray, so it is right for any camera pitch.
constexpr std::string_view kSkyVs = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  // On the far plane: drawn after the opaque objects, the depth test leaves
  // only the pixels nothing covers.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr std::string_view kSkyFs = R"(#version 330 core
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTan;
uniform vec3 uTint;
uniform vec3 uGround;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(uForward + uRight * vNdc.x * uTan.x + uUp * vNdc.y * uTan.y);
  float elev = dir.y;
  vec3 horizon = mix(uTint, vec3(1.0), 0.35);
  vec3 sky = elev >= 0.0 ? mix(horizon, uTint, smoothstep(0.0, 0.4, elev))
                         : mix(horizon, uGround, smoothstep(0.0, 0.15, -elev));
  if (uFogOn == 1) {
    // Looking up through a few hundred metres of the same fog: full fog at
    // the horizon, thinner towards the zenith as the density drops.
    float zenith = 1.0 - exp(-uFogDensity * 300.0);
    float share = mix(1.0, zenith, smoothstep(0.0, 0.5, max(elev, 0.0)));
    sky = mix(sky, uFogColor, share);
  }
  fragColor = vec4(sky, 1.0);
}
)";

// ---- meshes on the GPU ------------------------------------------------------

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  float radius = 0;      // of a ball around the mesh origin holding every vertex
  float flatRadius = 0;  // of the circle around the origin's vertical line that holds them from above
  GpuMesh() = default;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  ~GpuMesh() {
    if (ibo) glDeleteBuffers(1, &ibo);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (vao) glDeleteVertexArrays(1, &vao);
  }
  void upload(const MeshData& m) {
    const bool boned = m.bones.size() == m.positions.size() && !m.bones.empty();
    const std::size_t floats = boned ? 11 : 10;
    std::vector<float> interleaved;
    interleaved.reserve(m.positions.size() * floats);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
      const Vec3 p = m.positions[i], n = m.normals[i];
      const Color c = m.colors[i];
      interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, c.r, c.g, c.b, c.a});
      if (boned) interleaved.push_back(static_cast<float>(m.bones[i]));
    }
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(std::uint32_t)),
                 m.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(floats * sizeof(float));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    if (boned) {
      glEnableVertexAttribArray(3);
      glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(10 * sizeof(float)));
    }
    glBindVertexArray(0);
    count = static_cast<GLsizei>(m.indices.size());
    radius = flatRadius = 0;
    for (const Vec3& p : m.positions) {
      radius = std::max(radius, p.length());
      flatRadius = std::max(flatRadius, std::sqrt(p.x * p.x + p.z * p.z));
    }
  }
};

std::uint32_t nameSeed(const SceneObject& o) {
  std::uint32_t h = 2166136261u;
  for (char ch : o.name()) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  const Vec3 p = o.transform().position();
  return h ^ static_cast<std::uint32_t>(std::lround(p.x * 7 + p.z * 13));
}

// Half the width of the ground the shadow map covers, in metres.
constexpr float kShadowHalfWidth = 45.0f;
// How far the shadow map's middle moves at a time, in metres.
constexpr float kShadowStep = 4.0f;

struct Quality {
  float scale;
  int samples;
  int shadowSize;      // 0: no shadow map
  bool smoothShadows;  // blended edges, four lookups a pixel instead of one
  bool blobShadows;    // without a map: a soft dark patch under each caster
};

// Measured on a software renderer with two cores at 1280×720: a scaled-up
// frame costs a full-screen filtered copy, about what the scene itself costs
// at full size, so the middle preset draws at full size; a shadow map costs a
// third more (the casters drawn again, a lookup on every pixel), so the middle
// preset puts patches under the casters instead; multisampling multiplies the
// pixel work by its samples, so only the top preset has it.
Quality qualityFor(const DetailLevels& q) {
  static constexpr Quality kLow{0.6f, 0, 0, false, false}, kMedium{1.0f, 0, 0, false, true},
      kHigh{1.0f, 4, 1536, true, false};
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
  struct Entry {
    Ref<SceneObject> object;
    Ref<Surface> surface;
    const GpuMesh* mesh = nullptr;
    Vec3 offset;  // mesh origin in the object's frame
    bool transparent = false;
    bool castsShadow = true;
    bool background = false;  // under everything (the terrain): drawn after the rest
    bool still = false;       // scenery that stays put (trees, rocks)
    bool blob = false;        // a caster's patch, drawn only in place of a shadow map
    float blobScale = 1;      // the patch mesh's widening
    Ref<Rig> rig;             // a posed body: its parts follow the rig's bones
  };
  struct Texture {
    std::string name;
    GLuint id = 0;  // 0: the file is missing or unreadable
  };
  struct ObjectProgram {
    GLuint id = 0;
    GLint model, normalMat, viewProj, lightViewProj, tint, emission, lightDir, lightColor, ambient, eye,
        fogOn, fogColor, fogDensity, tex, texOffset, shadow, bones;
  };
  // Indexed by programIndex(skinned, shadowed, textured).
  static constexpr int programIndex(bool skinned, bool shadowed, bool textured) {
    return (skinned ? 4 : 0) + (shadowed ? 2 : 0) + (textured ? 1 : 0);
  }

  bool ready = false;
  bool failed = false;
  std::string error;
  std::array<ObjectProgram, 8> programs{};
  // Plain and skinned.
  std::array<GLuint, 2> depthPrograms{};
  std::array<GLint, 2> depthModel{-1, -1}, depthLightViewProj{-1, -1};
  GLint depthBones = -1;
  GLuint skyProgram = 0;
  GLint skyRight = -1, skyUp = -1, skyForward = -1, skyTan = -1, skyTint = -1, skyGround = -1, skyFogOn = -1,
        skyFogColor = -1, skyFogDensity = -1;
  GLuint emptyVao = 0;
  gl::OffscreenTarget target;
  GLuint shadowFbo = 0, shadowTex = 0;
  // The still casters' layer of the shadow map, drawn again only when the
  // light, the map's (snapped) place or one of them moves; each frame starts
  // the map from a copy of it and adds what moves.
  GLuint staticShadowFbo = 0, staticShadowTex = 0;
  bool staticShadowValid = false;
  bool canCopyImages = false;  // GL_ARB_copy_image (core from GL 4.3)
  Vec3 staticShadowFocus, staticShadowLight;
  struct StillCaster {
    std::size_t entry;
    bool active = false;
    Vec3 position;
    Quat rotation;
  };
  std::vector<StillCaster> stillCasters;
  GLuint noDirectResolveTo = ~0u;  // a framebuffer that refused a multisample resolve
  int shadowSize = 0;
  bool shadowSmooth = false;

  // What the entries were built for.
  std::uint64_t builtStamp = 0;
  ShapeRules shapeRules;
  std::array<float, 16 * kBoneCount> boneScratch{};
  bool shapeRulesRead = false;
  std::string shapeRulesRoot;  // the content folder the rules came from

  std::vector<Entry> entries;
  std::vector<std::uint32_t> drawOrder;  // indices into entries, re-sorted each frame
  std::vector<float> sortKeys;
  // Terrain and props, one mesh per object. A rebuild keeps the meshes of
  // objects that are still there, so a spawned or destroyed object costs only
  // its own mesh.
  struct OwnMesh {
    HandleId object;
    std::unique_ptr<GpuMesh> mesh;
  };
  std::vector<OwnMesh> ownMeshes, previousMeshes;
  std::vector<std::pair<std::string, std::unique_ptr<GpuMesh>>> shared;  // per species, the predator
  std::vector<Ref<Camera>> cameras;
  std::vector<Ref<TerrainCollider>> grounds;  // what the shadow patches lie on
  std::vector<Ref<Light>> lights;
  Ref<Material> skyMaterial;
  std::vector<Texture> textures;
  FrameInfo info;

  ~Impl() {
    entries.clear();
    ownMeshes.clear();
    previousMeshes.clear();
    shared.clear();
    for (Texture& t : textures)
      if (t.id) glDeleteTextures(1, &t.id);
    releaseShadowMaps();
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    for (const ObjectProgram& p : programs)
      if (p.id) glDeleteProgram(p.id);
    for (GLuint d : depthPrograms)
      if (d) glDeleteProgram(d);
    if (skyProgram) glDeleteProgram(skyProgram);
  }

  bool init() {
    const std::string bones = "#define BONES " + std::to_string(kBoneCount) + "\n";
    for (int skinned = 0; skinned < 2; ++skinned)
      for (int shadowed = 0; shadowed < 2; ++shadowed)
        for (int textured = 0; textured < 2; ++textured) {
          ObjectProgram& p = programs[static_cast<std::size_t>(programIndex(skinned, shadowed, textured))];
          const std::string header = "#version 330 core\n#define SHADOW " + std::to_string(shadowed) +
                                     "\n#define TEXTURE " + std::to_string(textured) + "\n#define SKIN " +
                                     std::to_string(skinned) + "\n" + bones;
          p.id = gl::buildProgram("scene objects", header + std::string(kObjectVs),
                                  header + std::string(kObjectFs), error);
          if (!p.id) return false;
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
    for (int skinned = 0; skinned < 2; ++skinned) {
      const std::string header = "#version 330 core\n#define SKIN " + std::to_string(skinned) + "\n" + bones;
      GLuint& d = depthPrograms[static_cast<std::size_t>(skinned)];
      d = gl::buildProgram("shadow depth", header + std::string(kDepthVs), kDepthFs, error);
      if (!d) return false;
      depthModel[static_cast<std::size_t>(skinned)] = glGetUniformLocation(d, "uModel");
      depthLightViewProj[static_cast<std::size_t>(skinned)] = glGetUniformLocation(d, "uLightViewProj");
    }
    depthBones = glGetUniformLocation(depthPrograms[1], "uBones");
    skyProgram = gl::buildProgram("sky", kSkyVs, kSkyFs, error);
    if (!skyProgram) return false;
    const auto s = [&](const char* name) { return glGetUniformLocation(skyProgram, name); };
    skyRight = s("uRight");
    skyUp = s("uUp");
    skyForward = s("uForward");
    skyTan = s("uTan");
    skyTint = s("uTint");
    skyGround = s("uGround");
    skyFogOn = s("uFogOn");
    skyFogColor = s("uFogColor");
    skyFogDensity = s("uFogDensity");
    glGenVertexArrays(1, &emptyVao);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i)
      if (const auto* name =
              reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
        if (std::string_view(name) == "GL_ARB_copy_image") canCopyImages = true;
    return true;
  }

  const GpuMesh* sharedMesh(std::string_view key, MeshData (*make)(const void*), const void* arg) {
    for (const auto& [name, mesh] : shared)
      if (name == key) return mesh.get();
    auto mesh = std::make_unique<GpuMesh>();
    mesh->upload(make(arg));
    shared.emplace_back(std::string(key), std::move(mesh));
    return shared.back().second.get();
  }

  template <class Make>
  const GpuMesh* ownMesh(const SceneObject& o, Make&& make) {
    for (OwnMesh& old : previousMeshes)
      if (old.object == o.handle() && old.mesh) {
        ownMeshes.push_back(std::move(old));
        return ownMeshes.back().mesh.get();
      }
    auto mesh = std::make_unique<GpuMesh>();
    mesh->upload(make());
    ownMeshes.push_back({o.handle(), std::move(mesh)});
    return ownMeshes.back().mesh.get();
  }

  void collect(SceneObject& o) {
    if (Camera* c = o.find<Camera>()) cameras.emplace_back(c);
    if (Light* l = o.find<Light>()) lights.emplace_back(l);
    if (Sky* s = o.find<Sky>(); s && !skyMaterial.isSet())
      skyMaterial = const_cast<Material*>(s->skyMaterial());
    classify(o);
    for (const auto& ch : o.children()) collect(*ch);
  }

  void classify(SceneObject& o) {
    bool patch = true;  // a soft patch under it in place of a shadow map
    Entry e;
    e.object = &o;
    e.surface = o.find<Surface>();
    const ShapeKind shape = shapeRules.kindOf(o);
    if (Rig* rig = o.find<Rig>(); rig && rig->bodyLook()) {
      const BodyLook* look = rig->bodyLook();
      e.mesh = sharedMesh(
          look->file, [](const void* l) { return bodyMesh(*static_cast<const BodyLook*>(l)); }, look);
      e.offset = rig->offset;
      e.rig = rig;
    } else if (const auto* t = o.find<TerrainCollider>()) {
      grounds.emplace_back(const_cast<TerrainCollider*>(t));
      TerrainLook look;
      look.waters = watersOver(o);
      e.mesh = ownMesh(o, [&] { return terrainMesh(*t, look); });
      // Gentle hills shadowing themselves cost a full shadow-map fill for
      // almost nothing on screen; the terrain only receives.
      e.castsShadow = false;
      e.background = true;
    } else if (const auto* box = o.find<BoxCollider>(); box && shape == ShapeKind::Water) {
      e.mesh = ownMesh(o, [&] {
        return waterMesh(box->center.x, box->center.z, box->size.x, box->size.z, waterLevel(o, *box));
      });
      e.transparent = true;
    } else if (const auto* cap = o.find<CapsuleCollider>(); cap && shape == ShapeKind::Tree) {
      e.mesh = ownMesh(o, [&] { return treeMesh(cap->radius, cap->height, nameSeed(o)); });
      e.offset = {cap->center.x, cap->center.y - cap->height / 2, cap->center.z};
      e.still = true;
    } else if (const auto* rock = o.find<BoxCollider>(); rock && shape == ShapeKind::Rock) {
      e.mesh = ownMesh(o, [&] { return rockMesh(rock->size, nameSeed(o)); });
      e.offset = rock->center;
      e.still = true;
    } else if (shape == ShapeKind::Puddle) {
      // A spill on the ground.
      e.mesh = sharedMesh(
          "puddle",
          [](const void* c) {
            MeshData m;
            addEllipsoid(m, {0, 0.01f, 0}, {0.6f, 0.03f, 0.45f}, 2, 9, *static_cast<const Color*>(c));
            return m;
          },
          &shapeRules.puddle);
      e.castsShadow = false;
    } else if (e.surface.isSet()) {
      e.mesh = ownMesh(o, [&] { return surfaceShape(o); });
      // Rock (walls, roofs, ledges) stands in the ground: a patch under a
      // roof would only smudge the floor beneath it.
      patch = !faceted(o);
    }
    if (!e.mesh) return;
    entries.push_back(e);
    if (!patch || !e.castsShadow || e.transparent || e.background) return;
    Entry blob;
    blob.object = e.object;
    blob.surface = e.surface;  // a switched-off caster leaves no patch either
    blob.mesh = sharedMesh(
        "blob", [](const void*) { return shadowPatchMesh(); }, nullptr);
    // Just over the ground at the caster's feet, as wide as it is from above.
    blob.offset = e.offset + Vec3{0, 0.05f, 0};
    blob.blobScale = e.mesh->flatRadius * 0.8f;
    blob.transparent = true;
    blob.castsShadow = false;
    blob.blob = true;
    entries.push_back(blob);
  }

  // The water's surface, in the water object's frame. A water volume
  // reaches from under the basin to above its banks (so wading and drinking
  // register), and its top would float over the land; where a terrain lies
  // under it, the water fills the basin to halfway between the lowest and the
  // highest ground it covers. Without a terrain, the volume's top.
  static float waterLevel(const SceneObject& water, const BoxCollider& box) {
    const float top = box.center.y + box.size.y / 2, bottom = box.center.y - box.size.y / 2;
    const TerrainCollider* terrain = nullptr;
    for (const auto& root : water.scene().roots())
      if ((terrain = root->findInChildren<TerrainCollider>())) break;
    if (!terrain) return top;
    const Vec3 origin = water.transform().position();
    float lo = 1e9f, hi = -1e9f;
    constexpr int kProbes = 8;
    for (int i = 0; i <= kProbes; ++i)
      for (int j = 0; j <= kProbes; ++j) {
        const float fx = static_cast<float>(i) / kProbes - 0.5f, fz = static_cast<float>(j) / kProbes - 0.5f;
        const Vec3 p = water.transform().toWorld(box.center + Vec3{box.size.x * fx, 0, box.size.z * fz});
        if (const std::optional<float> h = terrain->heightAt(p)) lo = std::min(lo, *h), hi = std::max(hi, *h);
      }
    if (lo > hi) return top;
    return std::clamp((lo + hi) / 2 - origin.y, bottom, top);
  }

  // The waters over a terrain, in the terrain's frame, for its sandy shores.
  std::vector<TerrainWater> watersOver(const SceneObject& terrain) const {
    std::vector<TerrainWater> out;
    const Transform& frame = terrain.transform();
    const auto visit = [&](const auto& self, const SceneObject& o) -> void {
      if (const auto* box = o.find<BoxCollider>(); box && shapeRules.kindOf(o) == ShapeKind::Water) {
        const Vec3 a = frame.toLocal(o.transform().toWorld(box->center - box->size / 2));
        const Vec3 b = frame.toLocal(o.transform().toWorld(box->center + box->size / 2));
        const float surface = frame.toLocal(o.transform().toWorld({0, waterLevel(o, *box), 0})).y;
        out.push_back(
            {std::min(a.x, b.x), std::min(a.z, b.z), std::max(a.x, b.x), std::max(a.z, b.z), surface});
      }
      for (const auto& ch : o.children()) self(self, *ch);
    };
    for (const auto& root : terrain.scene().roots()) visit(visit, *root);
    return out;
  }

  // A caster's patch goes onto the terrain under the caster's pivot, in the
  // ground's plane; with no terrain under it, it stays at the caster's feet.
  void layOnGround(Pose& pose, Vec3& offset) const {
    const Vec3 feet = pose.position + pose.rotation.rotate(offset);
    for (const Ref<TerrainCollider>& ref : grounds)
      if (const TerrainCollider* t = ref.tryGet(); t && t->object().activeInHierarchy())
        if (const std::optional<GroundPatch> g =
                groundPatch(*t, feet, pose.rotation.rotate(Vec3::forward()))) {
          pose.position = g->point;
          pose.rotation = g->rotation;
          offset = {};
          return;
        }
  }

  // A material with the keyword "_FACETED" draws its box as chipped stone.
  static bool faceted(const SceneObject& o) {
    const auto* surface = o.find<Surface>();
    const MaterialData* mat = surface ? surface->drawnMaterial(0) : nullptr;
    return mat && mat->isKeywordEnabled("_FACETED");
  }

  // Scenery drawn by its material, white so the material's colour shows as
  // it is: the shape of its collider; without one, the box around its
  // children's boxes (a cabin's walls); else a small cube.
  static MeshData surfaceShape(const SceneObject& o) {
    MeshData m;
    const Color white{1, 1, 1, 1};
    if (const auto* b = o.find<BoxCollider>()) {
      if (faceted(o)) return roughBlock(b->center, b->size, nameSeed(o));
      addBox(m, b->center, b->size, white);
    } else if (const auto* s = o.find<SphereCollider>()) {
      addEllipsoid(m, s->center, Vec3::one() * s->radius, 6, 10, white);
    } else if (const auto* c = o.find<CapsuleCollider>()) {
      Vec3 r = Vec3::one() * c->radius;
      (c->axis == 0 ? r.x : c->axis == 1 ? r.y : r.z) = c->height / 2;
      addEllipsoid(m, c->center, r, 6, 10, white);
    } else {
      Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
      for (const auto& ch : o.children())
        if (const auto* wall = ch->find<BoxCollider>()) {
          const Vec3 mid = ch->transform().localPosition() + wall->center, half = wall->size / 2;
          lo = {std::min(lo.x, mid.x - half.x), std::min(lo.y, mid.y - half.y),
                std::min(lo.z, mid.z - half.z)};
          hi = {std::max(hi.x, mid.x + half.x), std::max(hi.y, mid.y + half.y),
                std::max(hi.z, mid.z + half.z)};
        }
      if (lo.x <= hi.x)
        addBox(m, (lo + hi) / 2, hi - lo, white);
      else
        addBox(m, {}, Vec3::one() * 0.4f, white);
    }
    return m;
  }

  void rebuildIfChanged(Scene& scene) {
    if (scene.structureStamp() == builtStamp) return;
    builtStamp = scene.structureStamp();
    entries.clear();
    previousMeshes.clear();
    std::swap(previousMeshes, ownMeshes);
    cameras.clear();
    grounds.clear();
    lights.clear();
    skyMaterial = nullptr;
    for (const auto& root : scene.roots()) collect(*root);
    previousMeshes.clear();  // meshes of objects that are gone
    drawOrder.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) drawOrder[i] = static_cast<std::uint32_t>(i);
    sortKeys.assign(entries.size(), 0.0f);
    stillCasters.clear();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].still && entries[i].castsShadow && !entries[i].transparent)
        stillCasters.push_back({i, false, {}, {}});
    staticShadowValid = false;
  }

  // A material's texture file, relative to the project's content folder.
  GLuint texture(const ProjectSettings& project, std::string_view name) {
    for (const Texture& t : textures)
      if (t.name == name) return t.id;
    Texture t{std::string(name), 0};
    std::string why;
    const std::filesystem::path file = project.contentFile(t.name, why);
    int w = 0, h = 0, n = 0;
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_regular_file(file, ec))
      if (stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4)) {
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindTexture(GL_TEXTURE_2D, 0);
        stbi_image_free(pixels);
      }
    textures.push_back(std::move(t));
    return textures.back().id;
  }

  // A depth texture of `size`² with a framebuffer drawing into it.
  static bool makeDepthMap(int size, bool smooth, GLuint& tex, GLuint& fbo) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  void releaseShadowMaps() {
    for (GLuint* tex : {&shadowTex, &staticShadowTex})
      if (*tex) glDeleteTextures(1, tex), *tex = 0;
    for (GLuint* fbo : {&shadowFbo, &staticShadowFbo})
      if (*fbo) glDeleteFramebuffers(1, fbo), *fbo = 0;
    shadowSize = 0;
    staticShadowValid = false;
  }

  bool ensureShadowMap(int size, bool smooth) {
    if (size == shadowSize && smooth == shadowSmooth && shadowFbo) return true;
    releaseShadowMaps();
    if (size <= 0) return false;
    shadowSmooth = smooth;
    if (!makeDepthMap(size, smooth, shadowTex, shadowFbo) ||
        !makeDepthMap(size, false, staticShadowTex, staticShadowFbo)) {
      Log::warn("the shadow map framebuffer is incomplete; drawing without shadows");
      releaseShadowMaps();
      return false;
    }
    shadowSize = size;
    return true;
  }

  // Whether the still casters (trees, rocks) stand as they stood when their
  // layer of the shadow map was drawn; notes how they stand now.
  bool stillCastersUnchanged() {
    bool same = true;
    for (StillCaster& c : stillCasters) {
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

  // A body's bone matrices taken into the world by the object's matrix.
  const float* worldBones(const Mat4& model, const Rig& rig) {
    const auto& bones = rig.boneMatrices();
    for (std::size_t b = 0; b < kBoneCount; ++b) {
      Mat4 bone;
      std::copy_n(bones.begin() + static_cast<std::ptrdiff_t>(b * 16), 16, bone.m.begin());
      const Mat4 world = model * bone;
      std::copy_n(world.m.begin(), 16, boneScratch.begin() + static_cast<std::ptrdiff_t>(b * 16));
    }
    return boneScratch.data();
  }

  // The ball around an entry's mesh in the world: its middle and radius.
  static std::pair<Vec3, float> bounds(const Entry& e, const Pose& pose) { return bounds(e, pose, e.offset); }
  static std::pair<Vec3, float> bounds(const Entry& e, const Pose& pose, Vec3 at) {
    const Vec3 s = pose.scale;
    const float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vec3 offset{at.x * s.x, at.y * s.y, at.z * s.z};
    // A posed body reaches a little past its parts at rest (a paw's lunge).
    const float posed = e.rig.isSet() ? 1.25f : 1.0f;
    return {pose.position + pose.rotation.rotate(offset), e.mesh->radius * scale * e.blobScale * posed};
  }

  // Draws the casters that reach into the light's box (its axes `lr`, `lu`
  // around `focus`, `half` wide): most of a big level's herds stand
  // outside it, and each one left out spares the vertex work of its mesh.
  void drawCasters(bool still, Vec3 focus, Vec3 lr, Vec3 lu, float half) {
    std::size_t boundDepth = 0;
    glUseProgram(depthPrograms[0]);
    for (const Entry& e : entries) {
      const SceneObject* o = e.object.tryGet();
      if (!o || !o->activeInHierarchy() || e.transparent || !e.castsShadow || e.still != still) continue;
      const Pose pose = worldPose(*o);
      const auto [centre, radius] = bounds(e, pose);
      const Vec3 d = centre - focus;
      if (std::fabs(dot(d, lr)) > half + radius || std::fabs(dot(d, lu)) > half + radius) continue;
      const Mat4 model = modelMatrix(pose, e.offset);
      const Rig* rig = e.rig.tryGet();
      const std::size_t k = rig ? 1 : 0;
      if (k != boundDepth) {
        glUseProgram(depthPrograms[k]);
        boundDepth = k;
      }
      glUniformMatrix4fv(depthModel[k], 1, GL_FALSE, model.m.data());
      if (rig) glUniformMatrix4fv(depthBones, kBoneCount, GL_FALSE, worldBones(model, *rig));
      glBindVertexArray(e.mesh->vao);
      glDrawElements(GL_TRIANGLES, e.mesh->count, GL_UNSIGNED_INT, nullptr);
    }
  }

  void drawSky(Vec3 right, Vec3 up, Vec3 forward, float fov, float aspect, Color tint, const Fog& fog) {
    // Where nothing opaque was drawn; it writes no depth, so what blends
    // afterwards still meets the objects behind it.
    glDepthMask(GL_FALSE);
    const float tanY = std::tan(fov * kDegToRad / 2);
    glUseProgram(skyProgram);
    glUniform3f(skyRight, right.x, right.y, right.z);
    glUniform3f(skyUp, up.x, up.y, up.z);
    glUniform3f(skyForward, forward.x, forward.y, forward.z);
    glUniform2f(skyTan, tanY * aspect, tanY);
    glUniform3f(skyTint, tint.r, tint.g, tint.b);
    glUniform3f(skyGround, 0.32f, 0.36f, 0.25f);
    glUniform1i(skyFogOn, fog.enabled ? 1 : 0);
    glUniform3f(skyFogColor, fog.color.r, fog.color.g, fog.color.b);
    glUniform1f(skyFogDensity, fog.density);
    glBindVertexArray(emptyVao);
    glDisable(GL_CULL_FACE);  // the screen triangle is wound the other way
    glDrawArrays(GL_TRIANGLES, 0, 3);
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
    shapeRules = loadShapeRules(engine.project().resolve("looks/shapes.yaml"));
    builtStamp = ~scene.structureStamp();  // classify again by the new rules
  }
  rebuildIfChanged(scene);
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
  for (const Ref<Camera>& c : cameras)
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
  for (const Ref<Light>& l : lights)
    if (const Light* light = l.tryGet(); light && light->activeAndEnabled()) {
      lightDir = light->transform().forward();
      lightColor = light->color;
      intensity = light->intensity;
      break;
    }
  const Vec3 sun{lightColor.r * intensity, lightColor.g * intensity, lightColor.b * intensity};

  Color tint{0.45f, 0.62f, 0.85f, 1};
  if (const Material* m = skyMaterial.tryGet()) tint = m->data().color("_Tint");
  const Fog fog = engine.system<RenderWorld>() ? engine.system<RenderWorld>()->fog() : Fog{};
  const Vec3 ambient{0.25f + tint.r * 0.2f, 0.25f + tint.g * 0.2f, 0.25f + tint.b * 0.2f};

  // Shadow map: an orthographic box along the light, around where the camera looks.
  Mat4 lightViewProj = Mat4::identity();
  bool shadows = quality.shadowSize > 0 && ensureShadowMap(quality.shadowSize, quality.smoothShadows);
  if (quality.shadowSize == 0) ensureShadowMap(0, false);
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
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2, 4);
    for (std::size_t k = 0; k < 2; ++k) {
      glUseProgram(depthPrograms[k]);
      glUniformMatrix4fv(depthLightViewProj[k], 1, GL_FALSE, lightViewProj.m.data());
    }
    glViewport(0, 0, shadowSize, shadowSize);
    const bool stillSame = stillCastersUnchanged();
    if (!staticShadowValid || !stillSame || !(focus == staticShadowFocus) || !(lf == staticShadowLight)) {
      glBindFramebuffer(GL_FRAMEBUFFER, staticShadowFbo);
      glClear(GL_DEPTH_BUFFER_BIT);
      drawCasters(true, focus, lr, lu, kShadowHalfWidth);
      staticShadowValid = true;
      staticShadowFocus = focus;
      staticShadowLight = lf;
    }
    if (canCopyImages) {
      // A plain copy of the texels; a blit may go through a drawing pass.
      glCopyImageSubData(staticShadowTex, GL_TEXTURE_2D, 0, 0, 0, 0, shadowTex, GL_TEXTURE_2D, 0, 0, 0, 0,
                         shadowSize, shadowSize, 1);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, staticShadowFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo);
      glBlitFramebuffer(0, 0, shadowSize, shadowSize, 0, 0, shadowSize, shadowSize, GL_DEPTH_BUFFER_BIT,
                        GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    drawCasters(false, focus, lr, lu, kShadowHalfWidth);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  info.shadows = shadows || quality.blobShadows;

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
    const ObjectProgram& p =
        programs[static_cast<std::size_t>(programIndex(variant >= 2, shadows, (variant & 1) != 0))];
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
  glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex : 0);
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
    }
    for (std::size_t k = 0; k < drawOrder.size(); ++k) {
      // What blends goes far to near, so nearer layers land over farther.
      const Entry& e = entries[drawOrder[blendPass ? drawOrder.size() - 1 - k : k]];
      const SceneObject* o = e.object.tryGet();
      if (!o || !o->activeInHierarchy()) continue;
      const Surface* surface = e.surface.tryGet();
      if (surface && !surface->activeAndEnabled()) continue;  // a switched-off surface draws nothing
      const MaterialData* mat = surface ? surface->drawnMaterial(0) : nullptr;
      const Color c = mat ? mat->color("_Color") : Color{1, 1, 1, 1};
      if (e.blob && !quality.blobShadows) continue;
      const bool transparent = e.transparent || c.a < 0.999f;
      if (transparent != blendPass) continue;
      // Opaque things always write depth (every material asset carries a
      // "_ZWrite" of 0 from its defaults); blended ones only when asked to.
      const bool depthWrite = !transparent || (mat && mat->getInt("_ZWrite") != 0);
      glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);

      GLuint tex = 0;
      if (mat)
        if (const std::string_view name = mat->texture("_MainTex"); !name.empty())
          tex = texture(engine.project(), name);
      const Rig* rig = e.rig.tryGet();
      const ObjectProgram& p =
          programs[static_cast<std::size_t>(programIndex(rig != nullptr, shadows, tex != 0))];
      if (&p != current) {
        glUseProgram(p.id);
        current = &p;
      }
      Pose pose = worldPose(*o);
      Vec3 offset = e.offset;
      if (e.blob) layOnGround(pose, offset);
      if (!e.background) {
        // Outside the view: nothing to shade, and no vertex work either.
        const auto [centre, radius] = bounds(e, pose, offset);
        const Vec3 d = centre - eye;
        const float z = dot(d, forward);
        if (z < -radius || std::fabs(dot(d, right)) - z * tanX > radius * secX ||
            std::fabs(dot(d, up)) - z * tanY > radius * secY)
          continue;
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
      if (rig) glUniformMatrix4fv(p.bones, kBoneCount, GL_FALSE, worldBones(model, *rig));
      if (tex) {
        const TextureOffset off = mat->textureOffset("_MainTex");
        glUniform2f(p.texOffset, off.x, off.y);
        glBindTexture(GL_TEXTURE_2D, tex);
      }
      glBindVertexArray(e.mesh->vao);
      // A patch is pulled towards the eye, so a rounded slope does not cut
      // it, and only takes light away from what lies under it, so fog (which
      // would tint its black) never makes it lighter than the ground.
      if (e.blob) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -2);
        glBlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      }
      glDrawElements(GL_TRIANGLES, e.mesh->count, GL_UNSIGNED_INT, nullptr);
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

  // Onto the caller's framebuffer, scaled up when the preset renders smaller.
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
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.resolvedFramebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
    glBlitFramebuffer(0, 0, rw, rh, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      rw == width ? GL_NEAREST : GL_LINEAR);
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
