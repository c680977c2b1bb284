/*
 * Turns a YAML controller file into an AnimationController and answers name and key-frame lookups
 * on it. Text from memory or from disk becomes a node tree, which a Reader walks, recording errors
 * and reading on where it can, so one pass can report several mistakes. Parameters come first,
 * then for each layer its states, default and transitions, because later parts store indexes into
 * earlier ones. A single recorded error makes the result null, and the errors are then put in file
 * order. Shared loading keeps results, failures included, in a process-wide cache beside a growing
 * list of faults.
 */
#include "platform/anim/animation_controller.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/scene/yaml_read.h"

namespace prowl {

// Finds the first key at or after `time` and blends towards it from the key before. This relies on
// keys being in time order, which readKey enforces. Times before the first or after the last key
// hold that key's value, and a track without keys gives a default Vec3.
Vec3 AnimTrack::sample(double time) const {
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().value;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const AnimKey& b = keys[i];
    if (time > b.time) continue;
    const AnimKey& a = keys[i - 1];
    const double span = b.time - a.time;
    // Two keys at one time make a step: the later one counts from then on.
    if (span <= 0) return b.value;
    // With keys at 0 s and 2 s, a time of 0.5 gives a blend factor of (0.5 - 0) / 2 = 0.25. The
    // division is done in double and narrowed only for the blend.
    return lerp(a.value, b.value, static_cast<float>((time - a.time) / span));
  }
  return keys.back().value;
}

// Exact, case-sensitive search. The result is an index into `states`, which is what transitions
// and defaultState store, so reordering the states afterwards would redirect them. -1 means no
// such state.
int AnimLayer::state(std::string_view n) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<int>(i);
  return -1;
}

// Same contract as the state lookup: an index into `parameters`, or -1. Conditions store this
// index rather than the name.
int AnimationController::parameter(std::string_view n) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == n) return static_cast<int>(i);
  return -1;
}

namespace {

using yaml_read::describe;
using yaml_read::FileErrors;
using yaml_read::listOf;
using yaml_read::suggest;
using yaml_read::valueMark;

// The order of names in these lists is part of the code: collect() returns entries by position,
// and the readers address them as e[0], e[1] and so on. Add a new key at the end, or renumber each
// use in the matching reader.
const std::vector<std::string_view> kTopKeys{"parameters", "layers"};
const std::vector<std::string_view> kLayerKeys{"name", "default", "states", "transitions"};
const std::vector<std::string_view> kStateKeys{"name",       "length", "loop",  "speed",
                                               "rootMotion", "events", "tracks"};
const std::vector<std::string_view> kRootMotionKeys{"forward", "turn"};
const std::vector<std::string_view> kEventKeys{"time", "call"};
const std::vector<std::string_view> kTrackKeys{"path", "property", "keys"};
const std::vector<std::string_view> kTransitionKeys{"from", "to", "when", "exitTime", "blend"};
// Position in this list is cast straight to TrackProperty in readTrack, so both must keep the same
// order.
const std::vector<std::string_view> kProperties{"position", "rotation", "scale", "alpha"};

// Reserved word for a transition's `from`; readState refuses it as a state name so that the two
// meanings cannot clash.
constexpr std::string_view kAnyName = "any";

// The entries of one map, looked up by the position of their name in the
// allowed list, so each part can be read in the order it depends on.
struct Entry {
  YAML::Node key;
  YAML::Node value;
  // Kept apart from the value because a key written with nothing after it is present but null, and
  // the readers treat that differently from a missing key.
  bool present = false;
  explicit operator bool() const { return present; }
};

// The views point into the items' own name strings, so the result must be used before the
// container changes or goes away. Here it only feeds the building of error hints.
std::vector<std::string_view> namesOf(const auto& items) {
  std::vector<std::string_view> names;
  names.reserve(std::size(items));
  for (const auto& i : items) names.push_back(i.name);
  return names;
}

// Holds only a reference to the error sink, which must outlive it. The helpers that return a bool
// or an optional record the error themselves before failing, so callers just skip the part and do
// not report it again. What is built may therefore be incomplete, and finish() decides whether it
// is used.
class Reader {
 public:
  explicit Reader(FileErrors& errors) : errors_(errors) {}

