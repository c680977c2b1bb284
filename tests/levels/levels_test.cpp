// The forty shipped levels, each started the way the program starts it
// (GameRuntime on content/project.yaml): it loads without a fault and runs
// clean, and its animals can meet the level's objective, with what the
// animal code needs of a level wired in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_runtime.h"
#include "game/animals/animal_controller.h"
#include "game/animals/level_objectives.h"
#include "game/animals/species.h"
#include "game/player/player_controller.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/text_label.h"

namespace prowl {
namespace {

ProjectSettings project() {
  ProjectSettings p;
  std::vector<SceneError> errors;
  if (!loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", p, errors))
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  return p;
}

// A navigation cache of the test's own: every run builds the level's mesh,
// as a first start on a player's machine does.
struct Level {
  explicit Level(const std::string& scene)
      : cache((std::filesystem::temp_directory_path() / ("prowl-levels-" + std::to_string(::getpid())))
                  .string()),
        rt(project(), options(cache)) {
    Log::setEcho(false);
    Log::clear();
    std::vector<SceneError> errors;
    started = rt.start(scene, errors);
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  }
  ~Level() { std::filesystem::remove_all(cache); }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  static app::RuntimeOptions options(const std::string& folder) {
    std::filesystem::remove_all(folder);
    app::RuntimeOptions o;
    o.navMeshCache = folder;
    return o;
  }
  Scene& scene() { return rt.engine().scene(); }
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s / 0.02); ++i) rt.engine().frame(0.02);
  }

  std::string cache;
  app::GameRuntime rt;
  bool started = false;
};

const Ref<TextLabel>& labelField(const AnimalController& a, Kill kill) {
  static const std::array<Ref<TextLabel> AnimalController::*, kKillKinds> fields = {
      nullptr,
      &AnimalController::deerTextCounter,
      &AnimalController::stagTextCounter,
      &AnimalController::zebraTextCounter,
      &AnimalController::cowTextCounter,
      &AnimalController::foxTextCounter,
      &AnimalController::rabbitTextCounter,
      &AnimalController::hyenatextCounter,
      &AnimalController::giraffeTextCounter,
      &AnimalController::pigTextCounter,
      &AnimalController::sheepTextCounter,
      &AnimalController::goatTextCounter,
      &AnimalController::rhinoTextCounter,
      &AnimalController::elephantTextCounter,
      &AnimalController::buffaloTextCounter,
  };
  return a.*fields[static_cast<std::size_t>(kill)];
}

std::vector<AnimalController*> animals(Scene& scene) {
  std::vector<AnimalController*> out;
  scene.forEach([&](SceneObject& o) {
    if (auto* a = o.find<AnimalController>()) out.push_back(a);
  });
  return out;
}

