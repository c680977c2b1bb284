/*
 * Turns the state of the scene into a player's inputs, frame by frame, and separately keeps
 * figures on how the levels went. Bot::decide is the entry: it deals with scene changes, adverts,
 * menus and outcome panels first, and hands over to play once a level is under way. The helpers
 * append to out_ and stamp commands with now_, so decide has to set both before calling them.
 * Object pointers kept between frames belong to one scene and are dropped when the scene's address
 * changes. LevelTally reads the same panels and bars but sends no input.
 */
#include "app/bot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

#include "game/animals/animal_controller.h"
#include "game/animals/level_objectives.h"
#include "game/flow/menu.h"
#include "game/player/player_controller.h"
#include "game/player/reach_cue.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/physics/collider.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl::app {
namespace {

constexpr float kPi = 3.14159265358979f;

// Below this water a player heads for a drinking place; drinking stops at the
// upper mark, or early when health runs low, since health drains on while drinking.
constexpr float kThirsty = 0.25f;
// The distance from kThirsty to here keeps the player from leaving the water and turning straight
// back: it sets out below 0.25 and drinks on to 0.4.
constexpr float kQuenched = 0.4f;
// Below this the thirst wins even with prey inside kCloseToPrey.
constexpr float kParched = 0.1f;
constexpr float kCloseToPrey = 25;
constexpr float kHealthToLeaveWater = 0.25f;
// A crocodile this close to a drinking place makes it a bad choice; one this
// close to the player spoils the drinking, and closer still it is run from.
constexpr float kCrocodileRange = 15;
constexpr float kCrocodileTooClose = 8;
constexpr float kCrocodileFlee = 6;
// It strikes when the ring under its prey turns gold, as the screen tells a
// player. A gap this narrow between the paws at rest and the prey's body is
// too close for a fresh contact; within the walk-in gap it closes on a
// standing prey at a walk, facing it within the strike's aim.
constexpr float kTooClose = 0.1f;
constexpr float kWalkInFrom = 1.5f;
constexpr float kFleeing = 0.5f;
constexpr float kFacing = 30;
// The lunge plays out, its root motion off, for a second.
constexpr double kLungeSeconds = 1.05;
// Running pays off only over some distance: it cannot turn tightly.
constexpr float kRunFrom = 3;
// Buttons only work on fully opened panels, and a player does not tap twice
// in the same instant.
constexpr double kUiPause = 0.4;

// Leaves a plain word as it is and quotes one that is empty, holds a blank, quote, backslash or #,
// or starts with @, the mark scriptLine puts before a Ref argument. Inside the quotes a backslash
// goes before each quote and backslash.
std::string quotedPath(const std::string& s) {
  if (s.find_first_of(" \t\"\\#") == std::string::npos && !s.empty() && s[0] != '@') return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// Digits are significant digits, not decimals: 17 bring back the same double and 9 the same float.
// The longest result at 17 digits is 24 characters, well within the buffer.
std::string number(double d, int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*g", digits, d);
  return buf;
}

// Null stands for "cannot be pressed now", whether the object is missing, inactive, disabled or
// refusing clicks, so callers simply try again in a later frame.
Button* buttonAt(const Scene& scene, const std::string& path) {
  SceneObject* o = scene.findPath(path);
  if (!o || !o->activeInHierarchy()) return nullptr;
  Button* b = o->find<Button>();
  return b && b->enabled() && b->acceptsClicks() ? b : nullptr;
}

// A missing object or one without a Menu counts as closed.
bool panelOpen(const Scene& scene, std::string_view path) {
  SceneObject* o = scene.findPath(path);
  if (!o) return false;
  const Menu* m = o->find<Menu>();
  return m && m->isOpen();
}

// SceneObject::path() into a string kept by the caller.
void pathInto(const SceneObject& o, std::string& out) {
  // Recursion reaches the root before writing a name, so names come out from the root down. The
  // result is appended, so the caller has to clear the string first.
  if (const SceneObject* p = o.parent()) {
    pathInto(*p, out);
    out += '/';
  }
  out += o.name();
}

// `scratch` holds the bar's path, so a caller that keeps it allocates
// nothing from frame to frame.
float barFill(const Scene& scene, const std::string& playerPath, const char* bar, std::string& scratch) {
  scratch.assign(playerPath).append("/HUD/Bars/").append(bar);
  SceneObject* o = scene.findPath(scratch);
  const Image* i = o ? o->find<Image>() : nullptr;
  // A bar that cannot be found reads as full, so it neither sends the bot to water nor lowers the
  // tally's lowest bar.
  return i ? i->fillAmount() : 1.0f;
}

float barFill(const Scene& scene, const std::string& playerPath, const char* bar) {
  std::string path;
  return barFill(scene, playerPath, bar, path);
}

// The counter labels a level's animals write, as the player reads them; a
// label that shows no number yet counts as none.
std::array<int, kKillKinds> readCounters(const Scene& scene) {
  std::array<int, kKillKinds> counts{};
  const AnimalController* any = nullptr;
  for (SceneObject* o : scene.taggedObjects(kLandTag))
    if (o->activeInHierarchy() && (any = o->find<AnimalController>())) break;
  // With no active animal to lead to the labels the counts stay at zero, and goals that ask for
  // kills count as unmet.
  if (!any) return counts;
  const std::array<std::pair<Kill, const Ref<TextLabel>*>, 14> labels = {{
      {Kill::Deer, &any->deerTextCounter},
      {Kill::Stag, &any->stagTextCounter},
      {Kill::Zebra, &any->zebraTextCounter},
      {Kill::Cow, &any->cowTextCounter},
      {Kill::Fox, &any->foxTextCounter},
      {Kill::Rabbit, &any->rabbitTextCounter},
      {Kill::Hyena, &any->hyenaTextCounter},
      {Kill::Giraffe, &any->giraffeTextCounter},
      {Kill::Pig, &any->pigTextCounter},
      {Kill::Sheep, &any->sheepTextCounter},
      {Kill::Goat, &any->goatTextCounter},
      {Kill::Rhino, &any->rhinoTextCounter},
      {Kill::Elephant, &any->elephantTextCounter},
      {Kill::Buffalo, &any->buffaloTextCounter},
  }};
  for (const auto& [kill, ref] : labels) {
    const TextLabel* l = ref->tryGet();
    if (!l) continue;
    int n = 0;
    const std::string& t = l->text;
    // The whole text has to be a number: "12" gives 12, while "12/20" or an empty label leaves the
    // count at 0.
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec == std::errc() && p == t.data() + t.size()) counts[static_cast<std::size_t>(kill)] = n;
  }
  return counts;
}

// A dead animal lies in its death pose, or is falling into it.
bool looksDead(const SceneObject& animal) {
  const AnimationStateMachine* m = animal.find<AnimationStateMachine>();
  return m && (m->getBool("dieBool") || m->currentStateName() == "Die");
}

// Degrees from -180 to 180, with 0 along +z and 90 along +x.
float yawOf(Vec3 forward) { return std::atan2(forward.x, forward.z) * 180 / kPi; }

// Brings an angle into -180 to 180, so a turn takes the shorter way: 190 becomes -170. The
// difference of two yaws lies within 360 either way, so one step is enough for steer.
float wrap(float deg) {
  while (deg > 180) deg -= 360;
  while (deg < -180) deg += 360;
  return deg;
}

// The point of the animal's body nearest to `from`, and the body's radius.
Vec3 nearestBodyPoint(const SceneObject& animal, Vec3 from, float& radius) {
  const CapsuleCollider* c = animal.find<CapsuleCollider>();
  const Transform& t = animal.transform();
  if (!c) {
    radius = 0.5f;
    return t.position();
  }
  radius = c->radius;
  Vec3 axis;
  (c->axis == 0 ? axis.x : c->axis == 1 ? axis.y : axis.z) = 1;
  // Half the length of the capsule's core segment: height 2 and radius 0.5 give 0.5. A capsule no
  // taller than it is wide shrinks to a point instead of turning inside out.
  const float half = std::max(0.0f, c->height / 2 - c->radius);
  const Vec3 a = t.toWorld(c->center - axis * half);
  const Vec3 b = t.toWorld(c->center + axis * half);
  const Vec3 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
  float s = 0;
  // Projects `from` onto the segment, leaving its height out, and clamps to the two ends. The
  // length test avoids dividing by zero for a capsule that has shrunk to a point.
  if (len2 > 1e-6f) s = std::clamp(((from - a).x * ab.x + (from - a).z * ab.z) / len2, 0.0f, 1.0f);
  return a + ab * s;
}

}  // namespace

