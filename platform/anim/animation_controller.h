// An animation controller: the parameters, layers, states, clips and
// transitions that level designers write in a YAML file (the format is in
// docs/animation.md). A controller is read-only once parsed and is shared by
// every state machine that names the same file. Times are doubles, so that
// a time written as 0.4 ends where frames adding up to 0.4 s end.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/scene_file.h"

namespace prowl {

enum class ParamKind { Bool, Float, Trigger };

struct AnimParameter {
  std::string name;
  ParamKind kind = ParamKind::Bool;
  bool boolDefault = false;
  float floatDefault = 0;
};

// IsTrue also tests a trigger.
enum class ConditionKind { IsTrue, IsFalse, Greater, Less };

struct AnimCondition {
  int parameter = 0;  // index into AnimationController::parameters
  ConditionKind kind = ConditionKind::IsTrue;
  float threshold = 0;
};

inline constexpr int kAnyState = -1;

struct AnimTransition {
  int from = kAnyState;  // a state index of the layer, or kAnyState
  int to = 0;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  double exitTime = 0;  // in clip lengths (normalised time)
  double blend = 0;     // seconds of layer time
};

struct AnimEvent {
  double time = 0;  // clip seconds, 0 to the clip's length
  std::string method;
};

enum class TrackProperty { Position, Rotation, Scale, Alpha };

struct AnimKey {
  double time = 0;
  Vec3 value;  // Euler degrees for rotation; alpha in x
};

struct AnimTrack {
  std::string path;  // from the animated object; "" is the object itself
  TrackProperty property = TrackProperty::Position;
  std::vector<AnimKey> keys;  // at least one, times rising

  // Linear between keys, held before the first and after the last.
  [[nodiscard]] Vec3 sample(double time) const;
};

struct AnimState {
  // The shortest clip a controller may give a state. A shorter one cannot be
  // played as written (a frame covers too many of its passes), so the file is
  // refused, by the run and by validate alike.
  static constexpr double kMinLength = 0.001;

  std::string name;
  double length = 1;  // clip seconds, at least kMinLength
  bool loop = false;
  double speed = 1;               // clip seconds per second of layer time
  float forwardSpeed = 0;         // root motion: units per clip second along the object's forward axis
  float turnRate = 0;             // root motion: degrees per clip second about the object's up axis
  std::vector<AnimEvent> events;  // by time; equal times keep the file's order
  std::vector<AnimTrack> tracks;
};

struct AnimLayer {
  std::string name;
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;  // in the file's order

  // Index of a state, or -1.
  [[nodiscard]] int state(std::string_view name) const;
};

struct AnimationController {
  std::string file;
  std::vector<AnimParameter> parameters;
  std::vector<AnimLayer> layers;  // at least one

  // Index of a parameter, or -1.
  [[nodiscard]] int parameter(std::string_view name) const;
};

// Parses controller text; `file` names it in errors. Null, with every fault in
// `errors`, when the text has any.
std::shared_ptr<const AnimationController> parseController(std::string_view text, const std::string& file,
                                                           std::vector<SceneError>& errors);
// Reads and parses a file (not shared; for checking files).
std::shared_ptr<const AnimationController> loadControllerFile(const std::string& path,
                                                              std::vector<SceneError>& errors);
// The controller of a file, parsed on first use and shared afterwards. A file
// with faults has them logged as errors once and gives null from then on.
std::shared_ptr<const AnimationController> sharedController(const std::string& path);
// Every fault of the controllers sharedController could not load, oldest
// first, so that a host can stop instead of playing characters that stand
// still.
const std::vector<SceneError>& sharedControllerFaults();

}  // namespace prowl