float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The ground plan of a trigger box: x and z, least and most.
struct Plan {
  float x0, x1, z0, z1;
  [[nodiscard]] bool holds(Vec3 p) const { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
  [[nodiscard]] bool overlaps(const Plan& o) const {
    return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1;
  }
};

std::vector<Plan> volumesTagged(Scene& scene, std::string_view tag) {
  std::vector<Plan> out;
  for (SceneObject* o : scene.findAllWithTag(tag))
    if (const BoxCollider* box = o->find<BoxCollider>(); box && box->trigger) {
      const Vec3 c = o->transform().toWorld(box->center);
      out.push_back(
          {c.x - box->size.x / 2, c.x + box->size.x / 2, c.z - box->size.z / 2, c.z + box->size.z / 2});
    }
  return out;
}

bool inAny(const std::vector<Plan>& plans, Vec3 p) {
  for (const Plan& plan : plans)
    if (plan.holds(p)) return true;
  return false;
}

std::string levelName(int mission) {
  char name[16];
  std::snprintf(name, sizeof name, "Level%02d", mission);
  return name;
}

class LevelTest : public ::testing::TestWithParam<int> {};

TEST_P(LevelTest, LoadsBuildsItsNavMeshAndRunsWithoutAnError) {
  const std::string name = levelName(GetParam());
  Level level(name);
  ASSERT_TRUE(level.started);
  ASSERT_EQ(level.scene().name(), name);
  EXPECT_EQ(level.rt.navigation().meshSource(), NavigationSystem::MeshSource::Built);
  level.seconds(3);
  for (const LogLine& line : Log::lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  // Nobody is alerted by the player's mere arrival, and nobody is dead.
  for (AnimalController* a : animals(level.scene())) {
    EXPECT_FALSE(a->startAttack) << a->object().path();
    EXPECT_FALSE(a->deathBool) << a->object().path();
  }
}

TEST_P(LevelTest, AnimalsCanMeetTheObjectiveAndAreWiredIn) {
  const std::string name = levelName(GetParam());
  const LevelObjective* objective = findLevelObjective(name);
  ASSERT_NE(objective, nullptr);
  Level level(name);
  ASSERT_TRUE(level.started);
  level.seconds(0.02);

  const std::vector<SceneObject*> players = level.scene().findAllWithTag("target");
  ASSERT_EQ(players.size(), 1u);
  ASSERT_NE(players[0]->find<PlayerController>(), nullptr);
  const Vec3 player = players[0]->transform().position();

  // Two or three drinking places, each reaching into the water.
  const std::vector<Plan> water = volumesTagged(level.scene(), "Water");
  const std::vector<Plan> thirst = volumesTagged(level.scene(), "Thirst");
  ASSERT_FALSE(water.empty());
  EXPECT_GE(thirst.size(), 2u);
  EXPECT_LE(thirst.size(), 3u);
  for (const Plan& t : thirst) {
    bool wet = false;
    for (const Plan& w : water) wet = wet || t.overlaps(w);
    EXPECT_TRUE(wet) << "a drinking place off the water";
  }
  EXPECT_FALSE(inAny(water, player)) << "the player starts in the water";

  std::array<int, kKillKinds> present{};
  int crocodiles = 0;
  float nearest = std::numeric_limits<float>::max();
  for (AnimalController* a : animals(level.scene())) {
    const SceneObject& o = a->object();
    const Species* species = findSpecies(o.name());
    ASSERT_NE(species, nullptr) << o.path() << " is no species";
    EXPECT_EQ(o.tag(), species->tag) << o.path();
    for (Kill kill : objective->labels) {
      if (kill == Kill::None) break;
      const TextLabel* label = labelField(*a, kill).tryGet();
      ASSERT_NE(label, nullptr) << o.path() << " has no label for its level's row";
      EXPECT_EQ(label->object().path().rfind("Counters/", 0), 0u) << o.path();
    }
    if (species->tag == kWaterTag) {
      ++crocodiles;
      ASSERT_EQ(a->waterAnimalRP.size(), 4u) << o.path();
      EXPECT_TRUE(inAny(water, o.transform().position())) << o.path();
      for (const Ref<SceneObject>& p : a->waterAnimalRP) {
        ASSERT_TRUE(p.isSet()) << o.path();
        EXPECT_TRUE(inAny(water, p->transform().position())) << o.path() << " -> " << p->path();
      }
      continue;
    }
    ++present[static_cast<std::size_t>(species->counter)];
    nearest = std::min(nearest, horizontal(o.transform().position(), player));
    EXPECT_FALSE(inAny(water, o.transform().position())) << o.path() << " starts in the water";
    ASSERT_EQ(a->runPoints.size(), 3u) << o.path();
    for (const Ref<SceneObject>& p : a->runPoints) {
      ASSERT_TRUE(p.isSet()) << o.path();
      const float away = horizontal(p->transform().position(), o.transform().position());
      EXPECT_GE(away, 25) << o.path() << " -> " << p->path();
      EXPECT_LE(away, 40) << o.path() << " -> " << p->path();
    }
  }
  EXPECT_GT(nearest, 25) << "an animal stands too close to the player";
  EXPECT_GE(crocodiles, 1);
  EXPECT_LE(crocodiles, 4);

  // Every needed species in its count and one to spare; a capped one is
  // counted only up to its cap, as a careful hunter would.
  std::array<int, kKillKinds> reachable = present;
  for (const Goal& g : objective->goals) {
    if (g.kill == Kill::None) break;
    const int have = present[static_cast<std::size_t>(g.kill)];
    if (g.atMost >= 0) {
      EXPECT_GT(have, g.atMost) << "kill kind " << static_cast<int>(g.kill) << ": the cap must matter";
      reachable[static_cast<std::size_t>(g.kill)] = std::min(have, g.atMost);
    } else {
      EXPECT_GE(have, g.atLeast + 1) << "kill kind " << static_cast<int>(g.kill) << ": needed plus a spare";
    }
  }
  EXPECT_TRUE(objectiveMet(*objective, reachable));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::Range(1, 41),
                         [](const ::testing::TestParamInfo<int>& p) { return levelName(p.param); });

}  // namespace
}  // namespace prowl