std::string scriptLine(const ScriptCommand& c) {
  std::string line = number(c.time, 17) + " ";
  switch (c.kind) {
    case ScriptCommand::Kind::KeyDown:
      return line + "key down " + std::to_string(c.key);
    case ScriptCommand::Kind::KeyUp:
      return line + "key up " + std::to_string(c.key);
    case ScriptCommand::Kind::KeyTap:
      return line + "key tap " + std::to_string(c.key);
    case ScriptCommand::Kind::Stick:
      return line + "stick " + number(c.horizontal, 9) + " " + number(c.vertical, 9);
    case ScriptCommand::Kind::Look:
      return line + "look " + number(c.horizontal, 9) + " " + number(c.vertical, 9);
    case ScriptCommand::Kind::Click:
      return line + "click " + quotedPath(c.path);
    case ScriptCommand::Kind::Call: {
      line += "call " + quotedPath(c.path) + " " + c.className + "." + c.method;
      const ScriptArgument& a = c.argument;
      switch (a.kind) {
        case ScriptArgument::Kind::None:
          break;
        case ScriptArgument::Kind::Bool:
          line += a.boolean ? " true" : " false";
          break;
        case ScriptArgument::Kind::Number:
          line += ' ';
          line += a.integral ? std::to_string(static_cast<long long>(a.number)) : number(a.number, 17);
          // Keeps a whole-valued floating number apart from an integer: 3 is written as 3.0. The
          // search starts at the last space, since the dot between class and method would
          // otherwise be found.
          if (!a.integral && line.find_first_of(".eE", line.rfind(' ')) == std::string::npos) line += ".0";
          break;
        case ScriptArgument::Kind::String: {
          std::string q = " \"";
          for (char ch : a.text) {
            if (ch == '"' || ch == '\\') q += '\\';
            q += ch;
          }
          line += q + "\"";
          break;
        }
        // The @ before the quote is what tells a reference from a plain string with the same text.
        case ScriptArgument::Kind::Ref: {
          std::string q = " @\"";
          for (char ch : a.text) {
            if (ch == '"' || ch == '\\') q += '\\';
            q += ch;
          }
          line += q + "\"";
          break;
        }
      }
      return line;
    }
    case ScriptCommand::Kind::Capture:
      return line + "capture " + c.path;
  }
  return line;
}

