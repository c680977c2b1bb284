// What a four-legged body looks like and how it is jointed: the proportions
// and coat a look file gives (content/looks/*.yaml), and the skeleton that
// follows from them. A body faces +z with its feet on y = 0 and the torso
// centred on x = z = 0; lengths are metres before `scale`.
//
// Every body has the same bones, so one clip file can pose any of them; a
// bone's rest frame is its joint's place with no rotation, so a vertex of a
// rigid part moves by (bone's posed frame) × (minus the joint's rest place).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene_file.h"

namespace prowl {

enum class Bone : std::uint8_t {
  Body,  // hips and the rear half of the torso; the root
  Chest,
  Neck,
  Head,
  Jaw,
  Tail,
  TailTip,
  LegFL,  // upper fore left, then its lower part; fore right; hind left; hind right
  KneeFL,
  LegFR,
  KneeFR,
  LegHL,
  KneeHL,
  LegHR,
  KneeHR,
};
inline constexpr int kBoneCount = 15;
// The names clip files use, by bone.
extern const std::array<std::string_view, kBoneCount> kBoneNames;
// The parent of each bone; -1 for the root.
extern const std::array<int, kBoneCount> kBoneParents;
// -1 when the name is no bone.
int boneIndex(std::string_view name);

struct BodyLook {
  enum class Coat { Plain, Stripes, Patches, Spots, Wool };
  enum class Horn { None, Antlers, Curved, Nose, Tusks };
  std::string file;
  float bodyLength = 1.2f;  // torso, nose and tail excluded
  float bodyHeight = 0.5f;  // torso depth
  float bodyWidth = 0.4f;
  float legLength = 0.7f;  // ground to the torso's underside
  float legRadius = 0.06f;
  float neckLength = 0.4f;
  float neckAngle = 40;  // degrees above horizontal
  float headLength = 0.4f;
  float headSize = 0.25f;  // head depth and width
  float tailLength = 0.4f;
  float earSize = 0.1f;
  Color main{0.7f, 0.5f, 0.3f, 1};
  Color second{0.9f, 0.85f, 0.75f, 1};  // belly, pattern, mane
  Color hoof{0.2f, 0.15f, 0.1f, 1};
  Coat coat = Coat::Plain;
  bool sprawled = false;  // legs splayed to the sides, body low
  bool mane = false;      // a ring of the second colour round the neck
  float hornLength = 0;
  Horn horn = Horn::None;
  float trunkLength = 0;
  float scale = 1;  // applied to the whole body
};

// Joint places at rest, in the body's frame (scale applied).
struct Skeleton {
  std::array<Vec3, kBoneCount> joint{};
  // Where each leg's foot is at rest, below its knee.
  std::array<Vec3, 4> foot{};
  float upperLeg = 0, lowerLeg = 0;  // segment lengths (scaled)
};
Skeleton skeletonOf(const BodyLook& look);

// Parses look text; `file` names it in errors. Null, with every fault in
// `errors`, when the text has any.
std::shared_ptr<const BodyLook> parseBodyLook(std::string_view text, const std::string& file,
                                              std::vector<SceneError>& errors);
// The look of a file, read on first use and shared afterwards. A file with
// faults has them logged as errors once and gives null from then on.
std::shared_ptr<const BodyLook> sharedBodyLook(const std::string& path);

}  // namespace prowl
