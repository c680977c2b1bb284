/*
 * Looks a texture up by name and, the first time a name is asked for, decodes its file and uploads
 * it with mipmaps. The outcome is stored under the name either way, so a failed load isn't tried
 * or logged again. The cache owns the GL textures and deletes them in its destructor, which
 * therefore needs the GL context still current.
 */
#include "platform/render/gl/texture_cache.h"

#include <filesystem>
#include <utility>

#include "platform/core/log.h"
#include "platform/render/texture_image.h"

namespace prowl::gl {

TextureCache::~TextureCache() {
  for (Texture& t : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
}

GLuint TextureCache::get(const ProjectSettings& project, std::string_view name) {
  // An entry with id 0 is a hit too: it marks a name whose load failed.
  for (const Texture& t : textures_)
    if (t.name == name) return t.id;
  Texture t{std::string(name), 0};
  std::string why;
  const std::filesystem::path file = project.assetFile(t.name, why);
  TextureImage image;
  std::string error;
  if (!file.empty() && readTexture(file.string(), image, error)) {
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Leaves the active unit with no 2D texture rather than the one bound before, so callers bind
    // what they need after calling get().
    glBindTexture(GL_TEXTURE_2D, 0);
  } else if (file.empty()) {
    Log::error("texture \"" + t.name + "\" " + why + "; drawn without it");
  } else if (error != "no such file") {
    // A missing texture is drawn plain without a word, as before; one that
    // is there but refused is worth a line.
    Log::error("texture \"" + t.name + "\" (" + file.string() + "): " + error + "; drawn without it");
  }
  textures_.push_back(std::move(t));
  return textures_.back().id;
}

}  // namespace prowl::gl