// Without a pace the tap goes out at once. With a pace of 0.5, a tap at 10.0 makes one asked for
// at 10.2 wait until decide releases it at 10.5. A request equal to the last one waiting is
// dropped, so asking again in the next frame does not fill the queue.
void Bot::click(const std::string& path) {
  if (pace_ > 0 && (now_ - clickAt_ < pace_ || !pendingClicks_.empty())) {
    // One finger, one tap at a time: the next waits its turn.
    if (pendingClicks_.empty() || pendingClicks_.back() != path) pendingClicks_.push_back(path);
    return;
  }
  tap(path);
}

// Sends the tap without looking at the queue and starts the wait for the next one.
void Bot::tap(const std::string& path) {
  clickAt_ = now_;
  ScriptCommand c;
  c.time = now_;
  c.kind = ScriptCommand::Kind::Click;
  c.path = path;
  out_.push_back(std::move(c));
}

// Sends a command only when the setting differs from the last one sent. A change held back by the
// pace is not queued: callers ask afresh as they steer, so the setting wanted when the wait ends
// is the one that goes out.
void Bot::stick(float h, float v) {
  // A thumb does not hold a stick to the thousandth.
  h = std::round(h * 100) / 100;
  v = std::round(v * 100) / 100;
  if (h == lastH_ && v == lastV_) return;
  if (pace_ > 0) {
    // A paced thumb moves in coarser steps and only once it has held still.
    if (now_ - stickSetAt_ < pace_) return;
    h = std::round(h * 10) / 10;
    v = std::round(v * 10) / 10;
    // The coarser rounding can land on the held setting, as 0.34 does on 0.3. Returning here
    // leaves the time stamp alone, so a command that was not sent does not start a new wait.
    if (h == lastH_ && v == lastV_) return;
    stickSetAt_ = now_;
  }
  lastH_ = h;
  lastV_ = v;
  ScriptCommand c;
  c.time = now_;
  c.kind = ScriptCommand::Kind::Stick;
  c.horizontal = h;
  c.vertical = v;
  out_.push_back(c);
}

// Running is switched by two separate buttons under the same parent. running_ holds what was last
// asked for and is not read back from the game.
void Bot::setRunning(bool on, const std::string& buttons) {
  if (on == running_) return;
  const std::string path = buttons + (on ? "/Run" : "/StopRun");
  // While the button cannot be pressed running_ stays unchanged, so the next call tries again.
  if (!buttonAt(*scene_, path)) return;
  click(path);
  running_ = on;
}

