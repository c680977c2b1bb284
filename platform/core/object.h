// Scene objects, their transforms, and the component base class.
//
// A scene is a tree of SceneObjects; each owns its children and its
// components. Components are the game's behaviour: the engine calls their
// hooks in the phase order documented in engine.h. Objects and components are
// Tracked, so Ref<T> handles to them turn unset when they are destroyed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace prowl {

class Component;
class ComponentClass;
class Engine;
class Scene;
class SceneObject;
class Collider;  // physics

// What a component is told when a physics contact begins.
struct Contact {
  SceneObject* other = nullptr;       // the other body's object
  Collider* otherCollider = nullptr;  // the other collider
  Vec3 point;
  Vec3 normal;  // pointing from the other body towards this one
};

// Position, rotation and scale of one object, local to its parent.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  [[nodiscard]] Vec3 localPosition() const { return position_; }
  [[nodiscard]] Quat localRotation() const { return rotation_; }
  [[nodiscard]] Vec3 localScale() const { return scale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);

  // World space.
  [[nodiscard]] Vec3 position() const;
  [[nodiscard]] Quat rotation() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);

  [[nodiscard]] Vec3 forward() const { return rotation().rotate(Vec3::forward()); }
  [[nodiscard]] Vec3 right() const { return rotation().rotate(Vec3::right()); }
  [[nodiscard]] Vec3 up() const { return rotation().rotate(Vec3::up()); }

  // Move by an offset given in the object's own axes.
  void translate(Vec3 localOffset);
  // Turn by Euler degrees about the object's own axes.
  void rotate(Vec3 eulerDeg);

  [[nodiscard]] Vec3 toWorld(Vec3 localPoint) const;
  [[nodiscard]] Vec3 toLocal(Vec3 worldPoint) const;

  // Bumped on every change of this transform or an ancestor's, so systems
  // (physics, drawing) can tell what code moved since they last looked.
  [[nodiscard]] std::uint64_t version() const;

 private:
  void touch();
  SceneObject& owner_;
  Vec3 position_;
  Quat rotation_;
  Vec3 scale_ = Vec3::one();
  std::uint64_t version_ = 0;
};

class SceneObject final : public Tracked {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  [[nodiscard]] bool compareTag(std::string_view tag) const { return tag_ == tag; }

  // Own switch, and whether it and all ancestors are on.
  [[nodiscard]] bool activeSelf() const { return activeSelf_; }
  [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  [[nodiscard]] Transform& transform() { return transform_; }
  [[nodiscard]] const Transform& transform() const { return transform_; }
  [[nodiscard]] Scene& scene() const { return *scene_; }
  [[nodiscard]] Engine* engine() const;

  [[nodiscard]] SceneObject* parent() const { return parent_; }
  [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  // Direct child by exact name, active or not; null when absent.
  [[nodiscard]] SceneObject* child(std::string_view name) const;
  // Re-parents, keeping the world pose. Null moves the object to the scene root.
  void setParent(SceneObject* parent);
  // "Root/Child/Grandchild".
  [[nodiscard]] std::string path() const;
  [[nodiscard]] bool isDescendantOf(const SceneObject& ancestor) const;

  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Adds a component; its creation hook runs now if the object is live and active.
  template <class T>
  T& add() {
    auto c = std::make_unique<T>();
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  void attach(std::unique_ptr<Component> c);
  // First component of type T on this object, or null.
  template <class T>
  [[nodiscard]] T* find() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // First T on this object or a descendant, depth first.
  template <class T>
  [[nodiscard]] T* findInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = find<T>()) return t;
    for (const auto& ch : children_)
      if (T* t = ch->findInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  [[nodiscard]] bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  void refreshActive(bool parentActive);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  Transform transform_{*this};
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  [[nodiscard]] SceneObject& object() const { return *object_; }
  [[nodiscard]] Transform& transform() const { return object_->transform(); }
  [[nodiscard]] Engine& engine() const;
  [[nodiscard]] const ComponentClass* componentClass() const { return class_; }
  // The registered class name, or "?" for an unregistered class.
  [[nodiscard]] std::string_view className() const;

  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  [[nodiscard]] bool activeAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

  // Calls a registered method by name after `seconds` of scaled game time.
  // An unknown name is logged as an error naming the class and method.
  void invoke(std::string_view method, double seconds);
  // Drops this component's pending delayed calls.
  void cancelInvokes();

  // Hooks, called by the engine (see the phase order in engine.h).
  virtual void onCreate() {}  // once, when the object first becomes live and active
  virtual void onStart() {}   // once, before the first frame or step call
  virtual void onStep() {}    // every fixed step while active and enabled
  virtual void onFrame() {}   // every frame while active and enabled
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Delivered while the object is active, whether or not the component is enabled.
  virtual void onContactBegin(const Contact&) {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;
  SceneObject* object_ = nullptr;
  const ComponentClass* class_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
};

}  // namespace prowl
