#include "platform/anim/rig.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/anim/animation_state_machine.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace prowl {

namespace {

constexpr auto idx(Bone b) { return static_cast<std::size_t>(b); }
constexpr std::size_t upperOf(int leg) { return idx(Bone::LegFL) + static_cast<std::size_t>(leg) * 2; }

// A gait's feet run hind left, fore left, hind right, fore right; the legs
// here run fore left, fore right, hind left, hind right.
constexpr std::array<std::size_t, 4> kFootSlot = {1, 3, 0, 2};

// Below this the legs stand still; the gait fades in up to it.
constexpr float kGaitFull = 0.35f;
// The speed band over which one gait hands over to the next.
constexpr float kGaitBand = 0.6f;
// How long a switch without a blend fades from the pose shown before it.
constexpr double kCutFade = 0.12;
// A jump in place larger than this in one frame is a teleport, not a stride.
constexpr float kTeleport = 4.0f;

float frac(double v) { return static_cast<float>(v - std::floor(v)); }

}  // namespace

void Rig::onCreate() {
  machine_ = object().find<AnimationStateMachine>();
  for (std::size_t i = 0; i < 2; ++i)
    if (const SceneObject* target = (i == 0 ? foreLeftReach : foreRightReach).tryGet())
      reachRest_[i] = object().transform().toLocal(target->transform().position());
  havePosition_ = false;
  // At rest until the first pose; a body whose clips fail to load (logged)
  // stays so, drawn standing rather than not at all.
  ensureLoaded();
  if (look_) compose(Pose{});
}

std::string Rig::resolve(const std::string& field, const std::string& file) const {
  Engine* e = object().engine();
  if (!e) return file;
  std::string why;
  std::string path = e->project().assetFile(file, why);
  if (path.empty())
    Log::error("Rig on \"" + object().path() + "\": " + field + " \"" + file + "\" " + why +
               "; it is not read");
  return path;
}

bool Rig::ensureLoaded() const {
  if (loaded_) return look_ && clips_;
  loaded_ = true;
  if (look.empty() || clips.empty()) {
    Log::error("Rig on \"" + object().path() + "\": it needs a look and a clips file");
    return false;
  }
  // A path refused counts as a file that is not there.
  const std::string lookFile = resolve("look", look), clipsFile = resolve("clips", clips);
  if (!lookFile.empty()) look_ = sharedBodyLook(lookFile);
  if (!clipsFile.empty()) clips_ = sharedRigClips(clipsFile);
  if (look_) skeleton_ = skeletonOf(*look_);
  return look_ && clips_;
}

const BodyLook* Rig::bodyLook() const { return ensureLoaded() || look_ ? look_.get() : nullptr; }
const RigClips* Rig::rigClips() const { return ensureLoaded() || clips_ ? clips_.get() : nullptr; }

Vec3 Rig::jointPosition(Bone bone) const { return offset + frames_[idx(bone)].position; }

Vec3 Rig::bodyShift() const { return frames_[idx(Bone::Body)].position - skeleton_.joint[idx(Bone::Body)]; }

Vec3 Rig::footPosition(int leg) const {
  const std::size_t knee = upperOf(leg) + 1;
  const Frame& f = frames_[knee];
  return offset + f.position +
         f.rotation.rotate(skeleton_.foot[static_cast<std::size_t>(leg)] - skeleton_.joint[knee]);
}

void Rig::measureGround(double dt) {
  const Vec3 now = transform().position();
  float moved = 0;
  if (havePosition_) {
    Vec3 d = now - lastPosition_;
    d.y = 0;
    const float along = dot(d, transform().forward());
    const float length = d.length();
    if (length < kTeleport) moved = along < -0.5f * length ? -length : length;
  }
  lastPosition_ = now;
  havePosition_ = true;
  const float scale = std::max(std::fabs(transform().localScale().x), 1e-3f);
  for (const SceneObject* p = object().parent(); p; p = p->parent())
    moved /= std::max(std::fabs(p->transform().localScale().x), 1e-3f);
  moved /= scale;
  if (dt > 0) {
    const float k = 1 - std::exp(static_cast<float>(-dt) * 12);
    speed_ += (std::fabs(moved) / static_cast<float>(dt) - speed_) * k;
  }
  // The cycle follows the ground covered: stride × cycles = distance.
  const GaitMix g = gaitMix();
  if (g.a) {
    const float stride = (g.a->stride + ((g.b ? g.b->stride : g.a->stride) - g.a->stride) * g.mix) *
                         std::max(skeleton_.upperLeg + skeleton_.lowerLeg, 1e-3f);
    phase_ += moved / stride;
  }
}