std::vector<ScriptCommand> Bot::decide(Engine& engine, double runTime) {
  out_.clear();
  now_ = runTime;
  // Releases at most one waiting tap a frame. It goes before the decisions below, so a new click
  // made in this frame lines up behind it.
  if (!pendingClicks_.empty() && now_ - clickAt_ >= pace_) {
    tap(pendingClicks_.front());
    pendingClicks_.erase(pendingClicks_.begin());
  }
  const Scene& scene = engine.scene();
  // The address tells a new scene, since a replayed level has the same name as the one before.
  if (&scene != scene_) {
    pendingClicks_.clear();
    // Played again after a game over: a player tries another animal first.
    retries_ = scene.name() == lastLevel_ && lostLast_ ? retries_ + 1 : 0;
    // Written only after the retry count above has compared the old values. Losing the same level
    // twice in a row gives 1, then 2; a different level starts again at 0.
    lastLevel_ = scene.name();
    lostLast_ = false;
    scene_ = &scene;
    mode_ = Mode::Hunt;
    // These pointers lead into the scene being left, so they go before anything below can follow
    // them.
    prey_ = nullptr;
    water_ = nullptr;
    struck_.clear();
    shunned_.clear();
    drinkClicks_ = 0;
    running_ = false;
    attackUntil_ = backUntil_ = drinkPressedAt_ = -1;
    clearedAt_ = -1;
    seenPrey_ = nullptr;
    nextUiClick_ = runTime + kUiPause;
    stick(0, 0);
  }
  if (finished_) return out_;

  // An advert covers the screen until it is closed.
  if (buttonAt(scene, "HouseAdvert/Close")) {
    if (runTime >= nextUiClick_) {
      click("HouseAdvert/Close");
      nextUiClick_ = runTime + kUiPause;
    }
    return out_;
  }

  // A scene without an objective is treated as part of the menus.
  if (!findLevelObjective(scene.name())) {
    frontEnd(engine, runTime);
    return out_;
  }

  // The level's outcome panels come first: a player reads them before anything.
  if (panelOpen(scene, "Canvas/LevelClearedPanel")) {
    stick(0, 0);
    // Stamped on the first frame the panel is seen; -1 means not yet. A level bot finishes one
    // second after this.
    if (clearedAt_ < 0) clearedAt_ = runTime;
    if (!campaign_) {
      if (runTime - clearedAt_ >= 1) finished_ = true;
      return out_;
    }
    const bool last = scene.name() == "Level40";
    const std::string next = last ? "Canvas/LevelClearedPanel/MainMenu" : "Canvas/LevelClearedPanel/Next";
    if (runTime >= nextUiClick_ && buttonAt(scene, next)) {
      click(next);
      // Leaves five seconds for the next scene to come. A scene change resets the wait; without
      // one, the button is pressed again.
      nextUiClick_ = runTime + 5;
      if (last) campaignDone_ = true;
    }
    return out_;
  }
  if (panelOpen(scene, "Canvas/GameOverPanel")) {
    // Read at the next scene change, where it decides whether the same level counts as a retry.
    lostLast_ = true;
    stick(0, 0);
    const std::string replay = "Canvas/GameOverPanel/Replay";
    if (runTime >= nextUiClick_ && buttonAt(scene, replay)) {
      click(replay);
      nextUiClick_ = runTime + 5;
    }
    return out_;
  }
  SceneObject* player = scene.findWithTag("target");
  if (!player || !panelOpen(scene, "Canvas/GamePlay/GameplayPanel")) {
    stick(0, 0);
    return out_;
  }
  play(engine, runTime, *player);
  return out_;
}

void Bot::frontEnd(Engine& engine, double runTime) {
  const Scene& scene = engine.scene();
  if (!campaign_) {
    finished_ = true;
    return;
  }
  if (scene.name() == "Menu" && campaignDone_) {
    // Entering the menu set nextUiClick_ 0.4 s ahead, so with no advert in between the campaign
    // ends about 1.4 s after the menu appears.
    if (runTime - nextUiClick_ >= 1) finished_ = true;
    return;
  }
  if (runTime < nextUiClick_) return;
  // Deepest first: the panel a click opened is where the next click goes.
  static const char* const kPaths[] = {"Canvas/AcceptPanel/Play", "Canvas/LevelSelect/Mission1",
                                       "Canvas/MainPanel/Start", "Canvas/TapToContinue"};
  for (const char* p : kPaths) {
    if (!buttonAt(scene, p)) continue;
    click(p);
    // Play gets ten seconds instead of the usual pause before another tap, unless a scene change
    // cuts the wait short.
    nextUiClick_ = runTime + (std::string(p) == "Canvas/AcceptPanel/Play" ? 10 : kUiPause);
    return;
  }
}