  // Returns null only when the root is not a map. Other mistakes still give a controller, partly
  // filled, with the errors recorded.
  std::shared_ptr<AnimationController> read(const YAML::Node& root) {
    auto c = std::make_shared<AnimationController>();
    c->file = errors_.file();
    if (!root.IsMap()) {
      errors_.add(root.Mark(), "",
                  "expected a map with \"parameters\" and \"layers\", got " + describe(root));
      return nullptr;
    }
    auto top = collect(root, kTopKeys, "a controller");
    // Has to come before the layers: readCondition looks parameter names up in the controller and
    // checks their kinds.
    if (top[0]) readParameters(top[0], *c);
    if (!top[1]) {
      errors_.add(root.Mark(), "layers", "a controller needs \"layers\"");
    } else if (!top[1].value.IsSequence() || top[1].value.size() == 0) {
      errors_.add(valueMark(top[1].key, top[1].value), "layers",
                  top[1].value.IsSequence() ? "expected at least one layer, got an empty list"
                                            : "expected a list of layers, got " + describe(top[1].value));
    } else {
      for (const YAML::Node& l : top[1].value) readLayer(l, *c);
    }
    return c;
  }

 private:
  // Slot i of the result belongs to allowed[i], whatever order the file uses; with kStateKeys,
  // `loop: true` lands in slot 2. Absent keys leave their slot with present == false. An unknown
  // key is an error, with a near match as the hint or else the whole list of allowed keys.
  std::vector<Entry> collect(const YAML::Node& map, const std::vector<std::string_view>& allowed,
                             const char* what) {
    std::vector<Entry> out(allowed.size());
    yaml_read::forEachKey(map, errors_,
                          [&](const std::string& name, const YAML::Node& key, const YAML::Node& value) {
                            auto it = std::find(allowed.begin(), allowed.end(), name);
                            if (it == allowed.end()) {
                              std::string hint = suggest(name, allowed);
                              if (hint.empty()) hint = "; it takes " + listOf(allowed);
                              errors_.add(key.Mark(), name, std::string("not a key of ") + what + hint);
                              return;
                            }
                            out[static_cast<std::size_t>(it - allowed.begin())] = {key, value, true};
                          });
    return out;
  }

  bool isMap(const YAML::Node& node, const std::string& label, const char* example) {
    if (node.IsMap()) return true;
    errors_.add(node.Mark(), label,
                std::string("expected a map such as ") + example + ", got " + describe(node));
    return false;
  }

  // An empty value is an empty list.
  bool isList(const Entry& e, const char* of) {
    // Looping over a null node runs zero times, so callers can iterate the value without a
    // separate check.
    if (e.value.IsSequence() || e.value.IsNull()) return true;
    errors_.add(valueMark(e.key, e.value), e.key.Scalar(),
                std::string("expected a list of ") + of + ", got " + describe(e.value));
    return false;
  }

  // `min` is inclusive, and `range` is only the wording for the message. A number below the
  // minimum and a value that is no number get different messages, and both return nullopt.
  std::optional<double> number(const Entry& e, double min, const char* range) {
    if (e.value.IsScalar())
      if (auto d = yaml_read::parseNumber(e.value.Scalar())) {
        if (*d >= min) return *d;
        errors_.add(valueMark(e.key, e.value), e.key.Scalar(),
                    std::string("expected ") + range + ", got " + describe(e.value));
        return std::nullopt;
      }
    errors_.add(valueMark(e.key, e.value), e.key.Scalar(), "expected a number, got " + describe(e.value));
    return std::nullopt;
  }