Rig::GaitMix Rig::gaitMix() const {
  GaitMix m;
  const auto& gaits = clips_->gaits;
  if (gaits.empty()) return m;
  std::size_t i = 0;
  while (i + 1 < gaits.size() && speed_ >= gaits[i + 1].from) ++i;
  m.a = &gaits[i];
  if (i + 1 < gaits.size()) {
    const float start = gaits[i + 1].from - kGaitBand;
    if (speed_ > start) {
      m.b = &gaits[i + 1];
      m.mix = std::clamp((speed_ - start) / kGaitBand, 0.0f, 1.0f);
    }
  }
  m.amount = std::clamp(speed_ / kGaitFull, 0.0f, 1.0f);
  return m;
}

// Two segments from the hip to a foot `to` (from the hip, in the frame the
// hip hangs from): the leg first rolls out towards the foot's side, then the
// fore knee bends forward and the hind hock backward, as a runner's do.
void Rig::legIk(int leg, Vec3 to, Quat& upper, Quat& knee) const {
  const float l1 = skeleton_.upperLeg, l2 = skeleton_.lowerLeg;
  // Legs too short to bend (a look scaled to almost nothing) stay straight.
  if (l1 < 1e-4f || l2 < 1e-4f) {
    upper = knee = Quat::identity();
    return;
  }
  const float down = std::sqrt(to.x * to.x + to.y * to.y);
  const float roll = std::atan2(to.x, -to.y);
  const float dz = to.z, dy = -down;
  const float d = std::clamp(std::sqrt(dz * dz + dy * dy), std::fabs(l1 - l2) + 1e-3f, l1 + l2 - 1e-4f);
  const float toward = std::atan2(dz, -dy);
  const float alpha = std::acos(std::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f));
  const float inner = std::acos(std::clamp((l1 * l1 + l2 * l2 - d * d) / (2 * l1 * l2), -1.0f, 1.0f));
  const float bend = kPi - inner;
  const bool fore = leg < 2;
  const float up = fore ? toward + alpha : toward - alpha;
  upper =
      Quat::angleAxis(roll / kDegToRad, Vec3::forward()) * Quat::angleAxis(-up / kDegToRad, Vec3::right());
  knee = Quat::angleAxis((fore ? bend : -bend) / kDegToRad, Vec3::right());
}

void Rig::hipFrame(const Pose& pose, int leg, Vec3& hip, Quat& hangsFrom) const {
  const Quat body = pose.turn[idx(Bone::Body)];
  const Vec3 bodyAt = skeleton_.joint[idx(Bone::Body)] + pose.shift;
  Quat parent = body;
  Vec3 parentAt = bodyAt;
  std::size_t parentBone = idx(Bone::Body);
  if (leg < 2) {
    parent = body * pose.turn[idx(Bone::Chest)];
    parentAt = bodyAt + body.rotate(skeleton_.joint[idx(Bone::Chest)] - skeleton_.joint[idx(Bone::Body)]);
    parentBone = idx(Bone::Chest);
  }
  hip = parentAt + parent.rotate(skeleton_.joint[upperOf(leg)] - skeleton_.joint[parentBone]);
  hangsFrom = parent;
}