// Keeps the current prey for as long as it is valid, so the bot does not waver between two animals
// at like distances. Null means that nothing still wanted is in sight. The result is not stored
// here; the hunting part of play does that.
SceneObject* Bot::pickPrey(Engine& engine, SceneObject& player) {
  const Scene& scene = engine.scene();
  // Not checked for null: decide reaches play only in a scene that has an objective.
  const LevelObjective* level = findLevelObjective(scene.name());
  const auto counts = readCounters(scene);
  std::array<bool, kKillKinds> wanted{};
  for (const Goal& g : level->goals) {
    // The first goal with no kill kind ends the list.
    if (g.kill == Kill::None) break;
    // With atLeast 3, a counter at 2 keeps the species wanted and a counter at 3 drops it.
    if (g.atLeast > 0 && counts[static_cast<std::size_t>(g.kill)] < g.atLeast)
      wanted[static_cast<std::size_t>(g.kill)] = true;
  }
  // A capped species is never hunted, least of all once its cap is reached.
  for (const Goal& g : level->goals) {
    if (g.kill == Kill::None) break;
    // This pass has to follow the one above, so that a cap overrides a minimum for the same
    // species.
    if (g.atMost >= 0) wanted[static_cast<std::size_t>(g.kill)] = false;
  }
  // struck_ is checked besides looksDead, because a caught animal need not show its death pose
  // yet.
  auto valid = [&](const SceneObject* o) {
    if (!o || !o->activeInHierarchy() || o->tag() != kLandTag || struck_.count(o) || looksDead(*o))
      return false;
    const Species* s = findSpecies(o->name());
    return s && wanted[static_cast<std::size_t>(s->counter)];
  };
  if (valid(prey_)) return prey_;
  const Vec3 me = player.transform().position();
  std::vector<std::pair<float, SceneObject*>> candidates;
  scene.forEachWithTag(kLandTag, [&](SceneObject& o) {
    if (valid(&o)) candidates.emplace_back(distance(me, o.transform().position()), &o);
  });
  if (candidates.empty()) return nullptr;
  // The stable sort keeps scene order between equal distances, so the same scene gives the same
  // choice. Retry 1 then takes the second nearest and retry 2 the third, wrapping round at the end
  // of the list.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The first prey of a retried level is another one each time; after it, the nearest.
  if (struck_.empty() && retries_ > 0)
    return candidates[static_cast<std::size_t>(retries_) % candidates.size()].second;
  return candidates.front().second;
}

// Takes the lowest score, which is the distance plus a penalty for crocodiles near the place. Null
// means that no place is left that has not been shunned.
SceneObject* Bot::pickWater(Engine& engine, SceneObject& player) {
  const Scene& scene = engine.scene();
  const Vec3 me = player.transform().position();
  SceneObject* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  scene.forEachWithTag("Thirst", [&](SceneObject& w) {
    if (shunned_.count(&w)) return;
    const Vec3 at = w.transform().position();
    float score = distance(me, at);
    scene.forEachWithTag(kWaterTag, [&](SceneObject& c) {
      const float d = distance(c.transform().position(), at);
      // The 1000 outweighs ordinary distances. A crocodile 5 from the water adds 1000 + 10 * 10 =
      // 1100, so that place at 40 scores 1140 and loses to a free one at 300. It can still be
      // chosen when nothing better is left.
      if (d < kCrocodileRange) score += 1000 + (kCrocodileRange - d) * 10;
    });
    if (score < bestScore) {
      bestScore = score;
      best = &w;
    }
  });
  return best;
}

// Only measures, on the ground plane, and moves nothing. For a player facing +z, a target at dx 1,
// dz 1 gives an error of 45; callers turn a positive error into a positive horizontal stick.
void Bot::steer(SceneObject& player, float targetX, float targetZ, float& headingError, float& dist) {
  const Transform& t = player.transform();
  const Vec3 me = t.position();
  const float dx = targetX - me.x, dz = targetZ - me.z;
  dist = std::hypot(dx, dz);
  headingError = wrap(std::atan2(dx, dz) * 180 / kPi - yawOf(t.forward()));
}