  // No lower bound, since root motion may go backwards or turn the other way.
  std::optional<float> anyNumber(const Entry& e) {
    if (e.value.IsScalar())
      if (auto d = yaml_read::parseNumber(e.value.Scalar())) return static_cast<float>(*d);
    errors_.add(valueMark(e.key, e.value), e.key.Scalar(), "expected a number, got " + describe(e.value));
    return std::nullopt;
  }

  // Any non-empty scalar will do, so an unquoted 12 is the name "12". Lists, maps and empty values
  // are refused.
  std::optional<std::string> name(const Entry& e) {
    if (e.value.IsScalar() && !e.value.Scalar().empty()) return e.value.Scalar();
    errors_.add(valueMark(e.key, e.value), e.key.Scalar(), "expected a name, got " + describe(e.value));
    return std::nullopt;
  }

  void readParameters(const Entry& e, AnimationController& c) {
    // A bare `parameters:` counts as having none.
    if (e.value.IsNull()) return;
    if (!e.value.IsMap()) {
      errors_.add(
          valueMark(e.key, e.value), "parameters",
          "expected a map of names to defaults such as {isOpen: false, speed: 0, jump: trigger}, got " +
              describe(e.value));
      return;
    }
    // The kind is inferred from the default: bool is tried first, then number, then the word
    // trigger. So `isOpen: false` becomes a Bool starting false and `speed: 2.5` a Float starting
    // at 2.5. A parameter with any other default is left out, so conditions that name it are
    // reported as well.
    yaml_read::forEachKey(
        e.value, errors_, [&](const std::string& n, const YAML::Node& key, const YAML::Node& v) {
          AnimParameter p;
          p.name = n;
          const std::string text = v.IsScalar() ? v.Scalar() : "";
          if (auto b = yaml_read::parseBool(text)) {
            p.kind = ParamKind::Bool;
            p.boolDefault = *b;
          } else if (auto d = yaml_read::parseNumber(text)) {
            p.kind = ParamKind::Float;
            p.floatDefault = static_cast<float>(*d);
          } else if (text == "trigger") {
            p.kind = ParamKind::Trigger;
          } else {
            errors_.add(valueMark(key, v), "parameters",
                        "parameter \"" + n +
                            "\": expected true or false (a bool), a number (a float) or trigger, got " +
                            describe(v));
            return;
          }
          c.parameters.push_back(std::move(p));
        });
  }

  // Reads states before the default and the transitions, whatever their order in the file, because
  // both of those turn state names into indexes.
  void readLayer(const YAML::Node& node, AnimationController& c) {
    if (!isMap(node, "layers", "{name: Base, states: [...], transitions: [...]}")) return;
    auto e = collect(node, kLayerKeys, "a layer");
    AnimLayer layer;
    // Fallback name from the layer's position: the second layer is "Layer 1" until a `name`
    // replaces it. Error messages use it too.
    layer.name = "Layer " + std::to_string(c.layers.size());
    if (e[0])
      if (auto n = name(e[0])) layer.name = *n;
    if (!e[2]) {
      errors_.add(node.Mark(), "states", "a layer needs \"states\"");
    } else if (isList(e[2], "states")) {
      for (const YAML::Node& s : e[2].value) readState(s, layer);
    }
    // Without states, each default or transition would only add a follow-up "no state" error, so
    // reading stops here. The layer is still pushed, which keeps the numbering of later unnamed
    // layers right.
    if (layer.states.empty()) {
      if (e[2] && e[2].value.size() == 0)
        errors_.add(e[2].key.Mark(), "states", "a layer needs at least one state");
      c.layers.push_back(std::move(layer));
      return;
    }
    if (e[1])
      if (auto n = name(e[1])) {
        layer.defaultState = layer.state(*n);
        if (layer.defaultState < 0) {
          errors_.add(e[1].value.Mark(), "default", noState(*n, layer));
          // Puts a valid index back in place of the -1 from the failed lookup.
          layer.defaultState = 0;
        }
      }
    if (e[3] && isList(e[3], "transitions"))
      for (const YAML::Node& t : e[3].value) readTransition(t, layer, c);
    c.layers.push_back(std::move(layer));
  }