void Rig::gaitLegs(const RigGait& g, Pose& out, float weight) const {
  const float legLength = skeleton_.upperLeg + skeleton_.lowerLeg;
  const float reachAlong = g.stride * legLength * g.duty / 2;
  const float cycle = 2 * kPi * frac(phase_);
  // The body's bob and the spine's flex first: the feet are then placed on
  // the ground under whatever the body does.
  out.shift.y += weight * g.bob * legLength * std::cos(2 * cycle);
  // Legs straight at rest cannot reach a foot out in front of the hip: the
  // body sinks until the longest reach of the stride is in range.
  const float reachable = 0.97f * legLength;
  out.shift.y -=
      weight * (legLength - std::sqrt(std::max(reachable * reachable - reachAlong * reachAlong, 0.0f)));
  out.turn[idx(Bone::Chest)] =
      Quat::angleAxis(weight * g.flex * std::sin(cycle), Vec3::right()) * out.turn[idx(Bone::Chest)];
  for (int leg = 0; leg < 4; ++leg) {
    const float local = frac(phase_ - g.feet[kFootSlot[static_cast<std::size_t>(leg)]]);
    float along = 0, lift = 0;
    if (local < g.duty) {
      along = reachAlong * (1 - 2 * local / g.duty);  // planted: the body passes over it
    } else {
      const float s = (local - g.duty) / (1 - g.duty);
      along = -reachAlong * std::cos(kPi * s);
      lift = g.lift * legLength * std::sin(kPi * s);
    }
    const std::size_t upper = upperOf(leg);
    Quat u, k;
    if (look_->sprawled) {
      // Splayed legs swing fore and aft about the vertical, and lift by rolling up.
      const float side = std::max(std::fabs(skeleton_.joint[upper + 1].x - skeleton_.joint[upper].x), 1e-3f);
      const bool right = (leg & 1) != 0;
      const float yaw = std::atan2(along, side) / kDegToRad;
      u = Quat::angleAxis(right ? -yaw : yaw, Vec3::up()) *
          Quat::angleAxis((right ? 1.0f : -1.0f) * std::atan2(lift, side) / kDegToRad, Vec3::forward());
      k = Quat::identity();
    } else {
      // The foot's place on the ground in the body's frame, seen from the hip
      // as the clip and the bob carry it, so a lowered body (a creep) bends
      // the legs rather than sinking the feet.
      const Vec3 rest = skeleton_.foot[static_cast<std::size_t>(leg)];
      Vec3 hip;
      Quat hangsFrom;
      hipFrame(out, leg, hip, hangsFrom);
      legIk(leg, hangsFrom.inverse().rotate(Vec3{rest.x, rest.y + lift, rest.z + along} - hip), u, k);
    }
    out.turn[upper] = nlerp(out.turn[upper], u, weight);
    out.turn[upper + 1] = nlerp(out.turn[upper + 1], k, weight);
  }
  // The head counters the bob; the tail (and a splayed body) swings and lags.
  out.turn[idx(Bone::Neck)] =
      Quat::angleAxis(weight * g.nod * std::cos(2 * cycle), Vec3::right()) * out.turn[idx(Bone::Neck)];
  const float sway = weight * g.sway;
  out.turn[idx(Bone::Tail)] =
      Quat::angleAxis(sway * std::sin(cycle - 0.8f), Vec3::up()) * out.turn[idx(Bone::Tail)];
  out.turn[idx(Bone::TailTip)] =
      Quat::angleAxis(sway * std::sin(cycle - 1.6f), Vec3::up()) * out.turn[idx(Bone::TailTip)];
  if (look_->sprawled)
    out.turn[idx(Bone::Body)] =
        Quat::angleAxis(sway * 0.5f * std::sin(cycle), Vec3::up()) * out.turn[idx(Bone::Body)];
}

const RigClip* Rig::clipFor(const AnimState& state) const {
  const RigClip* clip = clips_->clip(state.name);
  if (clip && !clip->insteadClip.empty() && machine_ && machine_->getBool(clip->insteadWhen))
    if (const RigClip* other = clips_->clip(clip->insteadClip)) return other;
  return clip;
}

void Rig::sampleClip(const RigClip* clip, float t, bool loop, const GaitMix& gait, Pose& out) const {
  out = Pose{};
  if (!clip) return;
  for (std::size_t b = 0; b < kBoneCount; ++b)
    if (!clip->tracks[b].empty()) out.turn[b] = Quat::euler(clip->tracks[b].sample(t, loop));
  const RigTrack& shift = clip->tracks[kOffsetTrack];
  if (!shift.empty()) out.shift = shift.sample(t, loop) * (look_->legLength * look_->scale);
  if (!clip->moving.empty() && gait.amount > 0)
    if (const RigClip* moving = clips_->clip(clip->moving);
        moving && moving != clip && moving->moving.empty()) {
      Pose under;
      sampleClip(moving, t, loop, gait, under);
      const float w = gait.amount;
      for (std::size_t b = 0; b < kBoneCount; ++b) out.turn[b] = nlerp(out.turn[b], under.turn[b], w);
      out.shift = lerp(out.shift, under.shift, w);
      // The moving clip's legs already follow the gait.
      if (moving->gait) return;
    }
  if (!clip->gait || !gait.a || gait.amount <= 0) return;
  if (!gait.b) {
    gaitLegs(*gait.a, out, gait.amount);
    return;
  }
  // Both gaits at the same point of the cycle, mixed by the speed.
  Pose other = out;
  gaitLegs(*gait.a, out, gait.amount);
  gaitLegs(*gait.b, other, gait.amount);
  for (std::size_t b = 0; b < kBoneCount; ++b) out.turn[b] = nlerp(out.turn[b], other.turn[b], gait.mix);
  out.shift = lerp(out.shift, other.shift, gait.mix);
}

