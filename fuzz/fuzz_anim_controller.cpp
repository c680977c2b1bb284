// Fuzz target: bytes as an animation controller file, parsed and, when it
// parses, sampled the way a state machine reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_controller.h"
#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<prowl::SceneError> errors;
  auto controller = prowl::parseController(text, "Fuzzed.yaml", errors);
  for (const prowl::SceneError& e : errors) (void)e.text();
  if (controller) {
    // Indices the parser hands out must be usable as they are.
    for (const prowl::AnimLayer& layer : controller->layers) {
      if (layer.defaultState < 0 || static_cast<std::size_t>(layer.defaultState) >= layer.states.size())
        std::abort();
      for (const prowl::AnimTransition& t : layer.transitions) {
        if (t.to < 0 || static_cast<std::size_t>(t.to) >= layer.states.size()) std::abort();
        if (t.from != prowl::kAnyState &&
            (t.from < 0 || static_cast<std::size_t>(t.from) >= layer.states.size()))
          std::abort();
        for (const prowl::AnimCondition& c : t.conditions)
          if (c.parameter < 0 || static_cast<std::size_t>(c.parameter) >= controller->parameters.size())
            std::abort();
      }
      for (const prowl::AnimState& s : layer.states)
        for (const prowl::AnimTrack& track : s.tracks) {
          (void)track.sample(-1);
          (void)track.sample(s.length * 0.5);
          (void)track.sample(s.length + 1);
        }
    }
  }
  prowl::Log::clear();
  return 0;
}