  // Offers a similarly spelled state if suggest() finds one, otherwise lists the layer's states.
  static std::string noState(const std::string& n, const AnimLayer& layer) {
    std::string hint = suggest(n, namesOf(layer.states));
    if (hint.empty()) hint = "; its states are " + listOf(namesOf(layer.states));
    return "no state \"" + n + "\" in layer \"" + layer.name + "\"" + hint;
  }

  // A state with a missing, reserved or repeated name is dropped whole, so transitions that name a
  // dropped one are reported too; for a repeated name, the first state stays. Length is read ahead
  // of events and tracks because both check their times against it.
  void readState(const YAML::Node& node, AnimLayer& layer) {
    if (!isMap(node, "states", "{name: Idle, length: 1, loop: true}")) return;
    auto e = collect(node, kStateKeys, "a state");
    AnimState s;
    if (!e[0]) {
      errors_.add(node.Mark(), "name", "a state needs a name");
      return;
    }
    auto n = name(e[0]);
    if (!n) return;
    if (*n == kAnyName) {
      errors_.add(e[0].value.Mark(), "name",
                  "\"any\" stands for every state in transitions; name the state otherwise");
      return;
    }
    if (layer.state(*n) >= 0) {
      errors_.add(e[0].value.Mark(), "name",
                  "a second state named \"" + *n + "\" in layer \"" + layer.name + "\"");
      return;
    }
    s.name = *n;
    if (e[1])
      if (auto v = number(e[1], 0, "a length above 0")) {
        if (*v >= AnimState::kMinLength) {
          s.length = *v;
        } else if (*v > 0) {
          errors_.add(valueMark(e[1].key, e[1].value), "length",
                      "expected a length of at least " + trim(AnimState::kMinLength) +
                          " s (a shorter clip cannot be played), got " + describe(e[1].value));
        } else {
          errors_.add(valueMark(e[1].key, e[1].value), "length",
                      "expected a length above 0, got " + describe(e[1].value));
        }
      }
    if (e[2]) {
      std::optional<bool> b =
          e[2].value.IsScalar() ? yaml_read::parseBool(e[2].value.Scalar()) : std::nullopt;
      if (b) {
        s.loop = *b;
      } else {
        errors_.add(valueMark(e[2].key, e[2].value), "loop",
                    "expected true or false, got " + describe(e[2].value));
      }
    }
    if (e[3])
      if (auto v = number(e[3], 0, "a speed of 0 or more")) s.speed = *v;
    // Unlike the lists, an empty `rootMotion:` is an error, because isMap does not accept null.
    if (e[4] && isMap(e[4].value, "rootMotion", "{forward: 1.5, turn: 90}")) {
      auto r = collect(e[4].value, kRootMotionKeys, "rootMotion");
      if (r[0])
        if (auto v = anyNumber(r[0])) s.forwardSpeed = *v;
      if (r[1])
        if (auto v = anyNumber(r[1])) s.turnRate = *v;
    }
    if (e[5] && isList(e[5], "events"))
      for (const YAML::Node& ev : e[5].value) readEvent(ev, s);
    // Events may be written in any order in the file. The stable sort leaves events at the same
    // time in the order they were written.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    if (e[6] && isList(e[6], "tracks"))
      for (const YAML::Node& t : e[6].value) readTrack(t, s);
    layer.states.push_back(std::move(s));
  }

