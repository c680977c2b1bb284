/*
 * Advances an object's animation layers through a shared, read-only controller and writes the
 * result to transforms, alpha targets and root motion. ensureBound sets up one parameter slot per
 * controller parameter and one run record per layer, and runs before those are read. advance steps
 * the layers in order; advanceLayer cuts the frame's time into segments at exit points and blend
 * ends, taking transitions between segments and firing the events each segment covers. Poses are
 * applied once, after the last layer has moved. Event methods may call back into this object, so
 * serial numbers for the binding and for each layer tell the running update when to stop.
 */
#include "platform/anim/animation_state_machine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/anim/alpha_target.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scene/yaml_read.h"

namespace prowl {
namespace {

// Tolerance for "the clip is at this point", in clip lengths or seconds.
constexpr double kEps = 1e-9;
// Transitions taken at one instant of one layer; more means two states hand
// over to each other for ever, and the rest waits for the next update.
constexpr int kMaxSwitchesPerUpdate = 16;
// A bound on the segments of one update, against rounding that leaves ever
// smaller remainders.
constexpr int kMaxSegmentsPerUpdate = 256;
// Passes of a looping clip whose events one segment fires. A short clip at a
// high speed covers millions of passes in a frame, and calling each pass's
// events would stall it; past this many only the latest passes fire, which
// no eye or ear can tell from all of them.
constexpr double kMaxPassesPerSegment = 64;

// Maps accumulated play time to a point in the clip. With length 2, time 5 gives 1 for a looping
// state and 2 for one that holds its end; a looping state exactly at a pass's end, time 4, samples
// point 0.
double clipPoint(const AnimState& s, double time) {
  return s.loop ? std::fmod(time, static_cast<double>(s.length))
                : std::min(time, static_cast<double>(s.length));
}

// Two tracks drive the same thing when both path and property agree, which is what lets a blend
// mix them. The pointer goes into the given vector, and null means there is no counterpart.
const AnimTrack* sameTrack(const std::vector<AnimTrack>& tracks, const AnimTrack& t) {
  for (const AnimTrack& o : tracks)
    if (o.property == t.property && o.path == t.path) return &o;
  return nullptr;
}

const char* kindName(ParamKind k) {
  switch (k) {
    case ParamKind::Bool:
      return "a bool";
    case ParamKind::Float:
      return "a float";
    case ParamKind::Trigger:
      return "a trigger";
  }
  return "?";
}

}  // namespace

// ---- binding

void AnimationStateMachine::setControllerFile(const std::string& file) {
  controllerFile_ = file;
  // Dropping the controller as well as the binding makes the next ensureBound fetch it again, even
  // when the name is unchanged. Layers and parameters are rebuilt there, not here.
  controller_.reset();
  bound_ = false;
}

void AnimationStateMachine::setController(std::shared_ptr<const AnimationController> controller) {
  controller_ = std::move(controller);
  // The name has to follow the controller: ensureBound keeps a controller only while its file
  // equals controllerFile_, and would otherwise replace this one by loading from disk.
  controllerFile_ = controller_ ? controller_->file : std::string();
  bound_ = false;
}

const AnimationController* AnimationStateMachine::controller() const {
  return ensureBound() ? controller_.get() : nullptr;
}

std::string AnimationStateMachine::resolvedPath() const {
  Engine* e = object().engine();
  // Without an engine there is no project to resolve against, so the name is used as it stands.
  // With one, an empty result means the project gave no path, and ensureBound then loads nothing.
  if (!e) return controllerFile_;
  std::string why;
  std::string path = e->project().assetFile(controllerFile_, why);
  if (path.empty() && reportOnce('p', controllerFile_))
    Log::error("AnimationStateMachine on \"" + object().path() + "\": the controller \"" + controllerFile_ +
               "\" " + why + "; it is not read");
  return path;
}

// Builds the run state lazily, which is why a const method changes mutable members: getters can be
// the first call after a change of file. True means controller_, params_ and layers_ are present
// and match in size.
bool AnimationStateMachine::ensureBound() const {
  // A failed binding is remembered too, so a missing or faulty file is not looked up again in each
  // frame, only after the file name or controller is changed.
  if (bound_ && boundFile_ == controllerFile_) return controller_ != nullptr;
  if (!controller_ || controller_->file != controllerFile_) {
    controller_.reset();
    if (!controllerFile_.empty())
      if (const std::string path = resolvedPath(); !path.empty()) controller_ = sharedController(path);
  }
  bound_ = true;
  boundFile_ = controllerFile_;
  // Raised before the old slots are thrown away, so an update that is under way sees that its
  // layer references are no longer valid and returns without touching them.
  ++bindSerial_;
  params_.clear();
  layers_.clear();
  if (!controller_) {
    if (reportOnce('c', controllerFile_))
      Log::error("AnimationStateMachine on \"" + object().path() + "\": " +
                 (controllerFile_.empty() ? std::string("no controller file is set")
                                          : "the controller \"" + controllerFile_ + "\" did not load"));
    return false;
  }
  // Slot i belongs to parameter i of the controller, so the indices stored in conditions can be
  // used here directly.
  params_.resize(controller_->parameters.size());
  for (std::size_t i = 0; i < params_.size(); ++i) {
    const AnimParameter& p = controller_->parameters[i];
    // A trigger starts unset whatever its boolDefault holds, since only the Bool kind reads that
    // field.
    params_[i] = {p.kind == ParamKind::Bool && p.boolDefault, p.floatDefault};
  }
  layers_.resize(controller_->layers.size());
  // The other run fields keep their defaults, entered = false among them, so the default state's
  // time-0 events fire in the first advance and not during binding.
  for (std::size_t i = 0; i < layers_.size(); ++i) layers_[i].state = controller_->layers[i].defaultState;
  return true;
}

// Binding at creation brings load errors to the log early; later calls would bind on demand
// anyway.
void AnimationStateMachine::onCreate() { ensureBound(); }

// True the first time a kind and name come together, false afterwards. The kind letter keeps
// different messages about one name apart. The list is not cleared by a rebind, so a message
// already given stays silent after a change of controller.
bool AnimationStateMachine::reportOnce(char kind, std::string_view name) const {
  for (const std::string& r : reported_)
    if (r.size() == name.size() + 1 && r[0] == kind && std::string_view(r).substr(1) == name) return false;
  std::string entry(1, kind);
  entry += name;
  reported_.push_back(std::move(entry));
  return true;
}

// ---- parameters

AnimationStateMachine::ParamValue* AnimationStateMachine::param(std::string_view name, ParamKind kind,
                                                                const char* use, bool orTrigger) const {
  // The returned slot lies inside params_, so it is good only until the next rebind and must not
  // be kept.
  if (!ensureBound()) return nullptr;
  const int i = controller_->parameter(name);
  if (i < 0) {
    if (reportOnce('p', name)) {
      std::vector<std::string_view> names;
      for (const AnimParameter& p : controller_->parameters) names.push_back(p.name);
      Log::warn("AnimationStateMachine on \"" + object().path() + "\": " + use + ": no parameter \"" +
                std::string(name) + "\" in " + controllerFile_ + yaml_read::suggest(name, names));
    }
    return nullptr;
  }
  const ParamKind actual = controller_->parameters[static_cast<std::size_t>(i)].kind;
  // Only getBool passes orTrigger. setBool on a trigger is refused, so triggers change through
  // setTrigger, resetTrigger and the transitions that use them up.
  if (actual != kind && !(orTrigger && actual == ParamKind::Trigger)) {
    if (reportOnce('k', name))
      Log::warn("AnimationStateMachine on \"" + object().path() + "\": " + use + ": parameter \"" +
                std::string(name) + "\" is " + kindName(actual) + ", not " + kindName(kind));
    return nullptr;
  }
  return &params_[static_cast<std::size_t>(i)];
}

bool AnimationStateMachine::getBool(std::string_view name) const {
  const ParamValue* p = param(name, ParamKind::Bool, "getBool", true);
  return p && p->on;
}

float AnimationStateMachine::getFloat(std::string_view name) const {
  const ParamValue* p = param(name, ParamKind::Float, "getFloat");
  return p ? p->value : 0.0f;
}

void AnimationStateMachine::setBool(std::string_view name, bool value) {
  if (ParamValue* p = param(name, ParamKind::Bool, "setBool")) p->on = value;
}

void AnimationStateMachine::setFloat(std::string_view name, float value) {
  if (ParamValue* p = param(name, ParamKind::Float, "setFloat")) p->value = value;
}

void AnimationStateMachine::setTrigger(std::string_view name) {
  if (ParamValue* p = param(name, ParamKind::Trigger, "setTrigger")) p->on = true;
}

void AnimationStateMachine::resetTrigger(std::string_view name) {
  if (ParamValue* p = param(name, ParamKind::Trigger, "resetTrigger")) p->on = false;
}

// ---- layers

int AnimationStateMachine::layerCount() const { return ensureBound() ? static_cast<int>(layers_.size()) : 0; }

std::string_view AnimationStateMachine::currentStateName(int layer) const {
  // layerCount binds first, so the indexing below works on a current binding. The returned view
  // points into the controller's own state name.
  if (layer < 0 || layer >= layerCount()) return {};
  const auto i = static_cast<std::size_t>(layer);
  return controller_->layers[i].states[static_cast<std::size_t>(layers_[i].state)].name;
}

std::string_view AnimationStateMachine::blendTargetName(int layer) const {
  if (!isBlending(layer)) return {};
  const auto i = static_cast<std::size_t>(layer);
  return controller_->layers[i].states[static_cast<std::size_t>(layers_[i].next)].name;
}

bool AnimationStateMachine::isBlending(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

double AnimationStateMachine::stateTime(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  return layers_[static_cast<std::size_t>(layer)].time;
}

double AnimationStateMachine::normalizedTime(int layer) const {
  if (layer < 0 || layer >= layerCount()) return 0;
  const auto i = static_cast<std::size_t>(layer);
  // Not wrapped: a looping clip of length 2 that has played 5 seconds gives 2.5, which is two full
  // passes and half of the third.
  return layers_[i].time / controller_->layers[i].states[static_cast<std::size_t>(layers_[i].state)].length;
}

const AnimState* AnimationStateMachine::currentState(int layer) const {
  if (layer < 0 || layer >= layerCount()) return nullptr;
  const auto i = static_cast<std::size_t>(layer);
  return &controller_->layers[i].states[static_cast<std::size_t>(layers_[i].state)];
}

const AnimState* AnimationStateMachine::blendTarget(int layer) const {
  if (!isBlending(layer)) return nullptr;
  const auto i = static_cast<std::size_t>(layer);
  return &controller_->layers[i].states[static_cast<std::size_t>(layers_[i].next)];
}

float AnimationStateMachine::blendWeight(int layer) const {
  if (!isBlending(layer)) return 0;
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  return run.blendLength > 0 ? static_cast<float>(std::clamp(run.blendElapsed / run.blendLength, 0.0, 1.0))
                             : 1.0f;
}

double AnimationStateMachine::blendTargetNormalizedTime(int layer) const {
  const AnimState* s = blendTarget(layer);
  return s ? layers_[static_cast<std::size_t>(layer)].nextTime / s->length : 0;
}

// Callable from an event method in the middle of an update. It only resets the layer's run;
// nothing is sampled or fired until the layer is next advanced. Naming the state already playing
// restarts it, and an unknown state or layer leaves everything as it was.
void AnimationStateMachine::play(std::string_view state, int layer) {
  if (!ensureBound()) {
    Log::error("AnimationStateMachine on \"" + object().path() + "\": play \"" + std::string(state) +
               "\": there is no controller");
    return;
  }
  if (layer < 0 || layer >= layerCount()) {
    Log::error("AnimationStateMachine on \"" + object().path() + "\": play \"" + std::string(state) +
               "\": no layer " + std::to_string(layer) + " in " + controllerFile_);
    return;
  }
  const auto li = static_cast<std::size_t>(layer);
  const AnimLayer& l = controller_->layers[li];
  const int s = l.state(state);
  if (s < 0) {
    std::vector<std::string_view> names;
    for (const AnimState& st : l.states) names.push_back(st.name);
    Log::error("AnimationStateMachine on \"" + object().path() + "\": play: no state \"" +
               std::string(state) + "\" in layer \"" + l.name + "\" of " + controllerFile_ +
               yaml_read::suggest(state, names));
    return;
  }
  LayerRun& run = layers_[li];
  run.state = s;
  run.time = 0;
  // Makes advanceLayer fire the time-0 events when it next starts on this layer.
  run.entered = false;
  run.next = -1;
  run.nextTime = run.blendElapsed = run.blendLength = 0;
  // stillPlaying compares this number, so an update of this layer that is under way ends instead
  // of moving the new state on.
  ++run.serial;
}

// ---- updating

void AnimationStateMachine::advance(double dt) {
  if (!ensureBound()) return;
  // A negative speed freezes the layers rather than playing backwards. Transitions are still
  // checked with a delta of 0.
  const double scaled = dt * std::max(0.0f, playbackSpeed);
  const std::uint64_t bind = bindSerial_;
  Motion motion;
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    advanceLayer(i, scaled, motion);
    // A rebind replaced layers_, so the motion gathered so far belongs to the old controller and
    // is dropped with the rest of the update. A play() from an event ends only its own layer, and
    // the loop goes on.
    if (bindSerial_ != bind) return;
  }
  // Runs after every layer has advanced, so the pose reflects the final times, and it runs even
  // when the delta is 0.
  applyTracks();
  if (rootMotion && (motion.forward != 0 || motion.turn != 0)) {
    // Half the turn before the move and half after follows an arc better
    // than turning at either end.
    Transform& t = transform();
    // A turn of 90 with a move of 2 becomes 45, then the move, then 45.
    const auto half = static_cast<float>(motion.turn * 0.5);
    t.rotate({0, half, 0});
    t.translate({0, 0, static_cast<float>(motion.forward)});
    t.rotate({0, half, 0});
  }
}

bool AnimationStateMachine::stillPlaying() const {
  // The binding is compared first because playingLayer_ may be out of range once layers_ has been
  // rebuilt.
  return bindSerial_ == playingBind_ && layers_[playingLayer_].serial == playingSerial_;
}

bool AnimationStateMachine::applies(const AnimTransition& t, const LayerRun& run) const {
  // From any state means from every other one, or a held condition would
  // restart its target in every update.
  return t.from == kAnyState ? t.to != run.state : t.from == run.state;
}

// All conditions must hold, and an empty list holds at once. Both comparisons are strict: a value
// of 0.5 against a threshold of 0.5 is neither Greater nor Less.
bool AnimationStateMachine::conditionsHold(const AnimTransition& t) const {
  for (const AnimCondition& c : t.conditions) {
    const ParamValue& v = params_[static_cast<std::size_t>(c.parameter)];
    switch (c.kind) {
      case ConditionKind::IsTrue:
        if (!v.on) return false;
        break;
      case ConditionKind::IsFalse:
        if (v.on) return false;
        break;
      case ConditionKind::Greater:
        if (!(v.value > c.threshold)) return false;
        break;
      case ConditionKind::Less:
        if (!(v.value < c.threshold)) return false;
        break;
    }
  }
  return true;
}

// Finds the first transition that is open at exactly the current instant. It relies on
// advanceLayer ending segments on exit points, because a looping state that is merely past its
// point does not qualify.
const AnimTransition* AnimationStateMachine::pickTransition(const AnimLayer& layer,
                                                            const LayerRun& run) const {
  const AnimState& s = layer.states[static_cast<std::size_t>(run.state)];
  const double n = run.time / s.length;
  for (const AnimTransition& t : layer.transitions) {
    if (!applies(t, run) || !conditionsHold(t)) continue;
    if (t.hasExitTime) {
      // With an exit time of 0.75, a looping state at 2.75 lengths has past = 2, a whole number,
      // and may leave; at 2.8 it is 2.05 and must wait for 3.75. A state that does not loop stays
      // open from 0.75 on.
      const double past = n - t.exitTime;
      if (past < -kEps) continue;
      // A looping state passes its exit point once per pass.
      if (s.loop && std::abs(past - std::round(past)) > kEps) continue;
    }
    return &t;
  }
  return nullptr;
}

// Gives the clip time, in seconds and with passes counted, of the nearest exit point still ahead,
// or -1. Only transitions whose conditions hold now count, so it is asked again for each segment,
// as events may have changed parameters.
double AnimationStateMachine::nextExitCrossing(const AnimLayer& layer, const LayerRun& run) const {
  const AnimState& s = layer.states[static_cast<std::size_t>(run.state)];
  const double n = run.time / s.length;
  double best = -1;
  for (const AnimTransition& t : layer.transitions) {
    if (!t.hasExitTime || !applies(t, run) || !conditionsHold(t)) continue;
    const double past = n - t.exitTime;
    double at = 0;
    if (past < -kEps) {
      at = t.exitTime;
    } else if (s.loop) {
      // The next whole pass after the last crossing. For exit time 0.75 at 1.9 lengths, past is
      // 1.15 and the result 2.75. Standing right on 1.75 also gives 2.75, so the point just
      // checked is not returned again and time always has somewhere to go.
      at = t.exitTime + std::floor(past + kEps) + 1;
    } else {
      continue;  // already open, and checked at the instant
    }
    if (best < 0 || at < best) best = at;
  }
  return best < 0 ? -1 : best * s.length;
}

void AnimationStateMachine::take(const AnimTransition& t, LayerRun& run) {
  // Uses up just the triggers this transition tested; others stay set. Parameters are shared by
  // the layers, so a trigger consumed here is already unset for the layers advanced after this
  // one.
  for (const AnimCondition& c : t.conditions)
    if (controller_->parameters[static_cast<std::size_t>(c.parameter)].kind == ParamKind::Trigger)
      params_[static_cast<std::size_t>(c.parameter)].on = false;
  if (t.blend > 0) {
    // The source stays in run.state and keeps playing; advanceLayer moves the target over once the
    // blend has run out.
    run.next = t.to;
    run.nextTime = 0;
    run.blendElapsed = 0;
    run.blendLength = t.blend;
  } else {
    run.state = t.to;
    run.time = 0;
    run.next = -1;
  }
  run.entered = true;
  // Both numbers move together, so the update's own switch is not mistaken for a play() made by an
  // event.
  playingSerial_ = ++run.serial;
}

// Each turn of the loop either takes a transition at the current instant or moves time by one
// segment. An early return after an event drops the time left for this layer, as the event has
// switched it elsewhere.
void AnimationStateMachine::advanceLayer(std::size_t index, double dt, Motion& motion) {
  const AnimLayer& layer = controller_->layers[index];
  playingLayer_ = index;
  playingBind_ = bindSerial_;
  LayerRun& run = layers_[index];
  playingSerial_ = run.serial;
  if (!run.entered) {
    // Set before the events fire: a play() called by one of them clears the flag for its new
    // state, and setting it afterwards would lose that state's time-0 events.
    run.entered = true;
    if (!fireEntry(layer.states[static_cast<std::size_t>(run.state)])) return;
  }
  double remaining = dt;
  int switches = 0;
  for (int segments = 0; segments < kMaxSegmentsPerUpdate; ++segments) {
    if (run.next < 0) {
      if (const AnimTransition* t = pickTransition(layer, run)) {
        if (++switches > kMaxSwitchesPerUpdate) {
          if (reportOnce('l', layer.name))
            Log::warn("AnimationStateMachine on \"" + object().path() + "\": the transitions of layer \"" +
                      layer.name + "\" in " + controllerFile_ + " go round in a loop at one instant");
          return;
        }
        take(*t, run);
        // The entry events belong to the state being entered, which sits in next during a blend
        // and in state after a cut.
        if (t->blend > 0 ? !fireEntry(layer.states[static_cast<std::size_t>(run.next)])
                         : !fireEntry(layer.states[static_cast<std::size_t>(run.state)]))
          return;
        // Back to the transition check before any time passes, so a new state whose own transition
        // is already open is left at the same instant.
        continue;
      }
    }
    // Tested after the transitions, so one reached exactly at the end of the frame is taken in
    // this update and not the next.
    if (remaining <= 0) return;

    const AnimState& cur = layer.states[static_cast<std::size_t>(run.state)];
    double seg = remaining;
    double crossing = -1;
    if (run.next >= 0) {
      // Ending the segment with the blend lets the time left over run in the target alone, with
      // transitions checked again.
      seg = std::min(seg, run.blendLength - run.blendElapsed);
    } else if (cur.speed > 0) {
      // For length 2, exit time 0.75 and speed 1, a clip at 1.4 s with 0.2 s remaining has its
      // exit at 1.5. The segment becomes 0.1 s, and the other 0.1 s is spent in the next state.
      const double at = nextExitCrossing(layer, run);
      if (at >= 0 && (at - run.time) / cur.speed <= seg) {
        seg = (at - run.time) / cur.speed;
        crossing = at;  // exact, so the instant check sees the clip at the point
      }
    }
    const double t0 = run.time;
    const double t1 = crossing >= 0 ? crossing : t0 + seg * cur.speed;
    run.time = t1;
    // Clip seconds that count for root motion. A clip that does not loop stops moving the object
    // at its end: with length 1, going from 0.8 to 1.3 counts as 0.2.
    auto moved = [](const AnimState& s, double from, double to) {
      if (s.loop) return to - from;
      const double len = s.length;
      return std::max(0.0, std::min(to, len) - std::min(from, len));
    };

    if (run.next >= 0) {
      const AnimState& dst = layer.states[static_cast<std::size_t>(run.next)];
      const double n0 = run.nextTime;
      const double n1 = n0 + seg * dst.speed;
      run.nextTime = n1;
      // The weight at the middle of the segment, which for a linear blend is its average. With a
      // blend of 0.4, 0.1 elapsed and a segment of 0.2, that is 0.2 / 0.4 = 0.5. blendLength is
      // above 0 here, as take sets next only for such transitions.
      const double w = std::clamp((run.blendElapsed + seg * 0.5) / run.blendLength, 0.0, 1.0);
      const double a = moved(cur, t0, t1) * (1 - w);
      const double b = moved(dst, n0, n1) * w;
      motion.forward += cur.forwardSpeed * a + dst.forwardSpeed * b;
      motion.turn += cur.turnRate * a + dst.turnRate * b;
      // Times and blend progress are brought up to date before events fire, so a called method
      // that asks for them sees where the clips have got to.
      run.blendElapsed += seg;
      remaining -= seg;
      if (!fireEvents(dst, n0, n1)) return;
      // The target keeps the time it played during the blend, so its events do not repeat and its
      // entry is not fired again. If it loops and an exit point went by during the blend, that
      // transition waits for the next pass.
      if (run.blendElapsed >= run.blendLength - kEps) {
        run.state = run.next;
        run.time = run.nextTime;
        run.next = -1;
        run.nextTime = run.blendElapsed = run.blendLength = 0;
      }
    } else {
      const double a = moved(cur, t0, t1);
      motion.forward += cur.forwardSpeed * a;
      motion.turn += cur.turnRate * a;
      remaining -= seg;
      if (t1 > t0 && !fireEvents(cur, t0, t1)) return;
    }
  }
}

// ---- events

bool AnimationStateMachine::fireEntry(const AnimState& s) {
  for (const AnimEvent& e : s.events) {
    // Events are sorted by time, so the first one above 0 ends the search.
    if (e.time > 0) break;
    if (!fire(s, e)) return false;
  }
  return true;
}

// Covers the stretch after from up to and including to, so an event on the border of two segments
// fires in the first of them only.
bool AnimationStateMachine::fireEvents(const AnimState& s, double from, double to) {
  if (s.events.empty() || to <= from) return true;
  if (!s.loop) {
    // Time 0 belongs to entering the state.
    for (const AnimEvent& e : s.events)
      if (e.time > 0 && e.time > from && e.time <= to && !fire(s, e)) return false;
    return true;
  }
  // Pass k covers [k * length, (k + 1) * length]. Its time-0 events fire when
  // play moves on from its start, its others when play reaches them, so the
  // end of one pass fires before the start of the next and a state left
  // right at a pass's end never starts the next one. The pass before the
  // first is looked at too, as k * length + length may round above from.
  const double len = s.length;
  // With length 1, from 0.9 and to 2.3, passes 0 to 2 are looked at. An event at 0.5 fires once,
  // at 1.5, since 0.5 lies before the stretch and 2.5 after it. Time-0 events fire at 1 and 2.
  const double last = std::floor(to / len);
  double first = std::max(0.0, std::floor(from / len) - 1);
  if (last - first > kMaxPassesPerSegment) {
    first = last - kMaxPassesPerSegment;
    if (reportOnce('r', s.name))
      Log::warn("AnimationStateMachine on \"" + object().path() + "\": state \"" + s.name + "\" of " +
                controllerFile_ + " plays more than " +
                std::to_string(static_cast<int>(kMaxPassesPerSegment)) +
                " passes in one update; only the events of the latest fire");
  }
  // Counted, not stepped in k: far from zero, k + 1 rounds back to k.
  const auto passes = static_cast<int>(last - first) + 1;
  for (int i = 0; i < passes; ++i) {
    const double k = first + i;
    const double start = k * len;
    for (const AnimEvent& e : s.events) {
      // Pass 0 is left out for time-0 events because fireEntry has fired them. With length 1 and
      // to = 2, an event at time 1 fires for pass 1, while the time-0 event of pass 2 waits for
      // the segment that starts at 2.
      const bool due =
          e.time <= 0 ? k >= 1 && start >= from && start < to : start + e.time > from && start + e.time <= to;
      if (due && !fire(s, e)) return false;
    }
  }
  return true;
}

// Calls the event's method on the components that have it. A play() made by one component does not
// keep the event from the others; the switch is reported only through the return value, which
// callers must obey by stopping.
bool AnimationStateMachine::fire(const AnimState& s, const AnimEvent& e) {
  SceneObject& o = object();
  Engine* engine = o.engine();
  if (!engine) return stillPlaying();
  bool found = false;
  // By index: a called method may add components.
  for (std::size_t i = 0; i < o.components().size(); ++i) {
    Component& c = *o.components()[i];
    const ComponentClass* cls = c.componentClass();
    const MethodInfo* m = cls ? cls->method(e.method) : nullptr;
    if (!m) continue;
    // Set before the argument check, so a method that exists but takes an argument gives only that
    // message and not the one about a missing method.
    found = true;
    if (m->arg != ArgKind::None) {
      if (reportOnce('a', e.method))
        Log::error("animation event \"" + e.method + "\" of state \"" + s.name + "\" in " + controllerFile_ +
                   ": " + cls->name + "." + m->name + " takes an argument, which events do not pass");
      continue;
    }
    engine->callMethod(c, e.method);
  }
  if (!found && reportOnce('e', e.method))
    Log::error("animation event \"" + e.method + "\" of state \"" + s.name + "\" in " + controllerFile_ +
               ": no component on \"" + o.path() + "\" has a method \"" + e.method + "\"");
  return stillPlaying();
}

// ---- tracks

SceneObject* AnimationStateMachine::trackTarget(std::string_view path) const {
  // Walks one child name per step: "Body/Arm" looks up Body, then Arm below it. An empty path
  // stays on the object itself, and a missing child ends the walk with null.
  SceneObject* o = &object();
  while (o && !path.empty()) {
    const std::size_t slash = path.find('/');
    o = o->child(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return o;
}

// When rotation is given it replaces value, which lets a blend pass a ready quaternion instead of
// Euler angles.
void AnimationStateMachine::applyTrack(const AnimTrack& t, Vec3 value, const Quat* rotation) {
  SceneObject* target = trackTarget(t.path);
  if (!target) {
    if (reportOnce('t', t.path))
      Log::warn("AnimationStateMachine on \"" + object().path() + "\": a track of " + controllerFile_ +
                " animates \"" + t.path + "\", which is not there");
    return;
  }
  Transform& tr = target->transform();
  // Only real changes are written, so a resting pose does not look like
  // movement to the systems that watch transform versions.
  switch (t.property) {
    case TrackProperty::Position:
      if (tr.localPosition() != value) tr.setLocalPosition(value);
      break;
    case TrackProperty::Rotation: {
      const Quat q = rotation ? *rotation : Quat::euler(value);
      if (tr.localRotation() != q) tr.setLocalRotation(q);
      break;
    }
    case TrackProperty::Scale:
      if (tr.localScale() != value) tr.setLocalScale(value);
      break;
    case TrackProperty::Alpha: {
      bool found = false;
      // Every component that takes an alpha gets the value, held to 0 to 1, not just the first.
      for (const auto& c : target->components())
        if (auto* a = dynamic_cast<AlphaTarget*>(c.get())) {
          a->setAnimatedAlpha(clamp01(value.x));
          found = true;
        }
      if (!found && reportOnce('f', t.path))
        Log::warn("AnimationStateMachine on \"" + object().path() + "\": an alpha track of " +
                  controllerFile_ + " fades \"" + target->path() +
                  "\", which has no component that takes an alpha");
      break;
    }
  }
}

// Layers are written in order without mixing between them, so where two animate the same property
// of one object the later layer's value remains.
void AnimationStateMachine::applyTracks() {
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    const AnimLayer& layer = controller_->layers[i];
    const LayerRun& run = layers_[i];
    const AnimState& s = layer.states[static_cast<std::size_t>(run.state)];
    const double at = clipPoint(s, run.time);
    if (run.next < 0) {
      for (const AnimTrack& t : s.tracks) applyTrack(t, t.sample(at), nullptr);
      continue;
    }
    const AnimState& d = layer.states[static_cast<std::size_t>(run.next)];
    const double dAt = clipPoint(d, run.nextTime);
    // The weight at the current instant, since a pose shows one moment; root motion uses the
    // middle of its segment because it covers a stretch of time.
    const auto w = static_cast<float>(std::clamp(run.blendElapsed / run.blendLength, 0.0, 1.0));
    for (const AnimTrack& t : s.tracks) {
      const Vec3 a = t.sample(at);
      const AnimTrack* other = sameTrack(d.tracks, t);
      // A track only the source has is applied at full strength for the whole blend, as there is
      // nothing to mix it with.
      if (!other) {
        applyTrack(t, a, nullptr);
        continue;
      }
      const Vec3 b = other->sample(dAt);
      if (t.property == TrackProperty::Rotation) {
        // Mixing the angles themselves would send a blend from 350 to 10 degrees through 180 at
        // its halfway point, so the two rotations are mixed as quaternions.
        const Quat q = nlerp(Quat::euler(a), Quat::euler(b), w);
        applyTrack(t, b, &q);
      } else {
        applyTrack(t, lerp(a, b, w), nullptr);
      }
    }
    // Tracks only the target has take full effect as soon as the blend starts; shared ones were
    // mixed above and must not be overwritten here.
    for (const AnimTrack& t : d.tracks)
      if (!sameTrack(s.tracks, t)) applyTrack(t, t.sample(dAt), nullptr);
  }
}

}  // namespace prowl