// Works down a list of priorities and returns at the first that applies: a lunge under way,
// backing off, drinking, then walking to water or hunting. Moving a step changes which of them
// wins.
void Bot::play(Engine& engine, double runTime, SceneObject& player) {
  const Scene& scene = engine.scene();
  const std::string me = player.path();
  const std::string buttons = me + "/HUD/Buttons";
  const float water = barFill(scene, me, "Water");
  const float health = barFill(scene, me, "Health");
  const float hunger = barFill(scene, me, "Hunger");
  SceneObject* endDrink = scene.findPath(me + "/HUD/EndDrink");
  // Whether it is drinking is read from the screen, not from mode_, which may lag behind the game.
  const bool drinking = endDrink && endDrink->activeInHierarchy();

  // An attack under way plays out before anything else; its landing shows on the hunger bar.
  if (attackUntil_ >= 0) {
    // With hunger at 0.40 when the button was pressed, a reading above 0.55 counts as a catch.
    // Clearing prey_ keeps one lunge from being counted again in later frames. Without the rise
    // prey_ stays and is hunted again.
    if (hunger > hungerBeforeAttack_ + 0.15f && prey_) {
      struck_.insert(prey_);
      prey_ = nullptr;
    }
    // Returns without touching the stick, so the last setting holds through the lunge.
    if (runTime < attackUntil_) return;
    attackUntil_ = -1;
  }
  if (runTime < backUntil_) {
    setRunning(false, buttons);
    stick(0, -1);
    return;
  }

  // A crocodile coming close spoils the drinking place.
  bool crocodileNear = false;
  const Vec3 here = player.transform().position();
  Vec3 nearestCrocodile;
  float crocodileDistance = std::numeric_limits<float>::max();
  scene.forEachWithTag(kWaterTag, [&](SceneObject& c) {
    const Vec3 at = c.transform().position();
    if (const float d = distance(at, here); d < crocodileDistance) {
      crocodileDistance = d;
      nearestCrocodile = at;
    }
  });
  // With no crocodile in the scene the distance is still the largest float, and this and the
  // fleeing test below both fail.
  crocodileNear = crocodileDistance < kCrocodileTooClose;
  if (crocodileNear && water_ && mode_ != Mode::Hunt) {
    shunned_.insert(water_);
    // While it drinks, the branch below has to press EndDrink before it can leave.
    if (!drinking) mode_ = Mode::Hunt;
  }

  if (drinking) {
    mode_ = Mode::Drinking;
    drinkClicks_ = 0;
    setRunning(false, buttons);
    stick(0, 0);
    if ((water >= kQuenched || health < kHealthToLeaveWater || crocodileNear) && runTime >= nextUiClick_ &&
        buttonAt(scene, me + "/HUD/EndDrink")) {
      click(me + "/HUD/EndDrink");
      nextUiClick_ = runTime + kUiPause;
      // If drinking still shows in the next frame, the mode is set back and the press is repeated
      // after kUiPause.
      mode_ = Mode::Hunt;
    }
    return;
  }
  // Drinking can also end without the button pressed above, and the mode would then be stale.
  if (mode_ == Mode::Drinking) mode_ = Mode::Hunt;
  // Prey about to be caught is worth a drier throat.
  float preyDistance = std::numeric_limits<float>::max();
  if (SceneObject* p = pickPrey(engine, player))
    preyDistance = distance(p->transform().position(), player.transform().position());
  // Water at 0.2 with prey 10 away keeps hunting; with prey 30 away, or none, it goes to drink. At
  // 0.08 it goes either way.
  const bool thirsty = water < kThirsty && (preyDistance > kCloseToPrey || water < kParched);
  // Only a hunting bot picks a place, so one already chosen is kept until it is reached or given
  // up. With low health it does not set out, since drinking would be broken off at once.
  if (mode_ == Mode::Hunt && thirsty && health >= kHealthToLeaveWater) {
    water_ = pickWater(engine, player);
    if (water_) mode_ = Mode::ToWater;
  }

  float err = 0, dist = 0;
  if (mode_ == Mode::ToWater && water_) {
    Vec3 at = water_->transform().position();
    // Aims at the middle of the water's box, which need not be where the object's pivot is.
    if (const BoxCollider* box = water_->find<BoxCollider>()) at = water_->transform().toWorld(box->center);
    steer(player, at.x, at.z, err, dist);
    // Well inside the water's edge before asking to drink, so the body is surely in it.
    float inside = 1.5f;
    // A quarter of the shorter side is halfway from the middle to the nearest edge: a box 8 by 4
    // gives 1. The test below does not let this fall under 0.5.
    if (const BoxCollider* box = water_->find<BoxCollider>()) inside = std::min(box->size.x, box->size.z) / 4;
    if (dist < std::max(0.5f, inside)) {
      setRunning(false, buttons);
      stick(0, 0);
      if (runTime >= nextUiClick_ && buttonAt(scene, buttons + "/Drink")) {
        click(buttons + "/Drink");
        nextUiClick_ = runTime + kUiPause;
        // Water that will not let it drink is no drinking place for it.
        if (++drinkClicks_ > 8) {
          shunned_.insert(water_);
          mode_ = Mode::Hunt;
          drinkClicks_ = 0;
        }
      }
      return;
    }
  } else {
    prey_ = pickPrey(engine, player);
    if (!prey_) {
      setRunning(false, buttons);
      stick(0, 0);
      return;
    }
    float radius = 0;
    const Vec3 body = nearestBodyPoint(*prey_, player.transform().position(), radius);
    const Vec3 at = prey_->transform().position();
    float preySpeed = 0;
    // Speed comes from two sightings of the same prey, so a newly chosen one counts as standing
    // for its first frame. A move of 0.02 in a sixtieth of a second is 1.2, which is fleeing.
    if (prey_ == seenPrey_ && runTime > seenAt_)
      preySpeed = std::hypot(at.x - seenPos_.x, at.z - seenPos_.z) / static_cast<float>(runTime - seenAt_);
    seenPrey_ = prey_;
    seenPos_ = at;
    seenAt_ = runTime;
    const bool fleeing = preySpeed > kFleeing;
    steer(player, body.x, body.z, err, dist);
    // Distance left after the body's radius and 0.75 are taken off: 3 away with radius 0.5 leaves
    // 1.75, just outside the walk-in gap.
    const float gap = dist - radius - 0.75f;
    // Prey already within the walk-in gap is finished off instead of fleeing.
    if (crocodileDistance < kCrocodileFlee && gap > kWalkInFrom) {
      // Out of the crocodile's way first; the prey will still be there.
      float away = 0, unused = 0;
      // Steers for the crocodile's position mirrored through the player's: crocodile at x 2 and
      // player at x 5 give x 8.
      steer(player, here.x + (here.x - nearestCrocodile.x), here.z + (here.z - nearestCrocodile.z), away,
            unused);
      setRunning(std::abs(away) < 35, buttons);
      stick(std::clamp(away / 25, -1.0f, 1.0f), std::abs(away) > 70 ? 0.0f : 1.0f);
      return;
    }
    if (gap < kTooClose) {
      // Paws already against it: a strike would begin no fresh contact.
      backUntil_ = runTime + 0.3;
      return;
    }
    const ReachCue* cue = player.find<ReachCue>();
    const std::string attack = buttons + "/Attack";
    // The cue has to be lit for this very prey; another animal in reach can light it too.
    if (cue && cue->lit() && cue->prey() == prey_ && buttonAt(scene, attack)) {
      click(attack);
      // Taken at the press, as the level the catch test compares with while the lunge lasts.
      hungerBeforeAttack_ = hunger;
      attackUntil_ = runTime + kLungeSeconds;
      return;
    }
    if (gap < kWalkInFrom && std::abs(err) > 30) {
      // Close by but not facing it: turn on the spot rather than circle it.
      setRunning(false, buttons);
      // The error is beyond 30 here, so the clamp gives a full turn either way.
      stick(std::clamp(err / 20, -1.0f, 1.0f), 0);
      return;
    }
    // The turn eases off as the error shrinks: 10 degrees give 0.4, and 25 or more give full
    // stick.
    const float h = std::clamp(err / 25, -1.0f, 1.0f);
    if (!fleeing && gap < kWalkInFrom) {
      setRunning(false, buttons);
      stick(h, std::abs(err) < kFacing ? 0.6f : 0.0f);
      return;
    }
    // Runs only when roughly facing the prey. Fleeing prey is run after at close range too, while
    // standing prey is walked up to over the last 3.
    setRunning(std::abs(err) < 35 && (fleeing || gap > kRunFrom), buttons);
    stick(h, std::abs(err) > 70 ? 0.0f : 1.0f);
    return;
  }

  const float h = std::clamp(err / 25, -1.0f, 1.0f);
  const float v = std::abs(err) > 70 ? 0.0f : 1.0f;
  // Walks the last stretch, so it does not run past the drinking place.
  setRunning(dist > kRunFrom && std::abs(err) < 35, buttons);
  stick(h, v);
}

