/*
 * Turns look text in YAML into a checked BodyLook, and a BodyLook into the rest skeleton that rigs
 * pose. Both entry points go through read: parseBodyLook hands it text, while sharedBodyLook hands
 * it only a path and keeps the result for the whole process. Faults are gathered rather than
 * stopping at the first bad key, and a single one makes the result null.
 */
#include "platform/anim/body_look.h"

#include <filesystem>
#include <unordered_map>

#include "platform/anim/rig_yaml.h"
#include "platform/core/log.h"

namespace prowl {

// Listed in the order of Bone, because a position here is used as the bone's index.
const std::array<std::string_view, kBoneCount> kBoneNames = {
    "body",   "chest", "neck",   "head",  "jaw",    "tail",  "tailTip", "legFL",
    "kneeFL", "legFR", "kneeFR", "legHL", "kneeHL", "legHR", "kneeHR"};
// A parent comes before its children, so Rig::compose can place all bones in one ascending pass.
// KneeFR (10) hangs from LegFR (9), which hangs from Chest (1).
const std::array<int, kBoneCount> kBoneParents = {-1, 0, 1, 2, 3, 0, 5, 1, 7, 1, 9, 0, 11, 0, 13};

int boneIndex(std::string_view name) {
  for (int i = 0; i < kBoneCount; ++i)
    if (kBoneNames[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

// Builds everything unscaled from the ground up, then scales at the end. With the default look the
// torso's centre is at 0.7 + 0.5 / 2 = 0.95, the hips are at 0.95 - 0.075 = 0.875 and the knees at
// half that, 0.4375.
Skeleton skeletonOf(const BodyLook& a) {
  Skeleton s;
  const float torsoY = a.legLength + a.bodyHeight / 2;
  const float halfL = a.bodyLength / 2;
  const auto at = [&](Bone b) -> Vec3& { return s.joint[static_cast<std::size_t>(b)]; };
  at(Bone::Body) = {0, torsoY, 0};
  // Chest shares the Body's joint, so the front half of the torso turns about the torso's centre.
  at(Bone::Chest) = {0, torsoY, 0};
  at(Bone::Neck) = {0, torsoY + a.bodyHeight * 0.15f, halfL * 0.75f};
  const float ang = a.neckAngle * kDegToRad;
  // The neck is taken as at least 0.3 of the body's height, so a look with neckLength 0 still
  // keeps the head's joint apart from the neck's.
  at(Bone::Head) =
      at(Bone::Neck) + Vec3{0, std::sin(ang), std::cos(ang)} * std::max(a.neckLength, a.bodyHeight * 0.3f);
  at(Bone::Jaw) = at(Bone::Head) + Vec3{0, -a.headSize * 0.2f, a.headLength * 0.1f};
  at(Bone::Tail) = {0, torsoY + a.bodyHeight * (a.sprawled ? 0 : 0.2f), -halfL * 0.95f};
  const Vec3 tailTip = at(Bone::Tail) + Vec3{0, a.sprawled ? -a.bodyHeight * 0.3f : -a.tailLength * 0.7f,
                                             -a.tailLength * (a.sprawled ? 1.0f : 0.6f)};
  // The bone's joint sits halfway along the tail, where it bends, not at the tail's end.
  at(Bone::TailTip) = lerp(at(Bone::Tail), tailTip, 0.5f);
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the side and i >= 2 the hind pair, giving fore left, fore right, hind left,
    // hind right; left is -x.
    const bool right = (i & 1) != 0, hind = i >= 2;
    const float sx = right ? 1.0f : -1.0f, sz = hind ? -1.0f : 1.0f;
    const Vec3 hip{sx * (a.bodyWidth / 2 - a.legRadius * 1.2f), torsoY - a.bodyHeight * 0.15f,
                   sz * (halfL - a.legRadius * 2.0f)};
    Vec3 foot{hip.x, 0, hip.z};
    Vec3 knee{hip.x, (hip.y + foot.y) / 2, hip.z};
    // A splayed leg runs level from the hip out to the knee, then straight down to the foot.
    if (a.sprawled) {
      foot.x = sx * (a.bodyWidth / 2 + a.legLength * 1.5f);
      knee = {foot.x, hip.y, hip.z};
    }
    // Each leg takes two consecutive bones, upper then knee: i = 2 gives 7 + 4 = 11, LegHL.
    const auto leg = static_cast<std::size_t>(Bone::LegFL) + static_cast<std::size_t>(i) * 2;
    s.joint[leg] = hip;
    s.joint[leg + 1] = knee;
    s.foot[static_cast<std::size_t>(i)] = foot;
  }
  // One leg stands for all four, as they differ only in the signs of x and z. The lengths are
  // measured before the joints are scaled; measured afterwards, the multiplication below would
  // apply the scale twice.
  s.upperLeg = (at(Bone::KneeFL) - at(Bone::LegFL)).length();
  s.lowerLeg = (s.foot[0] - at(Bone::KneeFL)).length();
  for (Vec3& j : s.joint) j = j * a.scale;
  for (Vec3& f : s.foot) f = f * a.scale;
  s.upperLeg *= a.scale;
  s.lowerLeg *= a.scale;
  return s;
}

namespace {

// The first eleven keys must stay in the order of the lengths array in read, which is indexed by
// position here; the later ones are matched by name.
const std::vector<std::string_view> kKeys{
    "bodyLength", "bodyHeight", "bodyWidth",  "legLength", "legRadius",  "neckLength",  "neckAngle",
    "headLength", "headSize",   "tailLength", "earSize",   "main",       "second",      "hoof",
    "coat",       "sprawled",   "mane",       "horn",      "hornLength", "trunkLength", "scale"};
// Both lists follow the order of their enums, Coat and Horn, since the choice made is cast
// straight to the enum.
const std::vector<std::string_view> kCoats{"plain", "stripes", "patches", "spots", "wool"};
const std::vector<std::string_view> kHorns{"none", "antlers", "curved", "nose", "tusks"};

std::shared_ptr<const BodyLook> read(const std::string* text, const std::string& file,
                                     std::vector<SceneError>& errors) {
  errors.clear();
  yaml_read::FileErrors fe(file, errors);
  YAML::Node root;
  if (!rig_yaml::load(fe, text, file, AssetKind::Look, root)) return nullptr;
  if (!root.IsMap()) {
    fe.add(root.Mark(), "",
           "expected a map of a body's proportions and colours, got " + yaml_read::describe(root));
    return nullptr;
  }
  // Starts from the defaults in BodyLook, so a key left out keeps its default value.
  auto look = std::make_shared<BodyLook>();
  look->file = file;
  float* const lengths[] = {&look->bodyLength, &look->bodyHeight, &look->bodyWidth, &look->legLength,
                            &look->legRadius,  &look->neckLength, &look->neckAngle, &look->headLength,
                            &look->headSize,   &look->tailLength, &look->earSize};
  yaml_read::forEachKey(
      root, fe, [&](const std::string& name, const YAML::Node& key, const YAML::Node& value) {
        const auto it = std::find(kKeys.begin(), kKeys.end(), name);
        if (it == kKeys.end()) return rig_yaml::unknownKey(fe, key, kKeys, "a look");
        const auto index = static_cast<std::size_t>(it - kKeys.begin());
        if (index < std::size(lengths)) {
          if (auto v = rig_yaml::number(fe, key, value)) {
            // Only the neck's angle may be negative (a head carried low).
            if (*v < 0 && name != "neckAngle")
              fe.add(yaml_read::valueMark(key, value), name,
                     "expected 0 or more, got " + yaml_read::describe(value));
            else
              *lengths[index] = *v;
          }
        } else if (name == "main" || name == "second" || name == "hoof") {
          if (auto c = rig_yaml::color(fe, key, value))
            (name == "main" ? look->main : name == "second" ? look->second : look->hoof) = *c;
        } else if (name == "coat") {
          if (auto c = rig_yaml::choice(fe, key, value, kCoats)) look->coat = static_cast<BodyLook::Coat>(*c);
        } else if (name == "horn") {
          if (auto c = rig_yaml::choice(fe, key, value, kHorns)) look->horn = static_cast<BodyLook::Horn>(*c);
        } else if (name == "sprawled" || name == "mane") {
          if (auto b = rig_yaml::flag(fe, key, value)) (name == "mane" ? look->mane : look->sprawled) = *b;
        } else if (auto v = rig_yaml::number(fe, key, value)) {
          // A scale of 0 or less is a fault, but a negative hornLength or trunkLength is quietly
          // raised to 0.
          if (name == "scale" && *v <= 0)
            fe.add(yaml_read::valueMark(key, value), name,
                   "expected a scale above 0, got " + yaml_read::describe(value));
          else
            (name == "scale"        ? look->scale
             : name == "hornLength" ? look->hornLength
                                    : look->trunkLength) = std::max(*v, 0.0f);
        }
      });
  // Checked once all keys are read, since the test for each key lets 0 through. A negative length
  // was refused there and left the default in place, so it is not reported again here.
  if (look->bodyLength <= 0 || look->bodyHeight <= 0 || look->legLength < 0)
    fe.add(root.Mark(), "bodyLength", "a body needs a length and a height above 0");
  if (fe.count() > 0) return nullptr;
  return look;
}

}  // namespace

std::shared_ptr<const BodyLook> parseBodyLook(std::string_view text, const std::string& file,
                                              std::vector<SceneError>& errors) {
  const std::string copy(text);
  return read(&copy, file, errors);
}

std::shared_ptr<const BodyLook> sharedBodyLook(const std::string& path) {
  // Process-wide: a look is the same data in every scene that uses it.
  static std::unordered_map<std::string, std::shared_ptr<const BodyLook>> cache;
  // Normalising lets different spellings share one entry: "looks/./a.yaml" and "looks/a.yaml" give
  // the same key. It works on the text alone, so a relative and an absolute path to one file stay
  // separate entries.
  const std::string key = std::filesystem::path(path).lexically_normal().string();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::vector<SceneError> errors;
  auto look = read(nullptr, key, errors);
  for (const SceneError& e : errors) Log::error(e.text());
  // A null look is stored too, so the lookup above finds it and a faulty file is not read again;
  // an edited file is likewise not picked up while the process runs.
  cache.emplace(key, look);
  return look;
}

}  // namespace prowl
