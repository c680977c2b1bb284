// What each component class tells the engine about itself, once per process.
//
// A class lists its scene-settable fields (name and type; the default is the
// member's initialiser) and the methods that may be called by name: delayed
// calls, UI button bindings, animation events and run scripts all go through
// this one table. Registration is explicit (a register function per module)
// so nothing depends on static initialisation order.
//
//   class Spinner : public Component {
//    public:
//     float speed = 90;
//     Ref<SceneObject> target;
//     void flip();
//     static void describe(ClassBuilder<Spinner>& c) {
//       c.field("speed", &Spinner::speed).field("target", &Spinner::target).method("flip", &Spinner::flip);
//     }
//   };
//   ClassRegistry::add<Spinner>("Spinner");
#pragma once

#include <concepts>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "platform/core/asset_file.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace prowl {

enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec3,
  Color,
  Ref,
  RefList,
  FloatList,
  StringList,
  BindingList
};
const char* fieldKindName(FieldKind k);

// A reference's target type: a scene object or one component class.
struct RefType {
  std::type_index type = typeid(SceneObject);
  bool isObject = true;
  // Picks the target on an object: the object itself, or its first component of the type.
  Tracked* (*pick)(SceneObject&) = nullptr;
  bool (*accepts)(const Tracked*) = nullptr;
  [[nodiscard]] std::string name() const;  // "object" or the registered class name
};

enum class ArgKind { None, Bool, Int, Float, String, Ref };
using MethodArg = std::variant<std::monostate, bool, int, float, std::string, Tracked*>;

// A scene-set call of a method by name: UI buttons and other designer-wired
// events. The argument is a literal, or a reference for methods that take one
// (possibly unset: "no panel").
struct Binding {
  Ref<Component> target{"binding target"};
  std::string method;
  MethodArg literal;
  RefBase reference{"binding argument"};
};

using FieldValue =
    std::variant<std::monostate, bool, int, float, std::string, Vec3, Color, Tracked*, std::vector<Tracked*>,
                 std::vector<float>, std::vector<std::string>, std::vector<Binding>>;

struct FieldInfo {
  std::string name;
  FieldKind kind;
  RefType ref;  // Ref and RefList only
  std::function<FieldValue(const Component&)> get;
  // Values must match `kind`; references must be accepted by `ref`.
  std::function<void(Component&, const FieldValue&)> set;
  // Gives the member's handles the field's name for missing-reference lines.
  std::function<void(Component&)> stamp;
  // Int fields: the most a scene file may set, and why (for the error line).
  int most = std::numeric_limits<int>::max();
  std::string why;
  // Int fields holding an enumeration: the names a scene file writes, in
  // the order of their values 0, 1, ...; empty for plain numbers.
  std::vector<std::string> choices;
  // String fields that name a file of the content: scene files may only
  // point them inside the content folder.
  std::optional<AssetKind> asset;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  RefType ref;  // ArgKind::Ref only
  std::function<void(Component&, const MethodArg&)> call;
};

class ComponentClass {
 public:
  std::string name;
  std::type_index type = typeid(Component);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  [[nodiscard]] const FieldInfo* field(std::string_view n) const;
  [[nodiscard]] const MethodInfo* method(std::string_view n) const;
  // A new instance with its reference fields named.
  [[nodiscard]] std::unique_ptr<Component> instantiate() const;
};

