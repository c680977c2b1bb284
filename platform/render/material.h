// Materials as the engine keeps them: named colour, float, integer and
// texture properties and shader keywords. The window's renderer reads them;
// headless runs keep exactly the same values, so tests see what would be
// drawn.
//
// A `Material` component is a shared material asset living on an object of
// the scene (scene fields seed its common properties). A `Surface` is what
// draws an object: it lists shared materials and hands out per-object copies
// on request, so a change made through one object's copy leaves every other
// user of the asset alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/object.h"

namespace prowl {

struct TextureOffset {
  float x = 0, y = 0;
  constexpr bool operator==(const TextureOffset&) const = default;
};

// Property values by name. Setting a name that is already there allocates
// nothing, so per-frame writes are free in steady state.
class MaterialData {
 public:
  std::string name;

  void setColor(std::string_view property, Color c);
  [[nodiscard]] Color color(std::string_view property) const;  // white when absent
  [[nodiscard]] bool hasColor(std::string_view property) const;
  void setFloat(std::string_view property, float v);
  [[nodiscard]] float getFloat(std::string_view property) const;  // 0 when absent
  void setInt(std::string_view property, int v);
  [[nodiscard]] int getInt(std::string_view property) const;  // 0 when absent
  [[nodiscard]] bool hasInt(std::string_view property) const;
  // A texture is named by its content-relative file; "" is no texture.
  void setTexture(std::string_view property, std::string_view texture);
  [[nodiscard]] std::string_view texture(std::string_view property) const;
  void setTextureOffset(std::string_view property, TextureOffset offset);
  [[nodiscard]] TextureOffset textureOffset(std::string_view property) const;

  void enableKeyword(std::string_view keyword);
  void disableKeyword(std::string_view keyword);
  [[nodiscard]] bool isKeywordEnabled(std::string_view keyword) const;
  [[nodiscard]] const std::vector<std::string>& keywords() const { return keywords_; }

 private:
  template <class V>
  struct Entry {
    std::string name;
    V value;
  };
  struct TextureSlot {
    std::string texture;
    TextureOffset offset;
  };
  template <class V>
  static V* findIn(std::vector<Entry<V>>& list, std::string_view property);
  template <class V>
  static const V* findIn(const std::vector<Entry<V>>& list, std::string_view property);
  template <class V>
  static V& slot(std::vector<Entry<V>>& list, std::string_view property);

  std::vector<Entry<Color>> colors_;
  std::vector<Entry<float>> floats_;
  std::vector<Entry<int>> ints_;
  std::vector<Entry<TextureSlot>> textures_;
  std::vector<std::string> keywords_;
};

// A shared material asset. The fields seed the properties of the same name
// ("_Color", "_Tint", "_EmissionColor", "_MainTex", "_EmissionMap", "_ZWrite")
// the first time the material is used; after that only the properties count.
class Material final : public Component {
 public:
  Color color{1, 1, 1, 1};
  Color tint{0.5f, 0.5f, 0.5f, 1};
  Color emissionColor{0, 0, 0, 1};
  std::string mainTexture;
  std::string emissionMap;
  int zWrite = 0;
  std::vector<std::string> keywords;

  [[nodiscard]] MaterialData& data();
  [[nodiscard]] const MaterialData& data() const { return const_cast<Material*>(this)->data(); }

  static void describe(ClassBuilder<Material>& c);

 private:
  MaterialData data_;
  bool seeded_ = false;
};

// What draws an object: its list of shared materials, and per-object copies.
class Surface final : public Component {
 public:
  std::vector<Ref<Material>> materials;

  // The object's own copies, one per listed material, made on first use from
  // the assets as they are then (an unset entry gives a blank material). A
  // surface that lists none gets one blank material of its own. The copies
  // live as long as the surface and never move.
  [[nodiscard]] std::vector<MaterialData>& ownMaterials();
  [[nodiscard]] MaterialData& ownMaterial() { return ownMaterials().front(); }
  // Whether copies were made (the assets have been left for good).
  [[nodiscard]] bool hasOwnMaterials() const { return copied_; }
  // What is drawn with: the copies once made, else the shared assets.
  [[nodiscard]] const MaterialData* drawnMaterial(std::size_t index) const;

  static void describe(ClassBuilder<Surface>& c);

 private:
  std::vector<MaterialData> own_;
  bool copied_ = false;
};

}  // namespace prowl