// ---- the tally

void LevelTally::observe(Engine& engine) {
  const Scene& scene = engine.scene();
  const double now = engine.clock().gameTime();
  if (&scene != scene_) {
    scene_ = &scene;
    over_ = false;
    if (findLevelObjective(scene.name()))
      levels_.push_back({scene.name(), now, -1, 1, 0, 0, 0, 0, 0, 0, 0, {}});
  }
  // Also guards back() against an empty list.
  if (levels_.empty() || levels_.back().scene != scene.name() || !findLevelObjective(scene.name())) return;
  Level& l = levels_.back();
  if (l.gameTime >= 0 || over_) return;
  if (panelOpen(scene, "Canvas/LevelClearedPanel")) {
    l.gameTime = now - l.started;
    return;
  }
  if (panelOpen(scene, "Canvas/GameOverPanel")) {
    // The panel stays open for many frames; over_ makes it count once for this scene.
    over_ = true;
    ++l.gameOvers;
    return;
  }
  SceneObject* player = scene.findWithTag("target");
  if (!player) return;
  // pathInto appends, so last frame's path has to go; clearing keeps the memory.
  me_.clear();
  pathInto(*player, me_);
  for (const char* bar : {"Health", "Water", "Hunger"})
    l.lowestBar = std::min(l.lowestBar, barFill(scene, me_, bar, scratch_));
  if (ground_) groundSample(scene, l);
}

