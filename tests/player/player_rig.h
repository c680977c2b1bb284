// The player's animal as the program runs it: GameRuntime on the game's own
// project, started on one of the player fixtures (content/prefabs/Player.yaml
// placed on small grounds), one physics step per frame.
#pragma once

#include "support/scene_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/game_runtime.h"
#include "app/json_reader.h"
#include "game/player/player_controller.h"
#include "platform/anim/animation_state_machine.h"
#include "platform/audio/audio_source.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace prowl::player_test {

// One frame is exactly one physics step of the project's 0.02 s.
constexpr double kStep = 0.02;
constexpr int kStepsPerSecond = 50;

// Stands in front of the animal like prey does, and notes every paw that
// begins a contact with it, with whether the player was attacking then.
class PawTarget : public Component {
 public:
  struct Touch {
    std::string tag;
    bool attacking = false;
  };
  std::vector<Touch> touches;

  void onContactBegin(const Contact& c) override {
    const std::string& tag = c.other->tag();
    if (tag != "leftPaw" && tag != "rightPaw") return;
    const SceneObject* player = object().scene().findWithTag("target");
    const auto* controller = player ? player->find<PlayerController>() : nullptr;
    touches.push_back({tag, controller && controller->attackBool});
  }
};

inline ProjectSettings project() {
  ProjectSettings p;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors))
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  for (const char* name : {"meadow", "river", "ford", "field", "grounds", "den", "nobar", "hills", "thicket"})
    p.extraScenes.push_back({name, std::string(PROWL_TEST_FIXTURES) + "/player/" + name + ".yaml"});
  return p;
}

class Game {
 public:
  explicit Game(const char* scene) : rt_(project(), {}) {
    ClassRegistry::add<PawTarget>("PawTarget");
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    if (!rt_.start(scene, errors)) {
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
      throw std::runtime_error(std::string("cannot start ") + scene);
    }
  }

  Engine& engine() { return rt_.engine(); }

  void steps(int n) {
    for (int i = 0; i < n; ++i) engine().frame(kStep);
  }
  void seconds(double s) { steps(static_cast<int>(std::lround(s * kStepsPerSecond))); }
  void stick(float horizontal, float vertical) { engine().input().joystick().set(horizontal, vertical); }

  SceneObject& at(std::string_view path) { return test::objectAt(engine(), path); }
  template <class T>
  T& get(std::string_view path) {
    return test::componentAt<T>(engine(), path);
  }

  // A touch on one of the HUD's buttons; refused touches fail the test.
  void press(std::string_view path) {
    Button& b = get<Button>(path);
    EXPECT_TRUE(b.click()) << path << ": " << b.refusal();
  }

  PlayerController& player(std::string_view root = "Player") { return get<PlayerController>(root); }
  AnimationStateMachine& anim(std::string_view root = "Player") { return get<AnimationStateMachine>(root); }
  // What the player sees of a bar: "Health", "Water" or "Hunger".
  float bar(std::string_view name, std::string_view root = "Player") {
    return get<Image>(std::string(root) + "/HUD/Bars/" + std::string(name)).fillAmount();
  }

  // The run dump's "player" section, as the program would write it now.
  test::Json dump() {
    for (const Report::Entry& e : Report::sections())
      if (e.name == "player") {
        JsonWriter w(false);
        e.write(w, engine());
        return test::JsonReader::parse(w.str());
      }
    throw std::runtime_error("no player section");
  }

 private:
  app::GameRuntime rt_;
};

// The one-shots the animal's source starts from now on, by clip, each at the
// one-shot volume of 0.7.
class Ears {
 public:
  explicit Ears(Game& g) : g_(g), since_(g.engine().clock().unscaledSinceStart()) {}
  void listen(double seconds) {
    const AudioSource& source = g_.get<AudioSource>("Player");
    for (int n = static_cast<int>(std::lround(seconds * kStepsPerSecond)); n > 0; --n) {
      g_.steps(1);
      for (const Voice& v : source.voices())
        if (v.clip && !v.own && v.clip->length() > 0 && v.start > since_) {
          EXPECT_EQ(v.volume, 0.7f) << v.clip->file;
          seen_.insert({v.clip->file, v.start});
        }
    }
  }
  [[nodiscard]] int heard(const std::string& clip) const {
    int n = 0;
    for (const auto& [file, start] : seen_) n += file == clip;
    return n;
  }

 private:
  Game& g_;
  double since_;
  std::set<std::pair<std::string, double>> seen_;
};

inline int errorLines() {
  int n = 0;
  for (const LogLine& l : Log::lines()) n += l.level == LogLevel::Error;
  return n;
}

inline std::string errorText() {
  std::string s;
  for (const LogLine& l : Log::lines())
    if (l.level == LogLevel::Error) s += l.text + "\n";
  return s;
}

// Degrees between two directions.
inline float angleDeg(Vec3 a, Vec3 b) {
  const float c = dot(a.normalized(), b.normalized());
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * kRadToDeg;
}

// The heading a player reads off the compass: the forward laid flat.
inline float heading(const Transform& t) {
  const Vec3 f = t.forward();
  const float h = std::atan2(f.x, f.z) * kRadToDeg;
  return h < 0 ? h + 360 : h;
}

// Signed degrees from heading a to heading b, the short way round.
inline float turnDeg(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

}  // namespace prowl::player_test
