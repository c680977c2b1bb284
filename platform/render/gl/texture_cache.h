// Materials' texture files on the GPU, each read once when first drawn; a
// file that is missing or unreadable stays remembered as no texture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/project.h"
#include "platform/render/gl/gl.h"

namespace prowl::gl {

class TextureCache {
 public:
  TextureCache() = default;
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;
  ~TextureCache();

  // The texture of `name`, relative to the project's content folder; 0 when
  // the file cannot be read.
  GLuint get(const ProjectSettings& project, std::string_view name);

 private:
  struct Texture {
    std::string name;
    GLuint id = 0;
  };
  std::vector<Texture> textures_;
};

}  // namespace prowl::gl