  // Checks time and method both before giving up, so an event with two mistakes reports both. It
  // is added only if both are good.
  void readEvent(const YAML::Node& node, AnimState& s) {
    if (!isMap(node, "events", "{time: 0.5, call: footstep}")) return;
    auto e = collect(node, kEventKeys, "an event");
    AnimEvent ev;
    bool ok = true;
    if (!e[0]) {
      errors_.add(node.Mark(), "time", "an event needs a \"time\"");
      ok = false;
    } else if (e[0].value.IsScalar() && e[0].value.Scalar() == "end") {
      // `end` resolves to the clip length at this point, which is why the length must already be
      // final.
      ev.time = s.length;
    } else if (auto t = number(e[0], 0, "a time of 0 or more")) {
      // The end itself is allowed: in a 1 s clip, 1 passes and 1.2 is refused.
      if (*t > s.length) {
        errors_.add(valueMark(e[0].key, e[0].value), "time",
                    "the event is at " + e[0].value.Scalar() + " s but the clip of \"" + s.name + "\" is " +
                        trim(s.length) + " s long");
        ok = false;
      }
      ev.time = *t;
    } else {
      ok = false;
    }
    if (!e[1]) {
      errors_.add(node.Mark(), "call", "an event needs a method to \"call\"");
      ok = false;
    } else if (auto m = name(e[1])) {
      ev.method = *m;
    } else {
      ok = false;
    }
    if (ok) s.events.push_back(std::move(ev));
  }

  // Stream formatting drops trailing zeros, so messages say 1.5 where std::to_string would give
  // 1.500000. It rounds to six significant digits, so it suits messages only.
  static std::string trim(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }

  void readTrack(const YAML::Node& node, AnimState& s) {
    if (!isMap(node, "tracks", "{path: Lid, property: position, keys: [[0, [0, 0, 0]], [1, [0, 1, 0]]]}"))
      return;
    auto e = collect(node, kTrackKeys, "a track");
    AnimTrack t;
    if (e[0]) {
      if (e[0].value.IsNull() || e[0].value.IsScalar()) {
        t.path = e[0].value.IsScalar() ? e[0].value.Scalar() : "";
        // A missing path, an empty one and "." all end up as the same empty path.
        if (t.path == ".") t.path.clear();
      } else {
        errors_.add(valueMark(e[0].key, e[0].value), "path",
                    "expected a path such as Body/Head, got " + describe(e[0].value));
        return;
      }
    }
    if (!e[1]) {
      errors_.add(node.Mark(), "property", "a track needs a \"property\": " + listOf(kProperties));
      return;
    }
    const std::string prop = e[1].value.IsScalar() ? e[1].value.Scalar() : "";
    auto it = std::find(kProperties.begin(), kProperties.end(), prop);
    if (it == kProperties.end()) {
      std::string hint = suggest(prop, kProperties);
      if (hint.empty()) hint = "; it is one of " + listOf(kProperties);
      errors_.add(valueMark(e[1].key, e[1].value), "property", "no property " + describe(e[1].value) + hint);
      return;
    }
    // The index in kProperties is the enum value: "scale" is at 2, so it becomes the TrackProperty
    // with value 2.
    t.property = static_cast<TrackProperty>(it - kProperties.begin());
    if (!e[2]) {
      errors_.add(node.Mark(), "keys", "a track needs \"keys\"");
      return;
    }
    const bool scalar = t.property == TrackProperty::Alpha;
    const char* shape = scalar ? "[time, alpha]" : "[time, [x, y, z]]";
    if (!e[2].value.IsSequence() || e[2].value.size() == 0) {
      errors_.add(valueMark(e[2].key, e[2].value), "keys",
                  std::string("expected a list of keys such as ") + shape + ", got " + describe(e[2].value));
      return;
    }
    bool ok = true;
    for (const YAML::Node& k : e[2].value) {
      // Reading goes on after a bad key so that each one is reported. The time passed for the
      // order check is that of the last good key, or -1 for the first, which lets a key at 0
      // through.
      auto key = readKey(k, scalar, shape, s, t.keys.empty() ? -1.0 : t.keys.back().time);
      if (key) {
        t.keys.push_back(*key);
      } else {
        ok = false;
      }
    }
    // One bad key drops the whole track; a track with a gap would blend across it.
    if (ok) s.tracks.push_back(std::move(t));
  }

