// A scene: the tree of objects that makes one screen or level.
//
// A scene is built (by code or from a scene file) while detached, and becomes
// live when the engine activates it: only then do component hooks run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace prowl {

class Scene {
 public:
  explicit Scene(std::string name, int buildIndex = -1) : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] int buildIndex() const { return buildIndex_; }
  [[nodiscard]] const std::string& file() const { return file_; }
  void setFile(std::string file) { file_ = std::move(file); }
  // The engine this scene is live in, or null while detached.
  [[nodiscard]] Engine* engine() const { return engine_; }

  // A new object at the root or under `parent`.
  SceneObject& create(std::string name, SceneObject* parent = nullptr);
  [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

  // First active object with this exact name, depth first; null when none.
  [[nodiscard]] SceneObject* find(std::string_view name) const;
  // First active object with this tag; null when none.
  [[nodiscard]] SceneObject* findWithTag(std::string_view tag) const;
  [[nodiscard]] std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  // Every object with this tag, active or not, depth first; kept from call
  // to call and made again only after the tree or a tag changed, so a pass
  // that runs every frame neither walks the tree nor allocates. The list is
  // good until the tree or a tag next changes.
  [[nodiscard]] const std::vector<SceneObject*>& taggedObjects(std::string_view tag) const;
  // Calls fn(SceneObject&) for each active object with this tag, depth first.
  template <class Fn>
  void forEachWithTag(std::string_view tag, Fn&& fn) const {
    for (SceneObject* o : taggedObjects(tag))
      if (o->activeInHierarchy()) fn(*o);
  }
  // Object at "Root/Child/Grandchild", active or not; null when none.
  [[nodiscard]] SceneObject* findPath(std::string_view path) const;

  // Changes whenever an object is made, destroyed or moved to another parent,
  // or gets a component; never the same for two states of any two scenes,
  // so a view built from the tree knows when to build again.
  [[nodiscard]] std::uint64_t structureStamp() const { return structure_; }
  void structureChanged();
  // Called by SceneObject::setTag.
  void tagsChanged() { ++tagChanges_; }

  // Visits every object, depth first, parents before children.
  void forEach(const std::function<void(SceneObject&)>& fn) const;
  [[nodiscard]] std::size_t objectCount() const;

 private:
  friend class Engine;
  friend class SceneObject;
  std::string name_;
  int buildIndex_;
  std::string file_;
  Engine* engine_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::uint64_t structure_ = 0;
  std::uint64_t tagChanges_ = 0;
  struct TagList {
    std::string tag;
    std::uint64_t structure = 0;
    std::uint64_t tagChanges = 0;
    std::vector<SceneObject*> objects;
  };
  // A deque, so making one tag's list never moves another's being walked.
  mutable std::deque<TagList> tagLists_;
  // Components whose creation hook ran, in creation order: the order of every
  // per-frame and per-step pass.
  std::vector<Component*> live_;
  std::vector<Component*> pendingStart_;
};

}  // namespace prowl