template <class T>
RefType refTypeOf() {
  RefType r;
  r.type = typeid(T);
  if constexpr (std::same_as<T, SceneObject>) {
    r.isObject = true;
    r.pick = [](SceneObject& o) -> Tracked* { return &o; };
    r.accepts = [](const Tracked* t) { return dynamic_cast<const SceneObject*>(t) != nullptr; };
  } else {
    r.isObject = false;
    r.pick = [](SceneObject& o) -> Tracked* { return o.find<T>(); };
    r.accepts = [](const Tracked* t) { return dynamic_cast<const T*>(t) != nullptr; };
  }
  return r;
}

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ComponentClass& cls) : cls_(cls) {}

  template <class M>
  ClassBuilder& field(const char* name, M C::*member) {
    if constexpr (requires { refField(name, member); }) {
      return refField(name, member);
    } else {
      FieldInfo f;
      f.name = name;
      f.kind = kindOf<M>();
      f.get = [member](const Component& c) -> FieldValue { return static_cast<const C&>(c).*member; };
      f.set = [member](Component& c, const FieldValue& v) { static_cast<C&>(c).*member = std::get<M>(v); };
      cls_.fields.push_back(std::move(f));
      return *this;
    }
  }

  // An enumeration whose values run 0, 1, ... in the order of `names`; a
  // scene file sets it by name.
  template <class E>
  requires std::is_enum_v<E> ClassBuilder& choice(const char* name, E C::*member,
                                                  std::initializer_list<const char*> names) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldKind::Int;
    f.choices.assign(names.begin(), names.end());
    f.get = [member](const Component& c) -> FieldValue {
      return static_cast<int>(static_cast<const C&>(c).*member);
    };
    f.set = [member](Component& c, const FieldValue& v) {
      static_cast<C&>(c).*member = static_cast<E>(std::get<int>(v));
    };
    cls_.fields.push_back(std::move(f));
    return *this;
  }

  // Caps the field just added (an int): scene files may set no more.
  ClassBuilder& atMost(int most, const char* why) {
    cls_.fields.back().most = most;
    cls_.fields.back().why = why;
    return *this;
  }

  // Marks the string field just added as naming a file of `kind` in the
  // content folder.
  ClassBuilder& contentFile(AssetKind kind) {
    cls_.fields.back().asset = kind;
    return *this;
  }

  ClassBuilder& method(const char* name, void (C::*m)()) {
    return addMethod(name, ArgKind::None, {},
                     [m](Component& c, const MethodArg&) { (static_cast<C&>(c).*m)(); });
  }
  ClassBuilder& method(const char* name, void (C::*m)(bool)) {
    return addMethod(name, ArgKind::Bool, {},
                     [m](Component& c, const MethodArg& a) { (static_cast<C&>(c).*m)(std::get<bool>(a)); });
  }
  ClassBuilder& method(const char* name, void (C::*m)(int)) {
    return addMethod(name, ArgKind::Int, {},
                     [m](Component& c, const MethodArg& a) { (static_cast<C&>(c).*m)(std::get<int>(a)); });
  }
  ClassBuilder& method(const char* name, void (C::*m)(float)) {
    return addMethod(name, ArgKind::Float, {},
                     [m](Component& c, const MethodArg& a) { (static_cast<C&>(c).*m)(std::get<float>(a)); });
  }
  ClassBuilder& method(const char* name, void (C::*m)(const std::string&)) {
    return addMethod(name, ArgKind::String, {}, [m](Component& c, const MethodArg& a) {
      (static_cast<C&>(c).*m)(std::get<std::string>(a));
    });
  }
  // A method called by `name` without an argument that runs `m` with `bound`:
  // one call behind many bindings.
  ClassBuilder& method(std::string name, void (C::*m)(int), int bound) {
    return addMethod(std::move(name), ArgKind::None, {},
                     [m, bound](Component& c, const MethodArg&) { (static_cast<C&>(c).*m)(bound); });
  }
  // A method taking a reference; an empty argument arrives as an unset Ref.
  template <class T>
  ClassBuilder& method(const char* name, void (C::*m)(Ref<T>)) {
    return addMethod(name, ArgKind::Ref, refTypeOf<T>(), [m](Component& c, const MethodArg& a) {
      // Named, so that a method that meets an unset argument says which
      // reference was missing instead of "?".
      Ref<T> r{"argument"};
      if (auto* t = std::get_if<Tracked*>(&a); t && *t) r.assign(dynamic_cast<T*>(*t));
      (static_cast<C&>(c).*m)(r);
    });
  }

 private:
  template <class M>
  static constexpr FieldKind kindOf() {
    if constexpr (std::same_as<M, bool>)
      return FieldKind::Bool;
    else if constexpr (std::same_as<M, int>)
      return FieldKind::Int;
    else if constexpr (std::same_as<M, float>)
      return FieldKind::Float;
    else if constexpr (std::same_as<M, std::string>)
      return FieldKind::String;
    else if constexpr (std::same_as<M, Vec3>)
      return FieldKind::Vec3;
    else if constexpr (std::same_as<M, Color>)
      return FieldKind::Color;
    else if constexpr (std::same_as<M, std::vector<float>>)
      return FieldKind::FloatList;
    else if constexpr (std::same_as<M, std::vector<std::string>>)
      return FieldKind::StringList;
    else if constexpr (std::same_as<M, std::vector<Binding>>)
      return FieldKind::BindingList;
    else
      static_assert(sizeof(M) == 0, "unsupported scene field type");
  }

  template <class T>
  ClassBuilder& refField(const char* name, Ref<T> C::*member) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldKind::Ref;
    f.ref = refTypeOf<T>();
    f.get = [member](const Component& c) -> FieldValue {
      return (static_cast<const C&>(c).*member).target();
    };
    f.set = [member](Component& c, const FieldValue& v) {
      (static_cast<C&>(c).*member).assign(std::get<Tracked*>(v));
    };
    f.stamp = [member, name](Component& c) { (static_cast<C&>(c).*member).setField(name); };
    cls_.fields.push_back(std::move(f));
    return *this;
  }
  template <class T>
  ClassBuilder& refField(const char* name, std::vector<Ref<T>> C::*member) {
    FieldInfo f;
    f.name = name;
    f.kind = FieldKind::RefList;
    f.ref = refTypeOf<T>();
    f.get = [member](const Component& c) -> FieldValue {
      std::vector<Tracked*> out;
      for (const auto& r : static_cast<const C&>(c).*member) out.push_back(r.target());
      return out;
    };
    f.set = [member, name](Component& c, const FieldValue& v) {
      auto& list = static_cast<C&>(c).*member;
      const auto& in = std::get<std::vector<Tracked*>>(v);
      list.assign(in.size(), Ref<T>(name));
      for (std::size_t i = 0; i < in.size(); ++i) list[i].assign(in[i]);
    };
    f.stamp = [member, name](Component& c) {
      for (auto& r : static_cast<C&>(c).*member) r.setField(name);
    };
    cls_.fields.push_back(std::move(f));
    return *this;
  }
  ClassBuilder& addMethod(std::string name, ArgKind kind, RefType ref,
                          std::function<void(Component&, const MethodArg&)> call) {
    cls_.methods.push_back({std::move(name), kind, ref, std::move(call)});
    return *this;
  }

  ComponentClass& cls_;
};

class ClassRegistry {
 public:
  // Registers C under `name` (calls C::describe when it has one). Registering
  // the same class again returns the existing entry; a name already taken by
  // another class is a programming error (asserted, and logged in release).
  template <class C>
  static ComponentClass& add(std::string name) {
    if (ComponentClass* existing = byTypeMutable(typeid(C))) return *existing;
    checkNameFree(name);
    auto cls = std::make_unique<ComponentClass>();
    cls->name = std::move(name);
    cls->type = typeid(C);
    cls->create = [] { return std::unique_ptr<Component>(new C()); };
    if constexpr (requires(ClassBuilder<C> & b) { C::describe(b); }) {
      ClassBuilder<C> b(*cls);
      C::describe(b);
    }
    return insert(std::move(cls));
  }
  [[nodiscard]] static const ComponentClass* byName(std::string_view name);
  [[nodiscard]] static const ComponentClass* byType(std::type_index type);
  [[nodiscard]] static std::vector<const ComponentClass*> all();

 private:
  static ComponentClass* byTypeMutable(std::type_index type);
  static ComponentClass& insert(std::unique_ptr<ComponentClass> cls);
  static void checkNameFree(const std::string& name);
};

}  // namespace prowl
