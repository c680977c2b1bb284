// The scene's built GL programs and where their uniforms are: the lit object
// program in its variants, the shadow map's depth programs and the sky.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/render/gl/gl.h"

namespace prowl::gl {

struct ObjectProgram {
  GLuint id = 0;
  GLint model = -1, normalMat = -1, viewProj = -1, lightViewProj = -1, tint = -1, emission = -1,
        lightDir = -1, lightColor = -1, ambient = -1, eye = -1, fogOn = -1, fogColor = -1, fogDensity = -1,
        tex = -1, texOffset = -1, shadow = -1, bones = -1;
};

struct DepthProgram {
  GLuint id = 0;
  GLint model = -1, lightViewProj = -1, bones = -1;
};

struct SkyProgram {
  GLuint id = 0;
  GLint right = -1, up = -1, forward = -1, tan = -1, tint = -1, horizon = -1, ground = -1, fogTop = -1,
        fogColor = -1;
};

struct PresentProgram {
  GLuint id = 0;
  GLint frame = -1, scale = -1;
};

class ScenePrograms {
 public:
  ScenePrograms() = default;
  ScenePrograms(const ScenePrograms&) = delete;
  ScenePrograms& operator=(const ScenePrograms&) = delete;
  ~ScenePrograms();

  // Builds every program for this build's GL; false with `error` set to the
  // first that fails.
  bool build(std::string& error);

  [[nodiscard]] const ObjectProgram& object(bool skinned, bool shadowed, bool textured) const {
    return objects_[(skinned ? 4U : 0U) + (shadowed ? 2U : 0U) + (textured ? 1U : 0U)];
  }
  [[nodiscard]] const DepthProgram& depth(bool skinned) const { return depth_[skinned ? 1 : 0]; }
  [[nodiscard]] const SkyProgram& sky() const { return sky_; }
  [[nodiscard]] const PresentProgram& present() const { return present_; }

 private:
  std::array<ObjectProgram, 8> objects_{};
  std::array<DepthProgram, 2> depth_{};
  SkyProgram sky_;
  PresentProgram present_;
};

}  // namespace prowl::gl
