// Fuzz target: bytes as a body's look file (first byte even) or a clip file
// (odd), parsed and, when they parse, used the way a rig and the renderer
// use them: the skeleton and the mesh of a look, every track of a clip
// sampled in and out of its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/body_look.h"
#include "platform/anim/rig_clips.h"
#include "platform/core/log.h"
#include "platform/render/mesh/body_mesh.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<prowl::SceneError> errors;
  if (data[0] % 2 == 0) {
    if (auto look = prowl::parseBodyLook(text, "Fuzzed.yaml", errors)) {
      (void)prowl::skeletonOf(*look);
      const prowl::MeshData mesh = prowl::bodyMesh(*look);
      if (mesh.bones.size() != mesh.positions.size()) std::abort();
      for (std::uint8_t b : mesh.bones)
        if (b >= prowl::kBoneCount) std::abort();
    }
  } else if (auto clips = prowl::parseRigClips(text, "Fuzzed.yaml", errors)) {
    for (const prowl::RigGait& g : clips->gaits)
      if (!(g.duty > 0 && g.duty < 1) || !(g.stride > 0)) std::abort();
    for (const prowl::RigClip& c : clips->clips)
      for (const prowl::RigTrack& t : c.tracks)
        for (float at : {-1.0f, 0.0f, 0.37f, 1.0f, 2.0f})
          for (bool loop : {false, true}) (void)t.sample(at, loop);
  }
  for (const prowl::SceneError& e : errors) (void)e.text();
  prowl::Log::clear();
  return 0;
}