  // Reads one [time, value] pair and checks its time against the clip (0 and the full length are
  // both allowed) and against the previous key.
  std::optional<AnimKey> readKey(const YAML::Node& k, bool scalar, const char* shape, const AnimState& s,
                                 double previous) {
    auto bad = [&] {
      errors_.add(k.Mark(), "keys", std::string("expected a key ") + shape + ", got " + describe(k));
      return std::nullopt;
    };
    if (!k.IsSequence() || k.size() != 2 || !k[0].IsScalar()) return bad();
    auto time = yaml_read::parseNumber(k[0].Scalar());
    if (!time) return bad();
    AnimKey key;
    key.time = *time;
    if (key.time < 0 || key.time > s.length) {
      errors_.add(k[0].Mark(), "keys",
                  "a key at " + k[0].Scalar() + " s is outside the clip of \"" + s.name + "\" (0 to " +
                      trim(s.length) + " s)");
      return std::nullopt;
    }
    // Only going backwards is refused. After a key at 0.5, another at 0.5 is accepted, which is
    // how a step is written, while 0.4 is an error.
    if (key.time < previous) {
      errors_.add(k[0].Mark(), "keys",
                  "keys must be in time order: " + k[0].Scalar() + " s comes after " + trim(previous) + " s");
      return std::nullopt;
    }
    const YAML::Node v = k[1];
    if (scalar) {
      auto a = v.IsScalar() ? yaml_read::parseNumber(v.Scalar()) : std::nullopt;
      if (!a) return bad();
      // Alpha shares the Vec3 key type: it sits in x, with y and z at 0. Its range is not checked
      // here.
      key.value = {static_cast<float>(*a), 0, 0};
      return key;
    }
    if (!v.IsSequence() || v.size() != 3) return bad();
    float xyz[3];
    for (std::size_t i = 0; i < 3; ++i) {
      auto d = v[i].IsScalar() ? yaml_read::parseNumber(v[i].Scalar()) : std::nullopt;
      if (!d) return bad();
      xyz[i] = static_cast<float>(*d);
    }
    key.value = {xyz[0], xyz[1], xyz[2]};
    return key;
  }

  // Gathers the errors of all five keys before deciding, and adds the transition only if none
  // failed. State names become indexes into layer.states, so the layer's states must be complete
  // by now.
  void readTransition(const YAML::Node& node, AnimLayer& layer, const AnimationController& c) {
    if (!isMap(node, "transitions", "{from: Idle, to: Walk, when: moving}")) return;
    auto e = collect(node, kTransitionKeys, "a transition");
    AnimTransition t;
    bool ok = true;
    if (!e[0]) {
      errors_.add(node.Mark(), "from", "a transition needs \"from\" (a state, or any)");
      ok = false;
    } else if (auto n = name(e[0])) {
      // "any" skips the lookup and leaves t.from at its default.
      if (*n != kAnyName) {
        t.from = layer.state(*n);
        if (t.from < 0) {
          errors_.add(e[0].value.Mark(), "from", noState(*n, layer));
          ok = false;
        }
      }
    } else {
      ok = false;
    }
    if (!e[1]) {
      errors_.add(node.Mark(), "to", "a transition needs \"to\"");
      ok = false;
    } else if (auto n = name(e[1])) {
      t.to = layer.state(*n);
      if (t.to < 0) {
        errors_.add(e[1].value.Mark(), "to", noState(*n, layer));
        ok = false;
      }
    } else {
      ok = false;
    }
    if (e[2]) {
      if (e[2].value.IsScalar()) {
        ok = readCondition(e[2].value, c, t) && ok;
      } else if (e[2].value.IsSequence() && e[2].value.size() > 0) {
        // readCondition stands left of && on purpose: the other way round, the first bad condition
        // would stop the rest from being checked and reported. An empty list does not get here; it
        // is refused below.
        for (const YAML::Node& cond : e[2].value) ok = readCondition(cond, c, t) && ok;
      } else {
        errors_.add(valueMark(e[2].key, e[2].value), "when",
                    "expected a condition or a list of them, got " + describe(e[2].value));
        ok = false;
      }
    }
    if (e[3]) {
      if (auto v = number(e[3], 0, "an exit time of 0 or more")) {
        // A separate flag is needed because 0 is a valid exit time and could not also mean "none".
        t.hasExitTime = true;
        t.exitTime = *v;
      } else {
        ok = false;
      }
    }
    if (e[4]) {
      if (auto v = number(e[4], 0, "a blend of 0 or more seconds")) {
        t.blend = *v;
      } else {
        ok = false;
      }
    }
    // Testing `ok` first keeps this message from piling onto a transition that already has an
    // error.
    if (ok && !e[2] && !e[3]) {
      // It would be taken in every update the moment its state is entered.
      errors_.add(node.Mark(), "transitions", "a transition needs \"when\", \"exitTime\" or both");
      ok = false;
    }
    if (ok) layer.transitions.push_back(std::move(t));
  }

