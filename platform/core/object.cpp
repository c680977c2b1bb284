/*
 * World poses are not stored: each query walks up through the parents and composes local values,
 * so moving a parent needs no update of its children. World setters convert into the parent's
 * space and end in the local setters, which bump the version. Activity, by contrast, is cached on
 * each object and pushed down the tree by refreshActive, which also tells the engine. Both attach
 * and setParent restamp the scene, so views built from the tree can see that it changed.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace prowl {

// ---- Transform

void Transform::touch() { ++version_; }

std::uint64_t Transform::version() const {
  // Adds up the counters to the root: own 3, parent 2 and root 1 give 6, and one move of the root
  // makes it 7.
  const SceneObject* p = owner_.parent();
  return version_ + (p ? p->transform().version() : 0);
}

void Transform::setLocalPosition(Vec3 p) {
  position_ = p;
  touch();
}
void Transform::setLocalRotation(Quat q) {
  // Kept at unit length because inverse() only negates x, y and z, which undoes a rotation only
  // for a unit quaternion.
  rotation_ = q.normalized();
  touch();
}
void Transform::setLocalScale(Vec3 s) {
  scale_ = s;
  touch();
}

Vec3 Transform::position() const {
  const SceneObject* p = owner_.parent();
  return p ? p->transform().toWorld(position_) : position_;
}

Quat Transform::rotation() const {
  const SceneObject* p = owner_.parent();
  return p ? p->transform().rotation() * rotation_ : rotation_;
}

Vec3 Transform::toWorld(Vec3 localPoint) const {
  // Scale, then rotate, then move; toLocal undoes these in reverse. With scale 2, no turn and
  // position (5,0,0), local (1,0,0) becomes (7,0,0), and back: 7 - 5 = 2, 2 / 2 = 1.
  Vec3 scaled{localPoint.x * scale_.x, localPoint.y * scale_.y, localPoint.z * scale_.z};
  return rotation().rotate(scaled) + position();
}

Vec3 Transform::toLocal(Vec3 worldPoint) const {
  Vec3 v = rotation().inverse().rotate(worldPoint - position());
  // An axis scaled to 0 has no inverse, so its coordinate becomes 0 instead of infinity or NaN.
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(v.x, scale_.x), div(v.y, scale_.y), div(v.z, scale_.z)};
}

void Transform::setPosition(Vec3 p) {
  const SceneObject* parent = owner_.parent();
  setLocalPosition(parent ? parent->transform().toLocal(p) : p);
}

void Transform::setRotation(Quat q) {
  const SceneObject* parent = owner_.parent();
  // Solves parent * local = q for local, so that rotation() gives q back.
  setLocalRotation(parent ? parent->transform().rotation().inverse() * q : q);
}

void Transform::translate(Vec3 localOffset) {
  // Offsets are in the object's axes but not scaled by its own scale.
  Vec3 world = rotation().rotate(localOffset);
  setPosition(position() + world);
}

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Transform::rotate(Vec3 eulerDeg) { setLocalRotation(rotation_ * Quat::euler(eulerDeg)); }

// ---- SceneObject

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

void SceneObject::setTag(std::string tag) {
  if (tag == tag_) return;
  tag_ = std::move(tag);
  scene_->tagsChanged();
}

SceneObject::~SceneObject() {
  // Components go before children so a component's destructor can still see them.
  components_.clear();
  children_.clear();
}

Engine* SceneObject::engine() const { return scene_->engine(); }

SceneObject* SceneObject::child(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

std::string SceneObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

bool SceneObject::isDescendantOf(const SceneObject& ancestor) const {
  // Starts at the object itself, so it counts as its own descendant and setParent's assert also
  // rejects an object as its own parent.
  for (const SceneObject* p = this; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::refreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  // Children depend only on this result, so when it has not changed the whole subtree is already
  // right and the walk stops.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (Engine* e = engine()) {
    if (now) {
      e->objectActivated(*this);
    } else {
      // Every enabled component was running a moment ago.
      for (const auto& c : components_)
        if (c->enabled()) e->componentEnabledChanged(*c, true);
    }
  }
  for (const auto& ch : children_) ch->refreshActive(now);
}

void SceneObject::setParent(SceneObject* parent) {
  if (parent == parent_) return;
  // The new parent must not lie in this subtree: the loop would cut it off from the roots, and
  // walks up the parents would never end.
  assert(!parent || !parent->isDescendantOf(*this));
  // Read before the links change, since both go through parent_. Scale is not carried over: the
  // local scale stays, so the world size can change under a scaled parent.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  auto& from = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  assert(it != from.end());
  // Ownership is taken out first; erasing the slot while it still held the object would destroy it
  // in the middle of this call.
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  (parent ? parent->children_ : scene_->roots_).push_back(std::move(self));
  scene_->structureChanged();
  // Needs the new parent_ in place, as the pose is converted into that parent's space.
  transform_.setPosition(pos);
  transform_.setRotation(rot);
  refreshActive(parent ? parent->activeInHierarchy_ : true);
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.object_ = this;
  ref.class_ = ClassRegistry::byType(typeid(ref));
  // Components made in code (add<T>) skip ComponentClass::instantiate, so
  // their references would otherwise be reported as field "?".
  if (ref.class_)
    for (const FieldInfo& f : ref.class_->fields)
      if (f.stamp) f.stamp(ref);
  components_.push_back(std::move(c));
  scene_->structureChanged();
  // Comes last, so a hook that runs from here already finds the component in the object's list.
  if (Engine* e = engine(); e && activeInHierarchy_) e->componentAttached(ref);
}

// ---- Component

Engine& Component::engine() const {
  Engine* e = object_->engine();
  // Hooks only run in a live scene, so this is a component used from outside
  // one: report it instead of touching null.
  if (!e) throw std::logic_error("component of a scene that is not running");
  return *e;
}

std::string_view Component::className() const { return class_ ? std::string_view(class_->name) : "?"; }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  if (!object_) {  // not attached yet: nothing runs it, so nothing to tell
    enabled_ = enabled;
    return;
  }
  // Taken before the flag changes, because the engine is handed the earlier state along with the
  // component.
  bool was = activeAndEnabled();
  enabled_ = enabled;
  if (Engine* e = object_->engine()) e->componentEnabledChanged(*this, was);
}

void Component::invoke(std::string_view method, double seconds) { engine().invoke(*this, method, seconds); }
void Component::cancelInvokes() { engine().cancelInvokes(*this); }

}  // namespace prowl