void Rig::reach(Pose& pose) {
  for (int side = 0; side < 2; ++side) {
    const SceneObject* target = (side == 0 ? foreLeftReach : foreRightReach).tryGet();
    if (!target) continue;
    // In the body's frame, so a paw may hang under a frame of its own that
    // turns (a strike bending toward its prey).
    const Vec3 local = object().transform().toLocal(target->transform().position());
    const float away = (local - reachRest_[static_cast<std::size_t>(side)]).length();
    const float weight = std::clamp((away - 0.03f) / 0.12f, 0.0f, 1.0f);
    if (weight <= 0) continue;
    // The hip as the pose so far places it, and the paw seen from there.
    const std::size_t upper = upperOf(side);
    Vec3 hip;
    Quat hangsFrom;
    hipFrame(pose, side, hip, hangsFrom);
    Quat u, k;
    legIk(side, hangsFrom.inverse().rotate(local - offset - hip), u, k);
    pose.turn[upper] = nlerp(pose.turn[upper], u, weight);
    pose.turn[upper + 1] = nlerp(pose.turn[upper + 1], k, weight);
  }
}

void Rig::compose(const Pose& pose) {
  for (std::size_t b = 0; b < kBoneCount; ++b) {
    const int parent = kBoneParents[b];
    Frame& f = frames_[b];
    if (parent < 0) {
      f.rotation = pose.turn[b];
      f.position = skeleton_.joint[b] + pose.shift;
    } else {
      const Frame& p = frames_[static_cast<std::size_t>(parent)];
      f.rotation = p.rotation * pose.turn[b];
      f.position = p.position +
                   p.rotation.rotate(skeleton_.joint[b] - skeleton_.joint[static_cast<std::size_t>(parent)]);
    }
  }
  matricesStale_ = true;
}

const BoneMatrices& Rig::boneMatrices() const {
  if (!matricesStale_) return matrices_;
  matricesStale_ = false;
  for (std::size_t b = 0; b < kBoneCount; ++b) {
    const Frame& f = frames_[b];
    // The matrix moves a rest point: off the joint, turned, onto the posed joint.
    float* m = &matrices_[b * 16];
    const Vec3 cols[3] = {f.rotation.rotate(Vec3::right()), f.rotation.rotate(Vec3::up()),
                          f.rotation.rotate(Vec3::forward())};
    const Vec3 t = f.position - f.rotation.rotate(skeleton_.joint[b]);
    for (int c = 0; c < 3; ++c) {
      m[c * 4 + 0] = cols[c].x;
      m[c * 4 + 1] = cols[c].y;
      m[c * 4 + 2] = cols[c].z;
      m[c * 4 + 3] = 0;
    }
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    m[15] = 1;
  }
  return matrices_;
}

void Rig::pose(double dt, bool shape) {
  if (!ensureLoaded()) return;
  measureGround(dt);
  if (!shape) return;
  const GaitMix gait = gaitMix();
  Pose now;
  const RigClip* playingClip = nullptr;
  const AnimState* playing = machine_ && machine_->activeAndEnabled() ? machine_->currentState() : nullptr;
  if (playing) {
    const auto place = [](const AnimState& s, double normalized) {
      return s.loop ? frac(normalized) : static_cast<float>(std::clamp(normalized, 0.0, 1.0));
    };
    playingClip = clipFor(*playing);
    sampleClip(playingClip, place(*playing, machine_->normalizedTime()), playing->loop, gait, now);
    if (const AnimState* next = machine_->blendTarget()) {
      Pose into;
      sampleClip(clipFor(*next), place(*next, machine_->blendTargetNormalizedTime()), next->loop, gait, into);
      const float w = machine_->blendWeight();
      for (std::size_t b = 0; b < kBoneCount; ++b) now.turn[b] = nlerp(now.turn[b], into.turn[b], w);
      now.shift = lerp(now.shift, into.shift, w);
    }
  } else if (const RigClip* idle = clips_->clips.empty() ? nullptr : &clips_->clips.front()) {
    sampleClip(idle, 0, true, gait, now);
  }
  // A switch with no blend of its own (a cut to an attack, a death from any
  // state) still fades from the pose last shown, so nothing pops.
  const AnimState* target = machine_ ? machine_->blendTarget() : nullptr;
  if (poses_ > 0 && playing != shownState_ && playing != shownTarget_) cutLeft_ = kCutFade;
  // The same state giving way to its other clip (a swimmer reaching the shore).
  if (poses_ > 0 && playing == shownState_ && playingClip != shownClip_) cutLeft_ = kCutFade;
  shownClip_ = playingClip;
  shownState_ = playing;
  shownTarget_ = target;
  if (cutLeft_ > 0) {
    const float w = 1 - static_cast<float>(cutLeft_ / kCutFade);
    for (std::size_t b = 0; b < kBoneCount; ++b) now.turn[b] = nlerp(shown_.turn[b], now.turn[b], w);
    now.shift = lerp(shown_.shift, now.shift, w);
    cutLeft_ -= dt;
  }
  shown_ = now;
  reach(now);
  compose(now);
  ++poses_;
}

}  // namespace prowl
