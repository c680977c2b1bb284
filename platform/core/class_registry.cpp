/*
 * Holds the process-wide table of component classes and answers lookups by name or by C++ type.
 * The vector owns the class objects while the type map keeps plain pointers to them, so addresses
 * already handed out stay valid as more classes are added. Name lookups scan in insertion order,
 * which is why a repeated name yields the first class.
 */
#include "platform/core/class_registry.h"

#include "platform/core/log.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace prowl {
namespace {

struct Registry {
  std::vector<std::unique_ptr<ComponentClass>> classes;
  std::unordered_map<std::type_index, ComponentClass*> byType;
};

Registry& registry() {
  // Built on the first call, so a registration that runs during static initialisation still finds
  // a constructed table.
  static Registry r;
  return r;
}

}  // namespace

const char* fieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int:
      return "int";
    case FieldKind::Float:
      return "float";
    case FieldKind::String:
      return "string";
    case FieldKind::Vec3:
      return "vector";
    case FieldKind::Color:
      return "colour";
    case FieldKind::Ref:
      return "reference";
    case FieldKind::RefList:
      return "reference list";
    case FieldKind::FloatList:
      return "float list";
    case FieldKind::StringList:
      return "string list";
    case FieldKind::BindingList:
      return "binding list";
  }
  // Reached by a value outside the listed kinds.
  return "?";
}

// A component type that is not registered falls back to the generic word.
std::string RefType::name() const {
  if (isObject) return "object";
  if (const ComponentClass* c = ClassRegistry::byType(type)) return c->name;
  return "component";
}

const FieldInfo* ComponentClass::field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* ComponentClass::method(std::string_view n) const {
  for (const MethodInfo& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// Stamping is optional per field and happens before the caller sees the new object.
std::unique_ptr<Component> ComponentClass::instantiate() const {
  auto c = create();
  for (const FieldInfo& f : fields)
    if (f.stamp) f.stamp(*c);
  return c;
}

const ComponentClass* ClassRegistry::byName(std::string_view name) {
  for (const auto& c : registry().classes)
    if (c->name == name) return c.get();
  return nullptr;
}

const ComponentClass* ClassRegistry::byType(std::type_index type) { return byTypeMutable(type); }

ComponentClass* ClassRegistry::byTypeMutable(std::type_index type) {
  auto& r = registry();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

// A clash is logged in every build, and also stops the program where assertions are enabled.
void ClassRegistry::checkNameFree(const std::string& name) {
  if (!byName(name)) return;
  Log::error("two component classes are registered as \"" + name + "\"; scenes will get the first");
  assert(false && "component class name registered twice");
}

ComponentClass& ClassRegistry::insert(std::unique_ptr<ComponentClass> cls) {
  auto& r = registry();
  // Taken before the move below empties `cls`; the object itself stays where it is on the heap.
  ComponentClass& ref = *cls;
  r.byType[cls->type] = cls.get();
  r.classes.push_back(std::move(cls));
  return ref;
}

std::vector<const ComponentClass*> ClassRegistry::all() {
  std::vector<const ComponentClass*> out;
  for (const auto& c : registry().classes) out.push_back(c.get());
  // Sorts the copy, so the result does not depend on registration order and the order byName()
  // relies on is left alone.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

}  // namespace prowl
