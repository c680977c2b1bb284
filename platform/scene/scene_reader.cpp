/*
 * Loads a scene or prefab file into object descriptions, then expands them into the plan and has
 * its references looked up. Reading recurses from entries into children, and from an instance
 * through usePrefab into the prefab's own file, which is read once and cached. Ctx carries the
 * fault sink of the file being read, while errors_ gathers the faults of all files. Faults do not
 * stop the reading of other keys, but a file that cannot be loaded or a plan over the object limit
 * ends the run early. Descriptions keep pointers to fault sinks and cached prefabs, so those must
 * outlive them.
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

namespace fs = std::filesystem;

// ---- Reading files into descriptions

FileErrors& SceneReader::openFile(const std::string& path) { return files_.emplace_back(path, errors_); }

// The result is true only when errors_ is empty at the end, faults in prefabs included. Nothing
// here clears errors_ or the caches, so faults from an earlier call on the same reader would make
// a later one return false. An empty sceneName skips the check of the declared name.
bool SceneReader::read(const std::string& path, FileKind kind, const std::string& sceneName) {
  // This reference is held while nested prefabs add their own entries to files_, so that container
  // must not move its elements as it grows.
  FileErrors& errors = openFile(path);
  yaml_read::Tree tree;
  if (!yaml_read::loadFile(path, errors, tree)) return false;
  const Node root = tree.root();
  if (kind == FileKind::Either) {
    // The presence of the key decides, whatever its value. An empty file or one that is not a map
    // therefore counts as a scene and gets the scene message.
    bool prefab = root.isMap() && root.find("prefab");
    kind = prefab ? FileKind::Prefab : FileKind::Scene;
  }
  if (kind == FileKind::Scene) {
    readScene(root, {&errors, false}, sceneName);
    std::vector<const ObjectDesc*> tops;
    for (const ObjectDesc& desc : sceneObjects_) tops.push_back(&desc);
    // Checked on the descriptions, before any plan object exists, because nesting multiplies. If
    // each of three prefab levels holds ten instances of the one below, a single-object prefab
    // grows to 11, 111 and then 1111 objects.
    if (!withinObjectLimit(tops, 0)) return false;
    for (const ObjectDesc& desc : sceneObjects_) expandEntry(desc, nullptr, nullptr);
  } else {
    // The file counts as open while its contents are read, so an instance inside it that leads
    // back to it is reported as a loop by usePrefab.
    opening_.emplace_back(normalPath(path), path);
    prefabOnly_.emplace();
    readPrefabRoot(root, {&errors, true}, *prefabOnly_);
    opening_.pop_back();
    // Counted from the root's children, to point at the one that goes too far.
    std::vector<const ObjectDesc*> tops;
    for (const ObjectDesc& child : prefabOnly_->children) tops.push_back(&child);
    // The 1 stands for the prefab's root object, which is not among the tops.
    if (!withinObjectLimit(tops, 1)) return false;
    // The root is also passed on as the scope, since paths written in a prefab start from its root
    // object rather than from the scene root.
    PlanObject& top = addObject(nullptr);
    expandObject(top, *prefabOnly_, &top);
  }
  // Looked up even after faults above: a designer fixing a file wants the
  // whole list at once. What those faults left unknown stays quiet.
  resolveReferences();
  return errors_.empty();
}

std::vector<SceneError> SceneReader::errors() const {
  std::map<std::string, std::size_t> fileOrder;
  // Files rank in the order they were opened, so the file passed to read comes first. A path
  // opened twice keeps its first rank, because emplace leaves an existing entry alone.
  for (const FileErrors& f : files_) fileOrder.emplace(f.file(), fileOrder.size());
  std::vector<SceneError> out;
  std::set<std::string> seen;  // an instance used twice repeats its prefab's faults
  for (const SceneError& e : errors_)
    if (seen.insert(e.text()).second) out.push_back(e);
  // The sort is stable, so faults at the same file, line and column stay in the order they were
  // found.
  std::stable_sort(out.begin(), out.end(), [&](const SceneError& a, const SceneError& b) {
    return std::tuple(fileOrder[a.file], a.line, a.column) < std::tuple(fileOrder[b.file], b.line, b.column);
  });
  return out;
}

void SceneReader::readScene(Node root, Ctx ctx, const std::string& sceneName) {
  if (!root.isMap()) {
    ctx.errors->add(root.mark(), "",
                    root.isNull() ? "the file is empty; a scene file has \"objects:\""
                                  : "a scene file is a map with \"objects:\", got " + describe(root));
    return;
  }
  forEachKey(root, *ctx.errors, [&](std::string_view name, Node key, Node value) {
    if (name == "scene") {
      auto text = readText(key, value, *ctx.errors, name);
      if (!text) return;
      // Kept even when it differs from the name the project uses; the mismatch is only reported.
      declaredName_ = *text;
      if (!sceneName.empty() && *text != sceneName)
        ctx.errors->add(
            valueMark(key, value), name,
            "the file names the scene \"" + *text + "\", but the project loads it as \"" + sceneName + "\"");
    } else if (name == "objects") {
      if (!isList(key, value, *ctx.errors, name, "objects")) return;
      // Sized once up front, so the element being filled stays in place while its children are
      // read. An entry that is not a map keeps its slot, with only its position and source set.
      sceneObjects_.resize(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) readEntry(value[i], ctx, sceneObjects_[i]);
    } else if (name == "prefab") {
      // Reached only when the caller asked for a scene; with FileKind::Either this key would have
      // made the file a prefab.
      ctx.errors->add(key.mark(), name, "this is a prefab file, not a scene");
    } else {
      unknownKey(*ctx.errors, key, "", "a scene file", kSceneKeys);
    }
  });
}

void SceneReader::readPrefabRoot(Node root, Ctx ctx, ObjectDesc& out) {
  // Set before any check, so the description has a position and a source even when the rest cannot
  // be read.
  out.at = root.mark();
  out.source = ctx.errors;
  if (!root.isMap()) {
    ctx.errors->add(root.mark(), "",
                    "a prefab file is a map with one key, \"prefab:\", got " + describe(root));
    return;
  }
  bool found = false;
  forEachKey(root, *ctx.errors, [&](std::string_view name, Node key, Node value) {
    if (name != "prefab") {
      unknownKey(*ctx.errors, key, "", "a prefab file", {"prefab"});
      return;
    }
    // Set before the value is checked, so "prefab: 5" gives one fault about its value and not a
    // second one about a missing key.
    found = true;
    if (!value.isMap()) {
      ctx.errors->add(valueMark(key, value), name,
                      "expected the prefab's root object (a map with \"name:\"), got " + describe(value));
      return;
    }
    // Goes to readObject and not readEntry, so a prefab's root cannot itself be an instance: a
    // "prefab" key inside it is reported as unknown.
    readObject(value, ctx, out);
  });
  if (!found) ctx.errors->add(root.mark(), "prefab", "a prefab file needs its root object under \"prefab:\"");
}

void SceneReader::readEntry(Node node, Ctx ctx, ObjectDesc& out) {
  out.at = node.mark();
  out.source = ctx.errors;
  if (!node.isMap()) {
    ctx.errors->add(node.mark(), "",
                    "an object is a map with \"name:\" (or \"prefab:\"), got " + describe(node));
    return;
  }
  // An entry with the key is an instance even if the key's value is empty or bad, so the fault is
  // about the path and not about an unknown object key.
  if (node.find("prefab")) {
    readInstance(node, ctx, out);
  } else {
    readObject(node, ctx, out);
  }
}

void SceneReader::readObject(Node node, Ctx ctx, ObjectDesc& out) {
  FileErrors& errors = *ctx.errors;
  bool named = false;
  forEachKey(node, errors, [&](std::string_view name, Node key, Node value) {
    if (name == "name") {
      // Set even if readName then rejects the value, so a bad name is reported once and not also
      // as missing.
      named = true;
      readName(key, value, errors, name, "an object needs a name, got ", out.name);
    } else if (readPlacement(name, key, value, errors, out)) {
    } else if (name == "components") {
      // The return leaves only the handler for this key; the object's other keys are still read.
      if (!isList(key, value, errors, name, "components")) return;
      out.components.resize(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) readComponent(value[i], ctx, out.components[i]);
    } else if (name == "children") {
      if (!isList(key, value, errors, name, "objects")) return;
      out.children.resize(value.size());
      for (std::size_t i = 0; i < value.size(); ++i) readEntry(value[i], ctx, out.children[i]);
    } else {
      unknownKey(errors, key, "", "an object", kObjectKeys);
    }
  });
  if (!named) errors.add(node.mark(), "name", "an object needs a name");
}

void SceneReader::readInstance(Node node, Ctx ctx, ObjectDesc& out) {
  FileErrors& errors = *ctx.errors;
  out.instance = true;
  std::optional<yaml_read::Entry> overrides;
  forEachKey(node, errors, [&](std::string_view name, Node key, Node value) {
    if (name == "prefab") {
      if (!value.isScalar() || value.scalar().empty()) {
        errors.add(valueMark(key, value), name, "expected the path of a prefab file, got " + describe(value));
        return;
      }
      out.prefabAt = value.mark();
      // May read a whole file, and the prefabs nested in it, before returning. Null leaves the
      // instance without a prefab, and the remaining keys are read all the same.
      out.prefab = usePrefab(value.scalar(), value.mark(), ctx);
    } else if (name == "name") {
      readName(key, value, errors, name, "expected a name, got ", out.name);
    } else if (readPlacement(name, key, value, errors, out)) {
    } else if (name == "overrides") {
      overrides = {key, value};
    } else if (name == "components" || name == "children") {
      errors.add(key.mark(), name,
                 "a prefab instance takes its components and children from the prefab; change the prefab, "
                 "or set fields under \"overrides:\"");
    } else {
      unknownKey(errors, key, "", "a prefab instance", kInstanceKeys);
    }
  });
  // An empty "overrides:" counts as none. Overrides are read even when the prefab is null, so
  // their own faults appear in the same list.
  if (overrides && !overrides->value.isNull()) readOverrides(overrides->key, overrides->value, ctx, out);
}

// Every early return leaves cls null after exactly one fault. Once the class is known, a bad field
// is reported and left out while the others are kept.
void SceneReader::readComponent(Node node, Ctx ctx, ComponentDesc& out) {
  FileErrors& errors = *ctx.errors;
  if (!node.isMap()) {
    errors.add(node.mark(), "components",
               "a component is a map with \"type:\" and its fields, got " + describe(node));
    return;
  }
  // The class comes first whatever the order of the keys: it says what the others are.
  std::vector<yaml_read::Entry>& entries = componentEntries_;
  // The buffer is a member reused from one component to the next. The loop below walks it while
  // calling readValue, so readValue must not lead back into readComponent, which would empty it
  // mid-walk.
  entries.clear();
  forEachKey(node, errors, [&](std::string_view, Node key, Node value) { entries.push_back({key, value}); });
  auto type = std::find_if(entries.begin(), entries.end(),
                           [](const yaml_read::Entry& e) { return e.key.scalar() == "type"; });
  if (type == entries.end()) {
    errors.add(node.mark(), "type", "missing; a component needs the name of its class");
    return;
  }
  const Node typeValue = type->value;
  if (!typeValue.isScalar()) {
    errors.add(valueMark(type->key, typeValue), "type",
               "expected a component class name, got " + describe(typeValue));
    return;
  }
  out.cls = ClassRegistry::byName(typeValue.scalar());
  if (!out.cls) {
    // Its fields cannot be checked without the class; one fault is enough.
    errors.add(typeValue.mark(), "type", unknownClass(typeValue.scalar()));
    return;
  }
  const ComponentClass& cls = *out.cls;
  // One less for the "type" entry, which was found above, so the subtraction cannot wrap.
  out.fields.reserve(entries.size() - 1);
  for (const auto& [key, value] : entries) {
    const std::string_view name = key.scalar();
    if (name == "type") continue;
    std::string label = cls.name + "." + std::string(name);
    // A class that declares its own field named "enabled" takes precedence; only without one does
    // the key set the component's switch.
    if (name == "enabled" && !cls.field(name)) {
      if (auto b = readBool(key, value, errors, label)) out.enabled = *b;
      continue;
    }
    const FieldInfo* field = cls.field(name);
    if (!field) {
      errors.add(key.mark(), label, noSuchField(cls, name));
      continue;
    }
    FieldDesc desc{field, {}};
    desc.value.label = label;
    if (readValue(*field, key, value, ctx, desc.value)) out.fields.push_back(std::move(desc));
  }
}

void SceneReader::readOverrides(Node key, Node map, Ctx ctx, ObjectDesc& out) {
  FileErrors& errors = *ctx.errors;
  if (!map.isMap()) {
    errors.add(valueMark(key, map), "overrides",
               "expected a map of \"[Child/Path:]Class.field\": value, got " + describe(map));
    return;
  }
  forEachKey(map, errors, [&](std::string_view name, Node k, Node value) {
    OverrideDesc o;
    o.at = k.mark();
    std::string_view member = name;
    // The last colon splits, since readName allows colons in object names: "A:B/C:Class.field"
    // gives the path "A:B/C" and the member "Class.field".
    if (std::size_t colon = member.rfind(':'); colon != std::string_view::npos) {
      o.pathText = std::string(member.substr(0, colon));
      member.remove_prefix(colon + 1);
      o.path = splitPath(o.pathText);
      // Also catches ":Class.field", whose empty path splits into one empty name. The instance's
      // root is addressed by leaving out the colon.
      if (anyEmpty(o.path)) {
        errors.add(k.mark(), "overrides", "the path \"" + o.pathText + "\" has an empty name in it");
        return;
      }
    }
    std::size_t dot = member.find('.');
    // Both sides of the first dot must have text, so "Class", ".field" and "Class." are all
    // refused.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == member.size()) {
      errors.add(k.mark(), "overrides",
                 "\"" + std::string(name) +
                     "\" is not an override; write \"Class.field\" or \"Child/Path:Class.field\"");
      return;
    }
    std::string className(member.substr(0, dot));
    std::string fieldName(member.substr(dot + 1));
    o.value.label = className + "." + fieldName;
    o.value.source = &errors;
    o.cls = ClassRegistry::byName(className);
    if (!o.cls) {
      errors.add(k.mark(), o.value.label, unknownClass(className));
      return;
    }
    o.field = o.cls->field(fieldName);
    // Same precedence as in readComponent. A null field together with a known class is what marks
    // the entry as the enabled switch.
    if (!o.field && fieldName == "enabled") {
      auto b = readBool(k, value, errors, o.value.label);
      if (!b) return;
      o.enabled = *b;
    } else if (!o.field) {
      errors.add(k.mark(), o.value.label, noSuchField(*o.cls, fieldName));
      return;
    } else if (!readValue(*o.field, k, value, ctx, o.value)) {
      return;
    }
    out.overrides.push_back(std::move(o));
  });
}

// Gives the cached prefab for a path as written, reading its file on first use. Null means the
// path failed, it closes a loop, or the prefab is missing or has faults.
const PrefabFile* SceneReader::usePrefab(std::string_view written, const YAML::Mark& at, Ctx ctx) {
  // Levels repeat a few prefabs many times over, and resolving costs more
  // than the rest of an instance.
  auto known = resolvedPaths_.find(written);
  if (known == resolvedPaths_.end()) {
    std::string why;
    std::string file = project_.contentFile(std::string(written), why);
    if (file.empty()) {
      ctx.errors->add(at, "prefab", "the prefab path \"" + std::string(written) + "\" " + why);
      return nullptr;
    }
    // Only paths that resolve are remembered; a bad one is looked up and reported again at each
    // use.
    known = resolvedPaths_.emplace(written, normalPath(file)).first;
  }
  // Nested reads below add to resolvedPaths_ while this reference is in use, so the map must keep
  // its entries in place.
  const std::string& resolved = known->second;
  // Must come before the cache lookup: a prefab still being read is already in prefabs_ with ok
  // false, so a loop would end in a silent null. If a uses b and b uses a, opening_ holds a and b,
  // and the message reads "a -> b -> a". Files that merely led into the loop are left out, as the
  // chain starts at i.
  for (std::size_t i = 0; i < opening_.size(); ++i)
    if (opening_[i].first == resolved) {
      std::string chain;
      for (std::size_t j = i; j < opening_.size(); ++j) chain += opening_[j].second + " -> ";
      ctx.errors->add(at, "prefab", "the prefab contains itself: " + chain + std::string(written));
      return nullptr;
    }
  auto found = prefabs_.find(resolved);
  if (found == prefabs_.end()) {
    auto entry = std::make_unique<PrefabFile>();
    PrefabFile& prefab = *entry;
    // Stored before its file is read. The unique_ptr keeps the PrefabFile at one address, so the
    // reference above stays good while nested prefabs are added to the map.
    prefabs_.emplace(resolved, std::move(entry));
    std::error_code ec;
    // The error_code form does not throw. The type is checked before opening because opening a
    // FIFO can block until something writes to it.
    const fs::file_status status = fs::status(resolved, ec);
    if (!fs::exists(status)) {
      prefab.missing = true;
    } else if (!fs::is_regular_file(status)) {
      prefab.missing = true;
      prefab.notFile =
          fs::is_directory(status) ? "a folder" : "not a regular file (a FIFO, a device or a socket)";
    } else {
      const std::size_t before = errors_.size();
      FileErrors& errors = openFile(resolved);
      yaml_read::Tree tree;
      opening_.emplace_back(resolved, written);
      if (yaml_read::loadFile(resolved, errors, tree))
        readPrefabRoot(tree.root(), {&errors, true}, prefab.root);
      opening_.pop_back();
      // A fault added since the count was taken, in this file or in a prefab first read on its
      // behalf, makes this one unusable.
      prefab.ok = errors_.size() == before;
      // Its nested prefabs were read (and counted) on the way.
      prefab.objects = expandedObjects(prefab.root);
    }
    found = prefabs_.find(resolved);
  }
  const PrefabFile& prefab = *found->second;
  if (prefab.missing && !prefab.notFile.empty())
    ctx.errors->add(at, "prefab",
                    "the prefab \"" + std::string(written) + "\" (" + resolved + ") is " + prefab.notFile +
                        ", not a prefab file");
  else if (prefab.missing)
    ctx.errors->add(at, "prefab",
                    "no prefab file \"" + std::string(written) + "\" (looked for " + resolved + ")");
  // A prefab that exists but has faults gives null without a message here, as those faults are
  // already listed where they occur.
  return prefab.ok ? &prefab : nullptr;
}

}  // namespace prowl::scene_read
