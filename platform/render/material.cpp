/*
 * Stores material properties in small lists searched by name, and decides whether an object is
 * drawn with shared assets or with its own copies. A Material fills its property store from its
 * scene fields on first use; a Surface reads those stores until ownMaterials() is first called,
 * then keeps to the copies made at that moment. Both steps happen once, so later changes to the
 * fields, or to the assets of a copied surface, don't reach what is drawn.
 */
#include "platform/render/material.h"

#include <algorithm>

namespace prowl {

template <class V>
V* MaterialData::findIn(std::vector<Entry<V>>& list, std::string_view property) {
  for (auto& e : list)
    if (e.name == property) return &e.value;
  return nullptr;
}

template <class V>
const V* MaterialData::findIn(const std::vector<Entry<V>>& list, std::string_view property) {
  for (const auto& e : list)
    if (e.name == property) return &e.value;
  return nullptr;
}

// Finds the entry or appends a value-initialised one. The reference holds only until the next
// append to the same list, which may move the entries.
template <class V>
V& MaterialData::slot(std::vector<Entry<V>>& list, std::string_view property) {
  if (V* v = findIn(list, property)) return *v;
  list.push_back({std::string(property), V{}});
  return list.back().value;
}

void MaterialData::setColor(std::string_view property, Color c) { slot(colors_, property) = c; }
// Absent and default-valued look alike here; hasColor() tells them apart.
Color MaterialData::color(std::string_view property) const {
  const Color* c = findIn(colors_, property);
  return c ? *c : Color{};
}
bool MaterialData::hasColor(std::string_view property) const { return findIn(colors_, property) != nullptr; }

void MaterialData::setFloat(std::string_view property, float v) { slot(floats_, property) = v; }
float MaterialData::getFloat(std::string_view property) const {
  const float* f = findIn(floats_, property);
  return f ? *f : 0;
}

void MaterialData::setInt(std::string_view property, int v) { slot(ints_, property) = v; }
int MaterialData::getInt(std::string_view property) const {
  const int* i = findIn(ints_, property);
  return i ? *i : 0;
}
bool MaterialData::hasInt(std::string_view property) const { return findIn(ints_, property) != nullptr; }

// Assigning into the stored string reuses its memory when the new name fits, and leaves the
// entry's offset alone.
void MaterialData::setTexture(std::string_view property, std::string_view texture) {
  slot(textures_, property).texture.assign(texture);
}
// The view points into the stored string, so setting this texture again or adding another texture
// property can invalidate it.
std::string_view MaterialData::texture(std::string_view property) const {
  const TextureSlot* t = findIn(textures_, property);
  return t ? std::string_view(t->texture) : std::string_view();
}
// On a property not yet set this makes an entry with an empty texture name, which a later
// setTexture() fills in while keeping the offset.
void MaterialData::setTextureOffset(std::string_view property, TextureOffset offset) {
  slot(textures_, property).offset = offset;
}
TextureOffset MaterialData::textureOffset(std::string_view property) const {
  const TextureSlot* t = findIn(textures_, property);
  return t ? t->offset : TextureOffset{};
}

// The check keeps each keyword in the list at most once.
void MaterialData::enableKeyword(std::string_view keyword) {
  if (!isKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}
void MaterialData::disableKeyword(std::string_view keyword) {
  std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
}
bool MaterialData::isKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// Seeding waits for first use, so fields set before then count. It would overwrite properties of
// the same names, hence the flag; the const overload comes through here too and may also seed.
MaterialData& Material::data() {
  if (!seeded_) {
    seeded_ = true;
    data_.name = object().name();
    data_.setColor("_Color", color);
    data_.setColor("_Tint", tint);
    data_.setColor("_EmissionColor", emissionColor);
    data_.setTexture("_MainTex", mainTexture);
    data_.setTexture("_EmissionMap", emissionMap);
    data_.setInt("_ZWrite", zWrite);
    for (const std::string& k : keywords) data_.enableKeyword(k);
  }
  return data_;
}

void Material::describe(ClassBuilder<Material>& c) {
  c.field("color", &Material::color)
      .field("tint", &Material::tint)
      .field("emissionColor", &Material::emissionColor)
      .field("mainTexture", &Material::mainTexture)
      .contentFile(AssetKind::Texture)
      .field("emissionMap", &Material::emissionMap)
      .field("zWrite", &Material::zWrite)
      .field("keywords", &Material::keywords);
}

std::vector<MaterialData>& Surface::ownMaterials() {
  if (!copied_) {
    copied_ = true;
    // Room for all copies, or the single blank one, is taken up front so that pushing them doesn't
    // move earlier ones.
    own_.reserve(std::max<std::size_t>(materials.size(), 1));
    for (const Ref<Material>& m : materials) {
      // Calling data() seeds the asset if nothing has used it yet, so the copy starts with its
      // scene values.
      own_.push_back(m ? m.tryGet()->data() : MaterialData{});
      own_.back().name += " (Instance)";
    }
    // Guarantees at least one element, which ownMaterial() relies on when it takes front().
    if (own_.empty()) {
      own_.emplace_back();
      own_.back().name = object().name() + " (Instance)";
    }
  }
  return own_;
}

// Once copies exist, `materials` is no longer consulted, even if it has changed. Null means there
// is nothing to draw with: the index is past the end or the reference gives no material.
const MaterialData* Surface::drawnMaterial(std::size_t index) const {
  if (copied_) return index < own_.size() ? &own_[index] : nullptr;
  if (index >= materials.size()) return nullptr;
  const Material* m = materials[index].tryGet();
  return m ? &m->data() : nullptr;
}

void Surface::describe(ClassBuilder<Surface>& c) { c.field("materials", &Surface::materials); }

}  // namespace prowl
