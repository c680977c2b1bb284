// Reading a field's value, a reference and a binding as written, each
// checked against what the field holds.
#include "platform/scene/scene_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

#include "platform/scene/scene_read_helpers.h"

namespace prowl::scene_read {

// Turns the YAML written for one field into a ValueDesc, choosing the check by the field's kind.
// readValue is the entry point: it reads plain values itself, passes asset paths to
// checkContentPath, and passes references and bindings to readRef and readBinding, which uses
// readRef again for its target and for a reference argument. Nothing is looked up among the
// scene's objects here; paths are only split into names. Faults go into the FileErrors of the Ctx,
// and readValue and readBinding compare its count before and after to tell whether their value was
// good.
void SceneReader::checkContentPath(const FieldInfo& field, const std::string& written, const YAML::Mark& at,
                                   FileErrors& errors, const std::string& label) {
  // As a prefab's path: content names content, so a scene cannot make the
  // game read (and echo in its errors) a file of someone else's.
  std::string why;
  const std::string file = project_.assetFile(written, why);
  if (file.empty()) {
    errors.add(at, label, "the path \"" + written + "\" " + why);
    return;
  }
  std::string error;
  if (checkAssetFiles_ && !assetFileAcceptable(file, *field.asset, error))
    errors.add(at, label,
               std::string("the ") + assetKindName(*field.asset) + " \"" + written + "\": " + error);
}

// The caller must have set out.label, since each error is reported under it. Faults do not stop
// the reading, so `out` may be partly filled when this returns false.
bool SceneReader::readValue(const FieldInfo& field, Node key, Node value, Ctx ctx, ValueDesc& out) {
  FileErrors& errors = *ctx.errors;
  const std::size_t before = errors.count();
  out.source = ctx.errors;
  const std::string& label = out.label;
  // For a blank value this is the key's position, so the error lands on the line that needs the
  // edit.
  const YAML::Mark at = valueMark(key, value);
  switch (field.kind) {
    case FieldKind::Bool:
      if (auto b = readBool(key, value, errors, label)) out.literal = *b;
      break;
    case FieldKind::Int: {
      if (!field.choices.empty()) {
        const auto& names = field.choices;
        const auto found =
            value.isScalar() ? std::find(names.begin(), names.end(), value.scalar()) : names.end();
        if (found != names.end()) {
          // A choice is stored as its position in field.choices: with the choices Low, Mid, High,
          // the text "Mid" becomes 1. The match is exact, case included.
          out.literal = static_cast<int>(found - names.begin());
        } else {
          std::string list;
          for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
          errors.add(at, label, "expected one of " + list + ", got " + describe(value));
        }
        break;
      }
      std::optional<int> i;
      if (value.isScalar()) i = yaml_read::parseInt(value.scalar());
      // parseInt gives nothing for "2.5" or for a number too large for an int, so those reach the
      // last branch; with most = 10, "12" is reported here instead.
      if (i && *i > field.most) {
        errors.add(at, label,
                   "at most " + std::to_string(field.most) +
                       (field.why.empty() ? "" : " (" + field.why + ")") + ", got " + std::to_string(*i));
      } else if (i) {
        out.literal = *i;
      } else {
        errors.add(at, label, "expected a whole number, got " + describe(value));
      }
      break;
    }
    case FieldKind::Float:
      if (auto f = readFloat(value, at, errors, label)) out.literal = *f;
      break;
    case FieldKind::String:
      if (auto t = readText(key, value, errors, label)) {
        // The check must come before the move below, which empties the text. An empty text is kept
        // unchecked, and a refused path is still stored but makes the result false through the
        // error count.
        if (field.asset && !t->empty()) checkContentPath(field, *t, at, errors, label);
        out.literal = std::move(*t);
      }
      break;
    case FieldKind::Vec3:
      if (auto v = readVec3(key, value, errors, label)) out.literal = *v;
      break;
    case FieldKind::Color: {
      // Alpha starts at 1, so [0.2, 0.4, 0.6] gives an opaque color.
      float c[4] = {1, 1, 1, 1};
      if (readFloats(key, value, errors, label, 3, 4, "[r, g, b] or [r, g, b, a]", c))
        out.literal = Color{c[0], c[1], c[2], c[3]};
      break;
    }
    case FieldKind::FloatList: {
      if (!isList(key, value, errors, label, "numbers")) break;
      std::vector<float> list;
      // A bad item is reported and left out while the rest are still read, so one pass lists each
      // faulty item; the shortened list comes with a false result.
      for (Node item : value.items())
        if (auto f = readFloat(item, item.mark(), errors, label)) list.push_back(*f);
      out.literal = std::move(list);
      break;
    }
    case FieldKind::StringList: {
      if (!isList(key, value, errors, label, "texts")) break;
      std::vector<std::string> list;
      // A list item has no key, so it is passed as its own and errors point at the item.
      for (Node item : value.items())
        if (auto t = readText(item, item, errors, label)) list.push_back(std::move(*t));
      out.literal = std::move(list);
      break;
    }
    case FieldKind::Ref:
      // A blank reference still adds an entry, one marked unset; nullopt means a fault was already
      // reported.
      if (auto r = readRef(key, value, ctx, label)) out.refs.push_back(std::move(*r));
      break;
    case FieldKind::RefList:
      if (!isList(key, value, errors, label, "paths")) break;
      for (Node item : value.items())
        if (auto r = readRef(item, item, ctx, label)) out.refs.push_back(std::move(*r));
      break;
    case FieldKind::BindingList:
      if (!isList(key, value, errors, label, "bindings")) break;
      for (Node item : value.items()) {
        BindingDesc b;
        if (readBinding(item, ctx, label, b)) out.bindings.push_back(std::move(b));
      }
      break;
  }
  return errors.count() == before;
}

// Has three outcomes: nullopt after a reported fault, a path still marked unset when nothing is
// named, or a path with unset cleared. The position is filled in first, so even an unset path can
// be pointed at in a later error.
std::optional<RefPath> SceneReader::readRef(Node key, Node value, Ctx ctx, const std::string& label) {
  RefPath p;
  p.at = valueMark(key, value);
  if (value.isNull()) return p;
  if (!value.isScalar()) {
    ctx.errors->add(p.at, label, "expected a path like \"Parent/Child\", got " + describe(value));
    return std::nullopt;
  }
  p.text = value.scalar();
  std::string_view text = p.text;
  if (ctx.prefab) {
    // The prefab's root is a set path with no names, which keeps it distinct from an unset one.
    if (text.empty() || text == ".") {
      p.unset = false;
      return p;
    }
    // Only the view is shortened: "./Arm/Hand" is split into Arm and Hand, while p.text keeps what
    // was written for messages.
    if (text.starts_with("./")) text.remove_prefix(2);
  } else {
    // Unlike in a prefab, an empty text in a scene names nothing and leaves the reference unset.
    if (text.empty()) return p;
    if (text == "." || text.starts_with("./")) {
      ctx.errors->add(p.at, label,
                      "\".\" is the root of a prefab; in a scene a path starts with a root object's name");
      return std::nullopt;
    }
  }
  p.names = splitPath(text);
  // "Parent//Child" is refused here, since its middle name is empty.
  if (anyEmpty(p.names)) {
    ctx.errors->add(p.at, label, "the path \"" + p.text + "\" has an empty name in it");
    return std::nullopt;
  }
  p.unset = false;
  return p;
}

// Expects a fresh `out`, because the checks below take a null cls or method to mean that it was
// not found. Target, class and method are checked one after another without stopping, so a binding
// with several mistakes reports them together.
bool SceneReader::readBinding(Node node, Ctx ctx, const std::string& label, BindingDesc& out) {
  FileErrors& errors = *ctx.errors;
  const std::size_t before = errors.count();
  if (!node.isMap()) {
    errors.add(node.mark(), label,
               "a binding is a map {target: Path, component: Class, method: Name, argument: value}, got " +
                   describe(node));
    return false;
  }
  Node targetKey, target, classKey, cls, methodKey, method, argumentKey, argument;
  // The flags tell a missing key from one with a blank value; the two get different errors. The
  // key nodes are kept so that a blank value can be pointed at.
  bool hasTarget = false, hasClass = false, hasMethod = false, hasArgument = false;
  forEachKey(node, errors, [&](std::string_view name, Node key, Node value) {
    if (name == "target") {
      std::tie(hasTarget, targetKey, target) = std::tuple(true, key, value);
    } else if (name == "component") {
      std::tie(hasClass, classKey, cls) = std::tuple(true, key, value);
    } else if (name == "method") {
      std::tie(hasMethod, methodKey, method) = std::tuple(true, key, value);
    } else if (name == "argument") {
      std::tie(hasArgument, argumentKey, argument) = std::tuple(true, key, value);
    } else {
      unknownKey(errors, key, label, "a binding", kBindingKeys);
    }
  });
  if (!hasTarget) {
    errors.add(node.mark(), label, "a binding needs a \"target\"");
  } else if (auto r = readRef(targetKey, target, ctx, label)) {
    out.target = std::move(*r);
    // An ordinary reference field may be left unset, but a binding may not. In a prefab an empty
    // text passes, as it names the root.
    if (out.target.unset) errors.add(out.target.at, label, "a binding needs a target object");
  }
  if (!hasClass) {
    errors.add(node.mark(), label, "a binding needs a \"component\"");
  } else if (!cls.isScalar()) {
    errors.add(valueMark(classKey, cls), label, "expected a component class name, got " + describe(cls));
  } else if (!(out.cls = ClassRegistry::byName(cls.scalar()))) {
    errors.add(cls.mark(), label, unknownClass(cls.scalar()));
  }
  if (!hasMethod) {
    errors.add(node.mark(), label, "a binding needs a \"method\"");
  } else if (!method.isScalar()) {
    // The method is looked up only when the class was found, so an unknown class does not bring a
    // second error about its method.
    errors.add(valueMark(methodKey, method), label, "expected a method name, got " + describe(method));
  } else if (out.cls && !(out.method = out.cls->method(method.scalar()))) {
    errors.add(method.mark(), label, noSuchMethod(*out.cls, method.scalar()));
  }
  // Whatever left the method null has been reported above. Without it the kind of argument is
  // unknown, so the argument cannot be checked.
  if (!out.method) return false;

  const MethodInfo& m = *out.method;
  const std::string call = out.cls->name + "." + m.name;
  // These are the cases that can do without an argument: None takes nothing, a missing String
  // becomes empty text, and a missing Ref becomes an unset path.
  if (m.arg == ArgKind::None || (m.arg == ArgKind::String && !hasArgument) || m.arg == ArgKind::Ref) {
    if (m.arg == ArgKind::None && hasArgument && !argument.isNull())
      errors.add(valueMark(argumentKey, argument), label,
                 call + " takes no argument, got " + describe(argument));
    if (m.arg == ArgKind::Ref) {
      RefPath unset;
      // With no argument to point at, the unset path takes the position of the whole binding.
      unset.at = node.mark();
      auto r = hasArgument ? readRef(argumentKey, argument, ctx, label) : std::optional<RefPath>(unset);
      if (r) out.argument = std::move(*r);
    }
    // A String gets into this branch only when no argument was written; a written one is read in
    // the switch below.
    if (m.arg == ArgKind::String) out.literal = std::string();
    return errors.count() == before;
  }
  // Only Bool, Int and Float can be missing their argument here, and they have no default to fall
  // back on.
  if (!hasArgument) {
    errors.add(node.mark(), label, call + " takes " + argumentShape(m) + ": add \"argument:\"");
    return false;
  }
  const YAML::Mark at = valueMark(argumentKey, argument);
  const std::string got = ", got " + describe(argument);
  // Means something only for a scalar, which is why the cases below test isScalar before parsing
  // it; a list, a map or a blank value goes to the error instead.
  const std::string_view text = argument.scalar();
  const std::string expected = "the argument of " + call + ": expected ";
  switch (m.arg) {
    case ArgKind::Bool:
      if (auto b = argument.isScalar() ? yaml_read::parseBool(text) : std::nullopt) {
        out.literal = *b;
      } else {
        errors.add(at, label, expected + "true or false" + got);
      }
      break;
    case ArgKind::Int:
      // The whole text must be an integer, so "3.0" is refused here, though a Float argument
      // accepts both "3" and "3.0".
      if (auto i = argument.isScalar() ? yaml_read::parseInt(text) : std::nullopt) {
        out.literal = *i;
      } else {
        errors.add(at, label, expected + "a whole number" + got);
      }
      break;
    case ArgKind::Float:
      if (auto d = argument.isScalar() ? yaml_read::parseNumber(text) : std::nullopt) {
        out.literal = static_cast<float>(*d);
      } else {
        errors.add(at, label, expected + "a number" + got);
      }
      break;
    case ArgKind::String:
      if (auto t = readText(argumentKey, argument, errors, label)) out.literal = std::move(*t);
      break;
    // Both kinds have returned above, so there is nothing left to read for them.
    case ArgKind::None:
    case ArgKind::Ref:
      break;
  }
  // The count was taken before the target was read, so a bad target fails the binding even when
  // its method and argument are fine, and readValue then leaves it out of the list.
  return errors.count() == before;
}

}  // namespace prowl::scene_read