  // Parses one condition, resolves its parameter and checks that the test suits the parameter's
  // kind. It appends to t.conditions only on success. "speed > 0.5" becomes the index of speed,
  // Greater and a threshold of 0.5.
  bool readCondition(const YAML::Node& node, const AnimationController& c, AnimTransition& t) {
    const char* shapes = "a condition such as \"isOpen\", \"not isOpen\", \"speed > 0.5\" or \"speed < 0.5\"";
    if (!node.IsScalar()) {
      errors_.add(node.Mark(), "when", std::string("expected ") + shapes + ", got " + describe(node));
      return false;
    }
    std::vector<std::string> words;
    {
      std::istringstream in(node.Scalar());
      // Words are split at white space only, so the spaces around > and < are required:
      // "speed>0.5" is a single word and is looked up as a parameter of that name.
      for (std::string w; in >> w;) words.push_back(w);
    }
    AnimCondition cond;
    std::string param;
    // A lone name leaves cond.kind at its default; the other two shapes set it.
    if (words.size() == 1) {
      param = words[0];
    } else if (words.size() == 2 && words[0] == "not") {
      param = words[1];
      cond.kind = ConditionKind::IsFalse;
    } else if (words.size() == 3 && (words[1] == ">" || words[1] == "<") &&
               yaml_read::parseNumber(words[2])) {
      param = words[0];
      cond.kind = words[1] == ">" ? ConditionKind::Greater : ConditionKind::Less;
      cond.threshold = static_cast<float>(*yaml_read::parseNumber(words[2]));
    } else {
      errors_.add(node.Mark(), "when", std::string("expected ") + shapes + ", got " + describe(node));
      return false;
    }
    cond.parameter = c.parameter(param);
    if (cond.parameter < 0) {
      std::string hint = suggest(param, namesOf(c.parameters));
      if (hint.empty())
        hint = c.parameters.empty() ? "; the controller has no parameters"
                                    : "; its parameters are " + listOf(namesOf(c.parameters));
      errors_.add(node.Mark(), "when", "no parameter \"" + param + "\"" + hint);
      return false;
    }
    const ParamKind kind = c.parameters[static_cast<std::size_t>(cond.parameter)].kind;
    const bool compares = cond.kind == ConditionKind::Greater || cond.kind == ConditionKind::Less;
    const char* wrong = nullptr;
    // Floats can only be compared, bools only tested plain or with "not", and triggers only named
    // alone. The last check below is needed because "not jump" is no comparison and passes the
    // first two.
    if (kind == ParamKind::Float && !compares) wrong = "is a float: compare it, as in \"speed > 0.5\"";
    if (kind != ParamKind::Float && compares)
      wrong = kind == ParamKind::Bool ? "is a bool: test it, as in \"isOpen\" or \"not isOpen\""
                                      : "is a trigger: name it alone";
    if (kind == ParamKind::Trigger && cond.kind == ConditionKind::IsFalse)
      wrong = "is a trigger: name it alone";
    if (wrong) {
      errors_.add(node.Mark(), "when", "parameter \"" + param + "\" " + wrong);
      return false;
    }
    t.conditions.push_back(cond);
    return true;
  }

