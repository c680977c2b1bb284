/*
 * Builds the object tree and answers lookups in it by name, tag and path. Tree edits take a new
 * structure stamp and tag edits bump a counter; taggedObjects keeps one list per tag and refills
 * it when either value has moved on. The other tag lookups filter that list by activity as they
 * read it, so switching objects on or off rebuilds nothing.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace prowl {

// Objects go while the other members still stand; by member order the tag lists would be destroyed
// before them.
Scene::~Scene() { roots_.clear(); }

void Scene::structureChanged() {
  // One count for every scene of the process, so a scene built at the
  // address of a gone one never repeats its stamp.
  static std::atomic<std::uint64_t> next{0};
  // The old value comes back, so the first stamp is 1, and 0 is left for a scene not yet changed.
  structure_ = next.fetch_add(1, std::memory_order_relaxed) + 1;
}

SceneObject& Scene::create(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *obj;
  if (parent) {
    ref.parent_ = parent;
    // A new object's own switch is on, so its state in the tree is simply the parent's.
    ref.activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(obj));
  } else {
    roots_.push_back(std::move(obj));
  }
  structureChanged();
  return ref;
}

namespace {

template <class Pred>
SceneObject* findActive(const std::vector<std::unique_ptr<SceneObject>>& list, const Pred& pred) {
  for (const auto& o : list) {
    // Nothing below an inactive object can be active, so the whole branch is skipped.
    if (!o->activeInHierarchy()) continue;
    if (pred(*o)) return o.get();
    if (SceneObject* hit = findActive(o->children(), pred)) return hit;
  }
  return nullptr;
}

void visit(const std::vector<std::unique_ptr<SceneObject>>& list,
           const std::function<void(SceneObject&)>& fn) {
  for (const auto& o : list) {
    fn(*o);
    visit(o->children(), fn);
  }
}

}  // namespace

SceneObject* Scene::find(std::string_view name) const {
  return findActive(roots_, [name](const SceneObject& o) { return o.name() == name; });
}

SceneObject* Scene::findWithTag(std::string_view tag) const {
  for (SceneObject* o : taggedObjects(tag))
    if (o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  forEachWithTag(tag, [&](SceneObject& o) { out.push_back(&o); });
  return out;
}

const std::vector<SceneObject*>& Scene::taggedObjects(std::string_view tag) const {
  auto it =
      std::find_if(tagLists_.begin(), tagLists_.end(), [tag](const TagList& l) { return l.tag == tag; });
  if (it == tagLists_.end()) {
    tagLists_.push_back({std::string(tag), 0, 0, {}});
    it = std::prev(tagLists_.end());
    // Stamps start at 1, so a new list is always made the first time.
    it->structure = ~std::uint64_t{0};
  }
  TagList& l = *it;
  if (l.structure != structure_ || l.tagChanges != tagChanges_) {
    l.objects.clear();
    visit(roots_, [&l](SceneObject& o) {
      if (o.tag() == l.tag) l.objects.push_back(&o);
    });
    l.structure = structure_;
    l.tagChanges = tagChanges_;
  }
  return l.objects;
}

SceneObject* Scene::findPath(std::string_view path) const {
  const std::vector<std::unique_ptr<SceneObject>>* level = &roots_;
  SceneObject* current = nullptr;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are ignored, so "A//B/" finds the same object as "A/B"; an empty path gives
    // null.
    if (part.empty()) continue;
    SceneObject* next = nullptr;
    for (const auto& o : *level)
      if (o->name() == part) {
        // The first sibling of that name is final: a later one with the same name is not tried,
        // even if only it has the rest of the path.
        next = o.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
    level = &current->children();
  }
  return current;
}

void Scene::forEach(const std::function<void(SceneObject&)>& fn) const { visit(roots_, fn); }

std::size_t Scene::objectCount() const {
  std::size_t n = 0;
  forEach([&](SceneObject&) { ++n; });
  return n;
}

}  // namespace prowl