void LevelTally::groundSample(const Scene& scene, Level& l) {
  const std::vector<SceneObject*>& grounds = scene.taggedObjects("Terrain");
  // Takes the height from the first active terrain that has one under the point. An empty result
  // means off the map.
  auto groundAt = [&](Vec3 p) -> std::optional<float> {
    for (SceneObject* g : grounds) {
      if (!g->activeInHierarchy()) continue;
      if (const TerrainCollider* t = g->find<TerrainCollider>())
        if (std::optional<float> h = t->heightAt(p)) return h;
    }
    return std::nullopt;
  };
  // Without an active terrain every character would count as off the map, so such a scene is not
  // sampled.
  if (std::none_of(grounds.begin(), grounds.end(), [](SceneObject* g) { return g->activeInHierarchy(); }))
    return;
  // One flag for the frame, so several characters off the map together still add a single frame.
  bool off = false;
  auto offMap = [&](const SceneObject& o, Vec3 p) {
    off = true;
    if (l.offMapFirst.empty())
      l.offMapFirst = o.path() + " at (" + number(p.x, 3) + ", " + number(p.z, 3) + ")";
  };
  if (SceneObject* player = scene.findWithTag("target")) {
    const Vec3 p = player->transform().position();
    if (const std::optional<float> h = groundAt(p)) {
      const float over = p.y - PlayerController::kPivotHeight - *h;
      // Both ends start at 0, so the low figure does not rise above 0 nor the high one fall below
      // it.
      l.playerLow = std::min(l.playerLow, over);
      l.playerHigh = std::max(l.playerHigh, over);
      // The y part of the up vector is the cosine of the lean: 0.5 means 60 degrees. Rounding can
      // carry it slightly past 1, where acos has no answer, hence the clamp.
      const float up = std::clamp(player->transform().up().y, -1.0f, 1.0f);
      l.playerLean = std::max(l.playerLean, std::acos(up) * 180 / kPi);
    } else {
      offMap(*player, p);
    }
  }
  for (const char* tag : {"Animal", "waterAnimal"})
    scene.forEachWithTag(tag, [&](SceneObject& a) {
      const auto* c = a.find<AnimalController>();
      // A dead animal's body is the death clip's to place.
      if (!c || !c->enabled()) return;
      const Vec3 p = a.transform().position();
      const std::optional<float> h = groundAt(p);
      if (!h) {
        offMap(a, p);
      } else if (tag[0] == 'A') {
        // Crocodiles swim over the basin's floor, so only land animals count.
        l.animalLow = std::min(l.animalLow, p.y - *h);
        l.animalHigh = std::max(l.animalHigh, p.y - *h);
      }
    });
  l.offMapFrames += off;
}

void LevelTally::write(JsonWriter& w) const {
  w.beginObject();
  int cleared = 0;
  for (const Level& l : levels_) cleared += l.gameTime >= 0;
  w.field("levelsCleared", cleared);
  w.key("levels").beginArray();
  for (const Level& l : levels_) {
    w.beginObject().field("scene", l.scene);
    // A level that was not cleared gets null, so the internal -1 does not reach the reader.
    w.key("gameTime");
    if (l.gameTime >= 0)
      w.value(l.gameTime);
    else
      w.null();
    w.field("lowestBar", l.lowestBar).field("gameOvers", l.gameOvers);
    // Written even when the ground was not sampled; the figures are then their starting zeros and
    // an empty text.
    w.key("ground")
        .beginObject()
        .field("playerLow", l.playerLow)
        .field("playerHigh", l.playerHigh)
        .field("animalLow", l.animalLow)
        .field("animalHigh", l.animalHigh)
        .field("playerLean", l.playerLean)
        .field("offMapFrames", l.offMapFrames)
        .field("offMapFirst", l.offMapFirst)
        .endObject();
    w.endObject();
  }
  w.endArray();
  w.endObject();
}

void LevelTally::print(std::ostream& out) const {
  for (const Level& l : levels_) {
    out << "  " << l.scene << ": ";
    if (l.gameTime >= 0)
      out << "cleared in " << number(l.gameTime, 4) << " s of game time";
    else
      out << "not cleared";
    out << ", lowest bar " << number(l.lowestBar, 3);
    if (l.gameOvers) out << ", " << l.gameOvers << " game over" << (l.gameOvers == 1 ? "" : "s");
    // Starting zeros would read as measurements here, so the line ends before them.
    if (!ground_) {
      out << "\n";
      continue;
    }
    out << ", paws " << number(l.playerLow, 3) << " to " << number(l.playerHigh, 3) << " m over the ground";
    out << ", leaning up to " << number(l.playerLean, 3) << " degrees";
    out << ", animals " << number(l.animalLow, 3) << " to " << number(l.animalHigh, 3) << " m";
    if (l.offMapFrames)
      out << ", " << l.offMapFrames << " frames off the map (first " << l.offMapFirst << ")";
    out << "\n";
  }
}

}  // namespace prowl::app