  FileErrors& errors_;
};

// All or nothing: any error counted for this file discards the controller, so a non-null result
// has passed every check in Reader.
std::shared_ptr<const AnimationController> finish(const YAML::Node& root, FileErrors& errors) {
  Reader reader(errors);
  auto c = reader.read(root);
  if (errors.count() > 0) return nullptr;
  return c;
}

// Needed because parts are read in order of dependency, not of position; a bad transition written
// above the states is found after them. Errors at the same place keep the order they were found
// in.
void sortErrors(std::vector<SceneError>& errors) {
  std::stable_sort(errors.begin(), errors.end(), [](const SceneError& a, const SceneError& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
}

}  // namespace

// Empties `errors` first, so afterwards it describes this call alone. `file` only labels the
// controller and its messages; nothing is opened. Text that is not valid YAML gives one error at
// the parser's position and null.
std::shared_ptr<const AnimationController> parseController(std::string_view text, const std::string& file,
                                                           std::vector<SceneError>& errors) {
  errors.clear();
  FileErrors fe(file, errors);
  YAML::Node root;
  try {
    root = yaml_read::loadNodes(std::string(text));
  } catch (const YAML::Exception& e) {
    fe.add(e.mark, "", "not valid YAML: " + e.msg);
    return nullptr;
  }
  auto c = finish(root, fe);
  sortErrors(errors);
  return c;
}

std::shared_ptr<const AnimationController> loadControllerFile(const std::string& path,
                                                              std::vector<SceneError>& errors) {
  errors.clear();
  FileErrors fe(path, errors);
  YAML::Node root;
  // If loading fails there is no tree to read, so this returns before the Reader is involved.
  if (!yaml_read::loadFile(path, fe, root, AssetKind::Controller)) return nullptr;
  auto c = finish(root, fe);
  sortErrors(errors);
  return c;
}

namespace {

// A local static is built on first use, so the list is ready even if a controller is loaded while
// other statics are still being set up.
std::vector<SceneError>& faults() {
  static std::vector<SceneError> list;
  return list;
}

}  // namespace

// Refers to the live list, which covers only controllers loaded through sharedController. A later
// failing load appends to it, so do not hold iterators or element references across such a call.
const std::vector<SceneError>& sharedControllerFaults() { return faults(); }

std::shared_ptr<const AnimationController> sharedController(const std::string& path) {
  // Process-wide: a controller is the same data in every scene that uses it.
  static std::unordered_map<std::string, std::shared_ptr<const AnimationController>> cache;
  // Makes different spellings share one entry: "anim/../anim/door.yaml" and "anim/door.yaml" have
  // the same key. The clean-up is purely textual, so a symbolic link or an absolute form of the
  // same path gets an entry of its own.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::vector<SceneError> errors;
  auto c = loadControllerFile(key, errors);
  for (const SceneError& e : errors) Log::error(e.text());
  faults().insert(faults().end(), errors.begin(), errors.end());
  // A null result is stored too, so a broken file is read, logged and added to the faults once,
  // and later calls return null straight away. Changes to a file after its first load are not
  // picked up while the process runs.
  cache.emplace(key, c);
  return c;
}

}  // namespace prowl
