// The game as the program runs it (GameRuntime with physics, navigation,
// animation and adverts) on the animal fixtures: the meadow under any
// mission's name, the pasture (no level) and the pond. The project is the
// fixture folder's own, with the game's content (prefabs, controllers)
// behind it.
//
// Every frame is exactly one physics step, so "one step" and "one frame"
// mean the same here and game time is steps × 0.02 s.
#pragma once

#include "support/scene_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_runtime.h"
#include "app/json_reader.h"
#include "game/animals/animal_controller.h"
#include "game/flow/game_manager.h"
#include "game/player/player_controller.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace prowl::animals_test {

constexpr double kFrame = 0.02;

// The same spot on the ground; a destination comes back lying on the mesh.
inline bool sameSpot(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z) < 1e-3f; }

inline ProjectSettings project() {
  const std::string folder = std::string(PROWL_TEST_FIXTURES) + "/animals";
  ProjectSettings p;
  std::vector<SceneError> errors;
  if (!loadProject(folder + "/project.yaml", p, errors))
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  // Scenes from the fixtures, everything they name from the game's content.
  for (auto* list : {&p.buildOrder, &p.extraScenes})
    for (SceneEntry& e : *list) e.file = p.resolve(e.file);
  p.contentRoot = PROWL_CONTENT_DIR;
  return p;
}

// A navigation cache of the test's own, so parallel tests never share a file.
struct NavCache {
  NavCache() {
    static int counter = 0;
    path = (std::filesystem::temp_directory_path() /
            ("prowl-animals-" + std::to_string(::getpid()) + "-" + std::to_string(++counter)))
               .string();
    std::filesystem::remove_all(path);
  }
  ~NavCache() { std::filesystem::remove_all(path); }
  std::string path;
};

inline app::RuntimeOptions options(const std::string& cache) {
  app::RuntimeOptions o;
  o.navMeshCache = cache;
  return o;
}

class Hunt {
 public:
  explicit Hunt(std::string_view scene) : rt_(project(), options(cache_.path)) {
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    if (!rt_.start(scene, errors)) {
      for (const SceneError& e : errors) ADD_FAILURE() << e.text();
      throw std::runtime_error("cannot start " + std::string(scene));
    }
    frames(1);
  }

  Engine& engine() { return rt_.engine(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine().frame(kFrame);
  }
  void seconds(double s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  SceneObject& at(std::string_view path) { return test::objectAt(engine(), path); }
  template <class T>
  T& get(std::string_view path) {
    return test::componentAt<T>(engine(), path);
  }

  AnimalController& animal(std::string_view path) { return get<AnimalController>(path); }
  PlayerController& player() { return get<PlayerController>("Player"); }
  Vec3 where(std::string_view path) { return at(path).transform().position(); }
  std::string label(std::string_view counter) {
    return get<TextLabel>("Counters/" + std::string(counter)).text;
  }
  float bar(std::string_view name) { return get<Image>("Player/HUD/Bars/" + std::string(name)).fillAmount(); }
  bool runBool(std::string_view path) { return get<AnimationStateMachine>(path).getBool("runBool"); }
  float speed(std::string_view path) { return get<NavigationAgent>(path).speed(); }

  // Puts the player's pivot at p, facing along the yaw (0 faces +z).
  void placePlayer(Vec3 p, float yawDeg = 0) {
    Transform& t = at("Player").transform();
    t.setPosition(p);
    t.setRotation(Quat::euler(0, yawDeg, 0));
  }
  // The player `d` units from the animal's pivot, towards -z, its pivot the
  // prefab's height over the ground as the game holds it there, so the
  // distance the animal measures is exactly d.
  void standOff(std::string_view path, float d) {
    const Vec3 a = where(path);
    float y = a.y;
    if (const SceneObject* g = engine().scene().findWithTag("Terrain"))
      if (const auto* t = g->find<TerrainCollider>())
        if (const std::optional<float> h = t->heightAt({a.x, 0, a.z - d}))
          y = *h + PlayerController::kPivotHeight;
    const float dy = y - a.y;
    // The last bit of the float square root decides a test at exactly d. Far
    // from the origin the player's z may have no float at exactly the right
    // spot; a step to the side, a millimetre at a time, gives it others.
    for (int side = 0; side < 64; ++side) {
      const float dx = 0.001f * static_cast<float>(side);
      float back = std::sqrt(std::max(d * d - dy * dy - dx * dx, 0.0f));
      for (int i = 0; i < 16; ++i) {
        placePlayer({a.x + dx, y, a.z - back});
        const float got = distance(where("Player"), a);
        if (got == d) return;
        back = std::nextafter(back, got > d ? 0.0f : 2 * d);
      }
    }
  }

  // Walks up to the animal's flank, clear of it with the paws at rest, and
  // swipes with one of the HUD's attack buttons ("PawAttack" swipes the right
  // paw, "Attack" lunges both), a step closer after each swipe that misses,
  // letting each clip run out. The game time at which the first paw landed
  // (the player fed on it), or -1 when none did.
  double strike(std::string_view path, std::string_view button = "PawAttack") {
    const float radius = get<CapsuleCollider>(path).radius;
    const float reach = at("Player/Paws/RightPaw").transform().localPosition().z +
                        get<SphereCollider>("Player/Paws/RightPaw").radius;
    for (int attempt = 0; attempt < 6; ++attempt) {
      const Vec3 a = where(path);
      placePlayer({a.x - (radius + reach + 0.3f - 0.1f * static_cast<float>(attempt)), a.y + 0.4f, a.z}, 90);
      frames(2);
      click("Player/HUD/Buttons/" + std::string(button));
      double landed = -1;
      for (int i = 0; i < 55; ++i) {
        const float hunger = player().hungerLevelValue;
        frames(1);
        if (landed < 0 && player().hungerLevelValue > hunger + 0.1f) landed = engine().clock().gameTime();
      }
      if (landed > 0) return landed;
    }
    return -1;
  }
  void click(std::string_view path) {
    Button& b = get<Button>(path);
    EXPECT_TRUE(b.click()) << path << ": " << b.refusal();
  }

  // The run dump's "animals" entry of the animal at `path`.
  test::Json dumped(std::string_view path) {
    for (const Report::Entry& e : Report::sections())
      if (e.name == "animals") {
        JsonWriter w(false);
        e.write(w, engine());
        const test::Json animals = test::JsonReader::parse(w.str());
        for (const test::Json& a : animals.array())
          if (a["path"].str() == path) return a;
      }
    throw std::runtime_error("the dump lists no animal " + std::string(path));
  }

  // Copies of the blood effect lying in the scene.
  int bloodCopies() {
    int n = 0;
    for (const auto& root : engine().scene().roots())
      n += root->name() == "Blood" && root->activeInHierarchy();
    return n;
  }

 private:
  NavCache cache_;
  app::GameRuntime rt_;
};

}  // namespace prowl::animals_test
