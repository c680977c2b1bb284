/*
 * Looks textures up by name and, on the first request, decodes the file and uploads it with
 * mipmaps. Both the destructor and get need the GL context current.
 */
#include "platform/render/gl/texture_cache.h"

#include <stb_image.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace prowl::gl {

TextureCache::~TextureCache() {
  for (Texture& t : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
}

GLuint TextureCache::get(const ProjectSettings& project, std::string_view name) {
  for (const Texture& t : textures_)
    if (t.name == name) return t.id;
  // The id stays 0 unless decoding succeeds, and the entry is stored either way, so a bad file
  // isn't tried again on each draw.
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
  textures_.push_back(std::move(t));
  return textures_.back().id;
}

}  // namespace prowl::gl
