/*
 * Expands the descriptions read from scene and prefab files into one flat plan of objects, then
 * looks up the references in it. Each object is added before its children, and an instance's own
 * values and overrides are laid over the expanded prefab. A field keeps the scope in which it was
 * written, which is where its paths start; resolveReferences uses that once the tree is complete.
 * Where a prefab or component class could not be read, the object is marked as unknown, and
 * lookups that run into the mark stay silent instead of adding follow-on errors.
 */
#include "platform/scene/scene_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/scene/scene_read_helpers.h"

namespace prowl::scene_read {

// ---- Expanding descriptions into the plan

// Refuses a file that would expand past the object limit, before a single
// object of it is made. The fault points at the prefab reference (or the
// object) that takes the count past the limit, inside the objects written in
// this file.
bool SceneReader::withinObjectLimit(const std::vector<const ObjectDesc*>& tops, std::size_t total) {
  // total is what has been counted before these objects. Say it is 99998 and the next object has
  // five children: 6 more do not fit, but the object itself does, so the search goes into its
  // children with 99999. The first child brings the count to 100000 and the second is reported. An
  // instance is not entered, because its objects are written in another file.
  const std::string most = std::to_string(scene_limits::kObjects);
  for (const ObjectDesc* desc : tops) {
    const std::size_t own = expandedObjects(*desc);
    if (total + own <= scene_limits::kObjects) {
      total += own;
      continue;
    }
    if (!desc->instance && total + 1 <= scene_limits::kObjects) {
      // One of its children goes too far.
      std::vector<const ObjectDesc*> children;
      for (const ObjectDesc& child : desc->children) children.push_back(&child);
      return withinObjectLimit(children, total + 1);
    }
    const std::string before = std::to_string(total);
    std::string message;
    if (!desc->instance) {
      message =
          "this object, with the " + before + " before it, passes the " + most + " objects one file may hold";
    } else if (total == 0) {
      message = "this prefab instance expands to more than " + most + " objects, the most one file may hold";
    } else {
      message = "this prefab instance expands to " +
                (own > scene_limits::kObjects ? "more than " + most : std::to_string(own)) +
                " objects, which with the " + before + " before it pass the " + most + " one file may hold";
    }
    desc->source->add(desc->instance ? desc->prefabAt : desc->at, desc->instance ? "prefab" : "",
                      std::move(message));
    return false;
  }
  return true;
}

// Appending keeps a parent ahead of its children, which SceneAssembler::build relies on. Pointers
// to earlier objects are kept here and by callers, so plan_.objects must not move its elements as
// it grows.
PlanObject& SceneReader::addObject(PlanObject* parent) {
  PlanObject& o = plan_.objects.emplace_back();
  o.parent = parent;
  (parent ? parent->children : plan_.roots).push_back(&o);
  return o;
}

// Adds one written entry, plain or instance, under parent. scope is the object whose children a
// path starts from, or null for the scene's roots; plain objects pass it on unchanged to their
// children.
PlanObject& SceneReader::expandEntry(const ObjectDesc& desc, PlanObject* parent, PlanObject* scope) {
  PlanObject& o = addObject(parent);
  if (!desc.instance) {
    expandObject(o, desc, scope);
    return o;
  }
  if (desc.prefab) {
    // The prefab's own paths start at this instance's root.
    expandObject(o, desc.prefab->root, &o);
  } else {
    // The prefab could not be used, but the object is still added, so references to the instance
    // by name can be found.
    o.childrenUnknown = o.componentsUnknown = true;
  }
  // These follow the expansion because expandObject fills in each of them. A written value
  // replaces the prefab's and is not added to it: a prefab root at (0, 1, 0) with an instance
  // position of (5, 0, 0) ends up at (5, 0, 0).
  if (!desc.name.empty()) o.name = desc.name;
  if (desc.tag) o.tag = *desc.tag;
  if (desc.active) o.active = *desc.active;
  if (desc.position) o.position = *desc.position;
  if (desc.rotation) o.rotation = *desc.rotation;
  if (desc.scale) o.scale = *desc.scale;
  if (desc.prefab)
    for (const OverrideDesc& ov : desc.overrides) applyOverride(o, ov, desc, scope);
  return o;
}

// Fills an object that has already been added, so a prefab's root and the instance that uses it
// become one object.
void SceneReader::expandObject(PlanObject& out, const ObjectDesc& desc, PlanObject* scope) {
  out.name = desc.name;
  out.tag = desc.tag.value_or("Untagged");
  out.active = desc.active.value_or(true);
  out.position = desc.position.value_or(Vec3::zero());
  out.rotation = desc.rotation.value_or(Vec3::zero());
  out.scale = desc.scale.value_or(Vec3::one());
  out.components.reserve(desc.components.size());
  out.children.reserve(desc.children.size());
  for (const ComponentDesc& c : desc.components) {
    // A component without a known class is left out. The mark stops later checks from claiming
    // that the object lacks a component.
    if (!c.cls) {
      out.componentsUnknown = true;
      continue;
    }
    PlanComponent& pc = out.components.emplace_back();
    pc.cls = c.cls;
    pc.enabled = c.enabled;
    pc.fields.reserve(c.fields.size());
    // The value is pointed to, not copied, so the descriptions must outlive the plan. Instances of
    // one prefab share its values and differ in scope, so the same path leads each of them to its
    // own objects.
    for (const FieldDesc& f : c.fields) pc.fields.push_back({f.field, &f.value, scope, {}, {}});
  }
  for (const ObjectDesc& child : desc.children) expandEntry(child, &out, scope);
}

// Changes one field, or the enabled state, of a component inside an expanded instance. Inner
// instances apply their overrides while the outer prefab is being expanded, so an outer override
// comes later and wins.
void SceneReader::applyOverride(PlanObject& instanceRoot, const OverrideDesc& o, const ObjectDesc& instance,
                                PlanObject* scope) {
  FileErrors& errors = *instance.source;
  const std::string& label = o.value.label;
  PlanObject* target = &instanceRoot;
  std::string walked;
  // Goes down one name at a time from the instance's root; an empty path stays there. Names are
  // compared in the plan, so a nested instance is found under the name given where it was placed.
  // Each step must match exactly one child.
  for (const std::string& name : o.path) {
    if (target->childrenUnknown) return;
    std::vector<PlanObject*> hits;
    for (PlanObject* c : target->children)
      if (c->name == name) hits.push_back(c);
    const std::string owner = walked.empty() ? "its root" : "\"" + walked + "\"";
    if (hits.empty()) {
      errors.add(
          o.at, label,
          "the prefab has no object \"" + o.pathText + "\": " + owner + " has no child \"" + name + "\"");
      return;
    }
    if (hits.size() > 1) {
      errors.add(o.at, label,
                 "the path \"" + o.pathText + "\" is ambiguous: " + owner + " has " +
                     std::to_string(hits.size()) + " children named \"" + name + "\"");
      return;
    }
    walked += (walked.empty() ? "" : "/") + name;
    target = hits.front();
  }
  // Takes the first component of exactly this class; a derived class does not count.
  auto pc = std::find_if(target->components.begin(), target->components.end(),
                         [&](const PlanComponent& c) { return c.cls == o.cls; });
  if (pc == target->components.end()) {
    if (!target->componentsUnknown)
      errors.add(
          o.at, label,
          (o.path.empty() ? std::string("the prefab's root object") : "object \"" + o.pathText + "\"") +
              " has no " + o.cls->name + " component");
    return;
  }
  // An override without a field switches the component on or off.
  if (!o.field) {
    pc->enabled = o.enabled;
    return;
  }
  // The override's paths start where the instance was written, not at the prefab.
  PlanField replacement{o.field, &o.value, scope, {}, {}};
  // Replacing the entry keeps one value per field, and the last override wins. A field that the
  // prefab did not write has no entry yet and is added.
  auto same = std::find_if(pc->fields.begin(), pc->fields.end(),
                           [&](const PlanField& f) { return f.field == o.field; });
  if (same != pc->fields.end()) {
    *same = std::move(replacement);
  } else {
    pc->fields.push_back(std::move(replacement));
  }
}

// ---- Looking up references

std::pair<PlanObject*, std::size_t> SceneReader::findChild(const std::vector<PlanObject*>& level,
                                                           std::string_view name) {
  // A scan is cheapest for the usual handful of children; a level of hundreds
  // (a scene's roots, say) gets an index on first use.
  constexpr std::size_t kScanned = 16;
  // Returns the first match and the number of matches, so callers can tell a missing name (0) from
  // an ambiguous one (2 or more).
  if (level.size() <= kScanned) {
    PlanObject* hit = nullptr;
    std::size_t hits = 0;
    for (PlanObject* o : level)
      if (o->name == name && hits++ == 0) hit = o;
    return {hit, hits};
  }
  // The index is filed under the level's address and holds the names as they were on first use.
  // Adding, moving or renaming objects makes it stale, which is why resolveReferences clears it
  // before it starts.
  auto [index, made] = childIndex_.try_emplace(&level);
  if (made)
    for (PlanObject* o : level) {
      auto& [first, count] = index->second[o->name];
      // Keeps the first object and counts the rest, as the scan does: three objects named Crate
      // give the first of them and 3.
      if (count++ == 0) first = o;
    }
  auto found = index->second.find(name);
  return found == index->second.end() ? std::pair<PlanObject*, std::size_t>(nullptr, 0) : found->second;
}

// Follows a path from its scope and returns null when it fails. An empty path gives the scope
// itself, which is how a prefab refers to its own root.
PlanObject* SceneReader::lookup(const RefPath& path, PlanObject* scope, const ValueDesc& value) {
  FileErrors& errors = *value.source;
  PlanObject* current = scope;
  const std::vector<PlanObject*>* level = scope ? &scope->children : &plan_.roots;
  for (std::size_t step = 0; step < path.names.size(); ++step) {
    const std::string& name = path.names[step];
    // The children could not be read, so whether the name exists cannot be told; the null comes
    // without a new error.
    if (current && current->childrenUnknown) return nullptr;
    auto [hit, hits] = findChild(*level, name);
    if (hits == 1) {
      current = hit;
      level = &current->children;
      continue;
    }
    std::string walked;
    // Rebuilds the part that was found, for the message: when Room/Door/Knob fails at Knob, the
    // owner is named as Room/Door.
    for (std::size_t i = 0; i < step; ++i) walked += (i ? "/" : "") + path.names[i];
    const bool sceneRoot = walked.empty() && !scope;
    std::string owner = !walked.empty() ? "\"" + walked + "\"" : scope ? "the prefab root" : "the scene";
    if (hits == 0) {
      std::vector<std::string_view> siblings;
      for (PlanObject* o : *level) siblings.push_back(o->name);
      errors.add(path.at, value.label,
                 "no object \"" + path.text + "\": " + owner +
                     (sceneRoot ? " has no root object \"" : " has no child \"") + name + "\"" +
                     suggest(name, siblings));
    } else {
      errors.add(path.at, value.label,
                 "the path \"" + path.text + "\" is ambiguous: " + owner + " has " + std::to_string(hits) +
                     (sceneRoot ? " root objects named \"" : " children named \"") + name + "\"");
    }
    return nullptr;
  }
  return current;
}

// The answer for each pair of class and wanted type is remembered, so a sample is created at most
// once per pair, however many references ask.
bool SceneReader::fits(const ComponentClass& cls, const RefType& type) {
  if (type.isObject || cls.type == type.type) return true;
  auto key = std::pair(&cls, type.type);
  auto it = fits_.find(key);
  if (it == fits_.end()) {
    // Whether a class derives from the wanted one is only known to an instance.
    auto sample = cls.create();
    it = fits_.emplace(key, type.accepts(sample.get())).first;
  }
  return it->second;
}

// One fitting component is enough. On false the caller drops the target; the fault is reported
// unless some of the object's components are unknown.
bool SceneReader::carries(PlanObject& object, const RefType& type, const RefPath& path,
                          const ValueDesc& value) {
  if (type.isObject) return true;
  for (const PlanComponent& c : object.components)
    if (fits(*c.cls, type)) return true;
  if (!object.componentsUnknown) {
    std::string what = path.names.empty() ? std::string("the prefab root") : "object \"" + path.text + "\"";
    value.source->add(path.at, value.label, what + " has no " + type.name() + " component");
  }
  return false;
}

// Runs after expansion, when the objects that a path may name exist and overrides have replaced
// their fields. Clearing the old results first lets it run again without doubling them.
void SceneReader::resolveReferences() {
  childIndex_.clear();
  for (PlanObject& object : plan_.objects)
    for (PlanComponent& component : object.components)
      for (PlanField& field : component.fields) {
        const ValueDesc& value = *field.value;
        field.targets.clear();
        field.bindings.clear();
        for (const RefPath& ref : value.refs) {
          PlanObject* target = ref.unset ? nullptr : lookup(ref, field.scope, value);
          if (target && !carries(*target, field.field->ref, ref, value)) target = nullptr;
          // A reference that is unset or failed is stored as null, so targets keeps the order and
          // length of value.refs.
          field.targets.push_back(target);
        }
        for (const BindingDesc& b : value.bindings) {
          PlanObject* target = b.target.unset ? nullptr : lookup(b.target, field.scope, value);
          // A binding needs the exact class, not one that merely fits, because SceneAssembler
          // finds the component again by that same class.
          if (target && !target->componentsUnknown &&
              std::none_of(target->components.begin(), target->components.end(),
                           [&](const PlanComponent& c) { return c.cls == b.cls; })) {
            value.source->add(b.target.at, value.label,
                              "object \"" + b.target.text + "\" has no " + b.cls->name + " component");
            target = nullptr;
          }
          PlanObject* argument = nullptr;
          // An argument is looked up just for methods that take a reference; for the others the
          // second half of the pair stays null.
          if (b.method->arg == ArgKind::Ref && !b.argument.unset) {
            argument = lookup(b.argument, field.scope, value);
            if (argument && !carries(*argument, b.method->ref, b.argument, value)) argument = nullptr;
          }
          field.bindings.emplace_back(target, argument);
        }
      }
}

}  // namespace prowl::scene_read
