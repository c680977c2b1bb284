/*
 * Reads clip files into RigClips and samples the keyed tracks that result. A Reader walks the YAML
 * tree, filling one RigClips and noting faults as it goes rather than stopping at the first. A
 * base file is read by a nested Reader into that same RigClips, so entries with the same name
 * replace one another in the order they are read. Names that point from clip to clip are checked
 * after everything is in. A single fault makes the entry points return null, and the shared loader
 * remembers that result by path.
 */
#include "platform/anim/rig_clips.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/anim/rig_yaml.h"
#include "platform/core/log.h"

namespace prowl {

namespace {

// Weight for a blend between two keys: 0 at 0 and 1 at 1, with no slope at either end, so motion
// slows into a key and out of it. A quarter of the way gives 0.0625 * 2.5, about 0.16.
float ease(float t) { return t * t * (3 - 2 * t); }

}  // namespace

// Finds the two keys around `t` and eases between them; an empty track gives zero, a single key
// holds throughout. When looping, the gap after the last key and the one before the first are a
// single segment across the seam. With keys at 0.2 and 0.8 it is 0.4 long: t = 0.9 lies 0.25 along
// it and t = 0.1 lies 0.75 along it.
Vec3 RigTrack::sample(float t, bool loop) const {
  if (at.empty()) return {};
  const std::size_t n = at.size();
  if (n == 1) return value[0];
  if (t <= at.front()) {
    if (!loop) return value.front();
    // Keys at both 0 and 1 leave no room across the seam, so the span is 0; the guard avoids
    // dividing by it and gives the first key's value.
    const float span = at.front() + 1 - at.back();
    return lerp(value.back(), value.front(), span > 0 ? ease((t + 1 - at.back()) / span) : 1);
  }
  // `t` is past the first key here, so the first key not before `t` closes the segment and i - 1
  // is a valid index for its start.
  for (std::size_t i = 1; i < n; ++i) {
    if (t > at[i]) continue;
    const float span = at[i] - at[i - 1];
    return span > 0 ? lerp(value[i - 1], value[i], ease((t - at[i - 1]) / span)) : value[i];
  }
  if (!loop) return value.back();
  const float span = at.front() + 1 - at.back();
  return lerp(value.back(), value.front(), span > 0 ? ease((t - at.back()) / span) : 1);
}

// The pointer points into `clips`, so it holds only while that vector is neither changed nor
// destroyed.
const RigClip* RigClips::clip(std::string_view name) const {
  for (const RigClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

namespace {

using yaml_read::describe;
using yaml_read::valueMark;

const std::vector<std::string_view> kTopKeys{"base", "gaits", "clips"};
// The order matters: readGaits turns a position in this list into a slot, counting from "duty" at
// position 3. A new number goes at the end here and at the end of `slots`.
const std::vector<std::string_view> kGaitKeys{"name", "from", "feet", "duty", "stride",
                                              "lift", "bob",  "flex", "sway", "nod"};
const std::vector<std::string_view> kClipKeys{"gait", "moving", "instead", "keys"};
const std::vector<std::string_view> kInsteadKeys{"when", "clip"};

// The words a key of a clip may hold, used for the hint when a name is unknown.
std::vector<std::string_view> keyNames() {
  std::vector<std::string_view> names{"at", "offset"};
  names.insert(names.end(), kBoneNames.begin(), kBoneNames.end());
  return names;
}

// Reads one file of a chain of bases. `depth_` is 0 for the file asked for and one more for each
// base below it; the error list is borrowed and must outlive the reader.
class Reader {
 public:
  Reader(yaml_read::FileErrors& errors, int depth) : fe_(errors), depth_(depth) {}

  void read(const YAML::Node& root, RigClips& out) {
    if (!root.IsMap()) {
      fe_.add(root.Mark(), "", "expected a map with \"gaits\" and \"clips\", got " + describe(root));
      return;
    }
    yaml_read::forEachKey(root, fe_,
                          [&](const std::string& name, const YAML::Node& key, const YAML::Node& v) {
                            if (name == "base") return readBase(key, v, out);
                            if (name == "gaits") return readGaits(key, v, out);
                            if (name == "clips") return readClips(key, v, out);
                            rig_yaml::unknownKey(fe_, key, kTopKeys, "a clip file");
                          });
    // Checked by the outermost reader alone, since a base may name a clip that the file built on
    // it supplies.
    if (depth_ == 0)
      for (const RigClip& c : out.clips)
        if (!c.moving.empty() && !out.clip(c.moving))
          fe_.add(root.Mark(), "moving",
                  "clip \"" + c.name + "\" hands over to \"" + c.moving + "\", which is no clip here");
    if (depth_ == 0)
      for (const RigClip& c : out.clips) {
        // Giving way goes one step deep: the clip named here may not have an "instead" of its own,
        // nor be this same clip. If swim gives way to walk and walk to trot, swim is at fault.
        if (c.insteadClip.empty()) continue;
        const RigClip* other = out.clip(c.insteadClip);
        if (!other)
          fe_.add(root.Mark(), "instead",
                  "clip \"" + c.name + "\" gives way to \"" + c.insteadClip + "\", which is no clip here");
        else if (!other->insteadClip.empty() || other == &c)
          fe_.add(root.Mark(), "instead",
                  "clip \"" + c.name + "\" gives way to \"" + c.insteadClip + "\", which gives way itself");
      }
    // Gaits may come from several files in whatever order, while RigClips promises them by rising
    // `from`. Being stable, the sort keeps gaits with equal `from` in the order they had.
    std::stable_sort(out.gaits.begin(), out.gaits.end(),
                     [](const RigGait& a, const RigGait& b) { return a.from < b.from; });
  }

 private:
  void readBase(const YAML::Node& key, const YAML::Node& v, RigClips& out) {
    if (!v.IsScalar() || v.Scalar().empty()) {
      fe_.add(valueMark(key, v), "base", "expected a file name, got " + describe(v));
      return;
    }
    // Ends a chain that loops, such as a file naming itself. The first file is depth 0, so five
    // bases in a row are read and a sixth is refused.
    if (depth_ > 4) {
      fe_.add(valueMark(key, v), "base", "too many bases in a row (does a file name itself?)");
      return;
    }
    // A base is content like the file that names it: beside it or below,
    // never reached by an absolute path or a climb out of its folder.
    const std::filesystem::path written(v.Scalar());
    // is_absolute alone is not enough on Windows, where "C:x" and "/x" are not absolute yet still
    // leave the folder when joined to it.
    if (written.is_absolute() || written.has_root_name() || written.has_root_directory()) {
      fe_.add(valueMark(key, v), "base",
              "\"" + v.Scalar() + "\" is an absolute path; a base is named from the clip file's folder");
      return;
    }
    // One ".." part is enough to refuse the name, even in "a/../b", which would end up back
    // inside.
    for (const std::filesystem::path& part : written)
      if (part == "..") {
        fe_.add(valueMark(key, v), "base",
                "\"" + v.Scalar() + "\" leads out of the clip file's folder; a base lies in it or below it");
        return;
      }
    // The folder comes from the name the errors carry, so text handed to parseRigClips finds its
    // bases by the `file` given with it.
    const std::string path = (std::filesystem::path(fe_.file()).parent_path() / written).string();
    // The base gets its own error list, so its faults reach the naming file as one error at the
    // "base" key. That error is enough to drop the whole result, including whatever the base had
    // already put into `out`.
    std::vector<SceneError> baseErrors;
    yaml_read::FileErrors be(path, baseErrors);
    YAML::Node root;
    if (rig_yaml::load(be, nullptr, path, AssetKind::Clips, root)) Reader(be, depth_ + 1).read(root, out);
    if (!baseErrors.empty())
      fe_.add(valueMark(key, v), "base", "the base file has faults; the first: " + baseErrors.front().text());
  }

  void readGaits(const YAML::Node& key, const YAML::Node& v, RigClips& out) {
    if (!v.IsSequence()) {
      fe_.add(valueMark(key, v), "gaits", "expected a list of gaits, got " + describe(v));
      return;
    }
    for (const YAML::Node& g : v) {
      if (!g.IsMap()) {
        fe_.add(g.Mark(), "gaits",
                "expected a gait such as {name: walk, feet: [0, 0.25, 0.5, 0.75]}, got " + describe(g));
        continue;
      }
      RigGait gait;
      yaml_read::forEachKey(
          g, fe_, [&](const std::string& name, const YAML::Node& k, const YAML::Node& value) {
            if (name == "name") {
              if (value.IsScalar()) gait.name = value.Scalar();
              return;
            }
            if (name == "feet") {
              if (!value.IsSequence() || value.size() != 4) {
                fe_.add(valueMark(k, value), "feet",
                        "expected four touchdowns (hind left, fore left, hind right, fore right), got " +
                            describe(value));
                return;
              }
              // Touchdowns wrap into one cycle: 1.25 becomes 0.25 and -0.25 becomes 0.75. The
              // order is that of the message above, not the leg numbers Rig uses.
              for (std::size_t i = 0; i < 4; ++i)
                if (auto f = rig_yaml::number(fe_, k, value[i])) gait.feet[i] = *f - std::floor(*f);
              return;
            }
            // Must stay in step with kGaitKeys: "from" is slot 0, and the rest follow in the
            // list's order from "duty" on.
            float* const slots[] = {&gait.from, &gait.duty, &gait.stride, &gait.lift,
                                    &gait.bob,  &gait.flex, &gait.sway,   &gait.nod};
            // The search starts past "name", "from" and "feet"; the first and last are dealt with
            // above, and "from" is tested by itself.
            const auto it = std::find(kGaitKeys.begin() + 3, kGaitKeys.end(), name);
            if (name != "from" && it == kGaitKeys.end())
              return rig_yaml::unknownKey(fe_, k, kGaitKeys, "a gait");
            // "duty" is at position 3 and lands in slot 1; "nod" is at 9 and lands in slot 7.
            const auto index = name == "from" ? 0 : static_cast<std::size_t>(it - kGaitKeys.begin()) - 2;
            if (auto f = rig_yaml::number(fe_, k, value)) *slots[index] = *f;
          });
      // Judged once the whole gait is read, as its fields come in no set order. Both limits are
      // themselves refused, and a refused gait is not stored.
      if (gait.duty <= 0.05f || gait.duty >= 0.95f)
        fe_.add(g.Mark(), "duty",
                "a gait's duty is the share of the cycle a foot is down: between 0.05 and 0.95");
      else if (gait.stride <= 0)
        fe_.add(g.Mark(), "stride", "a gait needs a stride above 0");
      else
        replace(out.gaits, std::move(gait));
    }
  }

  // Swaps the whole item and merges nothing: a gait that replaces one from a base takes the
  // defaults, not the base's numbers, for fields it leaves out. The old place in the list is kept.
  template <class T>
  static void replace(std::vector<T>& list, T item) {
    for (T& old : list)
      if (old.name == item.name) {
        old = std::move(item);
        return;
      }
    list.push_back(std::move(item));
  }

  void readClips(const YAML::Node& key, const YAML::Node& v, RigClips& out) {
    if (!v.IsMap()) {
      fe_.add(valueMark(key, v), "clips", "expected a map of state names to clips, got " + describe(v));
      return;
    }
    yaml_read::forEachKey(v, fe_, [&](const std::string& name, const YAML::Node& k, const YAML::Node& body) {
      RigClip clip;
      clip.name = name;
      if (!body.IsMap()) {
        fe_.add(valueMark(k, body), name,
                "expected a clip such as {gait: true, keys: [...]}, got " + describe(body));
        return;
      }
      yaml_read::forEachKey(
          body, fe_, [&](const std::string& field, const YAML::Node& fk, const YAML::Node& fv) {
            if (field == "gait") {
              if (auto b = rig_yaml::flag(fe_, fk, fv)) clip.gait = *b;
            } else if (field == "moving") {
              if (fv.IsScalar() && !fv.Scalar().empty())
                clip.moving = fv.Scalar();
              else
                fe_.add(valueMark(fk, fv), "moving", "expected the name of a clip, got " + describe(fv));
            } else if (field == "instead") {
              readInstead(fk, fv, clip);
            } else if (field == "keys") {
              readKeys(fk, fv, clip);
            } else {
              rig_yaml::unknownKey(fe_, fk, kClipKeys, "a clip");
            }
          });
      // Stored even if some of its fields had faults, so that other clips naming it find it and
      // add no misleading error.
      replace(out.clips, std::move(clip));
    });
  }

  // Sets the parameter and the clip as a pair. Whether the clip exists is left to read(), since it
  // may come later in the file.
  void readInstead(const YAML::Node& key, const YAML::Node& v, RigClip& clip) {
    if (!v.IsMap()) {
      fe_.add(valueMark(key, v), "instead", "expected {when: PARAMETER, clip: NAME}, got " + describe(v));
      return;
    }
    yaml_read::forEachKey(v, fe_, [&](const std::string& field, const YAML::Node& fk, const YAML::Node& fv) {
      if (field != "when" && field != "clip")
        return rig_yaml::unknownKey(fe_, fk, kInsteadKeys, "an instead");
      if (!fv.IsScalar() || fv.Scalar().empty()) {
        fe_.add(valueMark(fk, fv), field,
                std::string("expected the name of a ") + (field == "when" ? "bool parameter" : "clip") +
                    ", got " + describe(fv));
        return;
      }
      (field == "when" ? clip.insteadWhen : clip.insteadClip) = fv.Scalar();
    });
    // True when exactly one of the two is set. Both are then cleared, so read() does not go on to
    // check half a pair.
    if (clip.insteadWhen.empty() != clip.insteadClip.empty()) {
      fe_.add(valueMark(key, v), "instead", "needs both \"when\" and \"clip\"");
      clip.insteadWhen.clear();
      clip.insteadClip.clear();
    }
  }

  // Spreads the list of keys over one track per bone. A key adds to the tracks of the bones it
  // names and leaves the others alone, so bones may have different numbers of keys.
  void readKeys(const YAML::Node& key, const YAML::Node& v, RigClip& clip) {
    if (!v.IsSequence()) {
      fe_.add(valueMark(key, v), "keys",
              "expected a list of keys such as {at: 0.5, neck: [40, 0, 0]}, got " + describe(v));
      return;
    }
    static const std::vector<std::string_view> names = keyNames();
    for (const YAML::Node& k : v) {
      if (!k.IsMap() || !k["at"]) {
        fe_.add(k.Mark(), "keys", "a key needs its place \"at\" (0 to 1) and the bones it turns");
        continue;
      }
      // Two passes, because "at" may be written after the bones it places. -1 stands for no usable
      // place; the key is then skipped, its error already noted.
      float at = -1;
      yaml_read::forEachKey(k, fe_, [&](const std::string& name, const YAML::Node& nk, const YAML::Node& nv) {
        if (name != "at") return;
        const std::optional<float> share = rig_yaml::number(fe_, nk, nv);
        if (!share) return;
        if (*share < 0 || *share > 1)
          fe_.add(valueMark(nk, nv), "at", "expected a share of the state from 0 to 1, got " + describe(nv));
        else
          at = *share;
      });
      if (at < 0) continue;
      yaml_read::forEachKey(k, fe_, [&](const std::string& name, const YAML::Node& nk, const YAML::Node& nv) {
        if (name == "at") return;
        // The shift has the slot just past the bones, which is why `tracks` holds one more than
        // kBoneCount.
        const int bone = name == "offset" ? kOffsetTrack : boneIndex(name);
        if (bone < 0) return rig_yaml::unknownKey(fe_, nk, names, "a key");
        const auto value = rig_yaml::vec3(fe_, nk, nv);
        if (!value) return;
        RigTrack& t = clip.tracks[static_cast<std::size_t>(bone)];
        // Order is kept per track: after neck at 0.5, neck at 0.2 is a fault, but another bone's
        // first key may sit at 0.2. RigTrack::sample relies on rising places to find its segment.
        if (!t.at.empty() && at <= t.at.back()) {
          fe_.add(valueMark(nk, nv), name, "keys of a bone must come in rising \"at\" order");
          return;
        }
        t.at.push_back(at);
        t.value.push_back(*value);
      });
    }
  }

  yaml_read::FileErrors& fe_;
  int depth_;
};

// With `text` null the file is loaded from `file`; otherwise `file` just names the text. Old
// errors are cleared first, and the caller gets a result without faults or null, not a partly read
// one.
std::shared_ptr<const RigClips> read(const std::string* text, const std::string& file,
                                     std::vector<SceneError>& errors) {
  errors.clear();
  yaml_read::FileErrors fe(file, errors);
  YAML::Node root;
  if (!rig_yaml::load(fe, text, file, AssetKind::Clips, root)) return nullptr;
  auto clips = std::make_shared<RigClips>();
  clips->file = file;
  Reader(fe, 0).read(root, *clips);
  if (fe.count() > 0) return nullptr;
  return clips;
}

}  // namespace

std::shared_ptr<const RigClips> parseRigClips(std::string_view text, const std::string& file,
                                              std::vector<SceneError>& errors) {
  // The loader takes a pointer to a std::string, which a string_view cannot give.
  const std::string copy(text);
  return read(&copy, file, errors);
}

std::shared_ptr<const RigClips> loadRigClipsFile(const std::string& path, std::vector<SceneError>& errors) {
  return read(nullptr, path, errors);
}

// Nulls are cached too, so a missing or faulty file is tried and logged once; changes to a file on
// disk are not seen after its first use.
std::shared_ptr<const RigClips> sharedRigClips(const std::string& path) {
  static std::unordered_map<std::string, std::shared_ptr<const RigClips>> cache;
  // Makes spellings such as "a/./b.yaml" and "a/b.yaml" share one entry. It works on the text
  // alone, so links on disk are not followed.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::vector<SceneError> errors;
  auto clips = read(nullptr, key, errors);
  for (const SceneError& e : errors) Log::error(e.text());
  cache.emplace(key, clips);
  return clips;
}

}  // namespace prowl
