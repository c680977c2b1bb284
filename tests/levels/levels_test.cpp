// The forty shipped levels, each started the way the program starts it
// (GameRuntime on content/project.yaml): it loads without a fault and runs
// clean, its animals can meet the level's objective, with what the animal
// code needs of a level wired in, and it carries the scenery it should, in
// its slots and wired to the level's world.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_runtime.h"
#include "game/animals/animal_controller.h"
#include "game/animals/level_objectives.h"
#include "game/animals/species.h"
#include "game/player/player_controller.h"
#include "game/scenery/atmo_xfade.h"
#include "game/scenery/emission.h"
#include "game/scenery/fly_cabway.h"
#include "game/scenery/level_triggers.h"
#include "game/scenery/texture_pan.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/render_world.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/text_label.h"

namespace prowl {
namespace {

// Each load error becomes a non-fatal test failure carrying its text, and the settings are
// returned either way, so a test goes on with whatever had been read when the load failed.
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
  // The process id in the folder name keeps test processes running side by side out of each
  // other's cache. Start errors are recorded as failures but nothing is thrown, so each test has
  // to assert `started` before it looks at the scene.
  explicit Level(const std::string& scene)
      : cache((std::filesystem::temp_directory_path() / ("prowl-levels-" + std::to_string(::getpid())))
                  .string()),
        rt(project(), options(cache)) {
    Log::setEcho(false);
    // The log is shared by all levels run in one process, so it is emptied before the start: the
    // lines read later belong to this level. Anything logged while `rt` was constructed is dropped
    // as well, because members are initialised before this body runs.
    Log::clear();
    std::vector<SceneError> errors;
    started = rt.start(scene, errors);
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
  }
  ~Level() { std::filesystem::remove_all(cache); }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // Runs while `rt` is being initialised, so leftovers in the folder are gone before the runtime
  // is given its path. Whatever the folder holds afterwards was written by this run.
  static app::RuntimeOptions options(const std::string& folder) {
    std::filesystem::remove_all(folder);
    app::RuntimeOptions o;
    o.navMeshCache = folder;
    return o;
  }
  Scene& scene() { return rt.engine().scene(); }
  // Runs whole frames of 0.02 s and drops the remainder: 1.5 gives 75 frames, 0.02 gives one, and
  // anything shorter gives none.
  void seconds(double s) {
    for (int i = 0; i < static_cast<int>(s / 0.02); ++i) rt.engine().frame(0.02);
  }

  // Must stay declared above `rt`: members are initialised in declaration order, and the
  // initialiser of `rt` reads this path.
  std::string cache;
  app::GameRuntime rt;
  bool started = false;
};

// Finds the counter label of a kill kind through a table of member pointers indexed by the value
// of `kill`. The entries must therefore stand in the order of the Kill enum, and a new kind needs
// its entry at the same place. Entry 0 is null and must not be asked for; the caller stops at
// Kill::None before it gets here.
const Ref<TextLabel>& labelField(const AnimalController& a, Kill kill) {
  static const std::array<Ref<TextLabel> AnimalController::*, kKillKinds> fields = {
      nullptr,
      &AnimalController::deerTextCounter,
      &AnimalController::stagTextCounter,
      &AnimalController::zebraTextCounter,
      &AnimalController::cowTextCounter,
      &AnimalController::foxTextCounter,
      &AnimalController::rabbitTextCounter,
      &AnimalController::hyenaTextCounter,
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

// The pointers are borrowed from the scene, so they must not outlive the Level that holds it.
std::vector<AnimalController*> animals(Scene& scene) {
  std::vector<AnimalController*> out;
  scene.forEach([&](SceneObject& o) {
    if (auto* a = o.find<AnimalController>()) out.push_back(a);
  });
  return out;
}

// Distance on the ground plan; a difference in height does not count.
float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The ground plan of a trigger box: x and z, least and most.
struct Plan {
  float x0, x1, z0, z1;
  // The edges count as inside, whereas `overlaps` wants a shared area: spans 0 to 4 and 4 to 8
  // only touch, and 4 < 4 fails.
  [[nodiscard]] bool holds(Vec3 p) const { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; }
  [[nodiscard]] bool overlaps(const Plan& o) const {
    return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1;
  }
};

// Tagged objects without a box collider, or whose box is not a trigger, are passed over. The
// centre goes through the object's transform but the size is used as it stands, so the plan fits
// boxes whose object is neither scaled nor turned.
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

// Pads the number to two digits, so 9 gives "Level09" and 40 gives "Level40". The result serves as
// scene name, objective key and test name suffix alike.
std::string levelName(int mission) {
  char name[16];
  std::snprintf(name, sizeof name, "Level%02d", mission);
  return name;
}

// Which levels carry which scenery props (as tools/levels.yaml lists them),
// and the fog of the foggy ones; every other level has empty slots and no fog.
struct SceneryRow {
  // `props` holds words from kProps; a word that is not there makes `prop` throw. A `fog` of 0
  // stands for no fog of the level's own.
  int mission;
  std::vector<std::string_view> props;
  float fog;
};

const std::vector<SceneryRow>& sceneryTable() {
  static const std::vector<SceneryRow> rows = {
      {3, {"shrine"}, 0},
      {5, {"stream"}, 0.012f},
      {7, {"cableway2"}, 0},
      {9, {"cave", "bats"}, 0},
      {12, {"elevator", "shrine"}, 0},
      {14, {"stream", "bats"}, 0},
      {18, {"cave"}, 0.015f},
      {21, {"cableway3"}, 0.01f},
      {25, {"cave", "bats"}, 0.008f},
      {27, {"elevator", "stream"}, 0},
      {30, {"cableway3", "shrine"}, 0},
      {33, {"stream", "shrine"}, 0.014f},
      {36, {"cave", "elevator"}, 0},
      {38, {"cableway2", "bats"}, 0},
      {39, {"stream", "cave"}, 0},
  };
  return rows;
}

// A prop's slot under "Scenery" and the name of the prefab root it holds.
struct Prop {
  // `word` is the key used in the scenery table. The two cableway words share one slot and one
  // root, and differ only in the last character, from which expectWired takes the number of
  // stations.
  std::string_view word, slot, root;
};
constexpr std::array<Prop, 7> kProps = {{
    {"cableway2", "Cableway", "Cableway"},
    {"cableway3", "Cableway", "Cableway"},
    {"elevator", "Shaft", "ElevatorShaft"},
    {"cave", "Cave", "Cave"},
    {"bats", "Roost", "Roost"},
    {"shrine", "Shrine", "Shrine"},
    {"stream", "Stream", "Stream"},
}};

// An unknown word is a mistake in the tables of this test, so it throws and ends the running test
// instead of returning a null that every caller would have to check.
const Prop& prop(std::string_view word) {
  for (const Prop& p : kProps)
    if (p.word == word) return p;
  throw std::out_of_range(std::string(word));
}

// Records a failure for a missing object or component and still returns null, since an ASSERT
// cannot be used in a function that returns a value. Callers assert on the result before they
// dereference it.
template <class T>
T* componentAt(Scene& scene, const std::string& path) {
  SceneObject* o = scene.findPath(path);
  EXPECT_NE(o, nullptr) << "no object " << path;
  T* c = o ? o->find<T>() : nullptr;
  EXPECT_NE(c, nullptr) << path;
  return c;
}

// A reference may point at an object or at a component; a component answers with the path of the
// object it sits on. An unset reference gives "(unset)", so a comparison fails with a readable
// text instead of dereferencing null.
std::string pathOf(const RefBase& r) {
  const auto* o = dynamic_cast<const SceneObject*>(r.target());
  if (const auto* c = dynamic_cast<const Component*>(r.target())) o = &c->object();
  return o ? o->path() : "(unset)";
}

// What each prop needs of the level, resolved in the running level.
void expectWired(Scene& scene, std::string_view word, const std::string& root,
                 const std::vector<Plan>& water) {
  // True for both cableway words, as `rfind` from position 0 tests the prefix. An ASSERT that
  // fails anywhere in this function leaves only this function; the caller goes on to the next
  // prop.
  if (word.rfind("cableway", 0) == 0) {
    const auto* cab = componentAt<FlyCabway>(scene, root + "/Cabin");
    const std::size_t stations = word.back() == '3' ? 3 : 2;
    ASSERT_NE(cab, nullptr);
    ASSERT_EQ(cab->Waypoint.size(), stations);
    for (std::size_t k = 0; k < stations; ++k)
      EXPECT_EQ(pathOf(cab->Waypoint[k]), root + "/Sta" + std::to_string(k + 1));
    // Five internal waypoints for two stations, eight for three.
    EXPECT_EQ(cab->WaypointInternal.size(), 3 * stations - 1);
    const Vec3 first = scene.findPath(root + "/Sta1")->transform().position();
    const Vec3 second = scene.findPath(root + "/Sta2")->transform().position();
    EXPECT_NEAR(horizontal(first, second), 24, 1e-3);
    const auto* seat = componentAt<LockPassenger>(scene, root + "/Cabin/Seat");
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(pathOf(seat->camPlayer), "World/Main Camera");
    EXPECT_EQ(pathOf(seat->camCine), root + "/Cabin/RideCam");
  } else if (word == "cave") {
    const auto* door = componentAt<OpenDoor>(scene, root + "/Mouth");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(pathOf(door->door1), root + "/grate 5");
    EXPECT_EQ(pathOf(door->door2), root + "/grate 6");
    const auto* fade = componentAt<AtmoXfade>(scene, root + "/Dark");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(pathOf(fade->skyMat), "World/Sky");
    EXPECT_EQ(pathOf(fade->dirLight), "World/Sun");
  } else if (word == "bats") {
    const auto* bats = componentAt<DeactivateBat>(scene, root + "/Below");
    ASSERT_NE(bats, nullptr);
    EXPECT_EQ(pathOf(bats->bat1), root + "/bat 1");
    EXPECT_EQ(pathOf(bats->bat2), root + "/bat 2");
  } else if (word == "elevator") {
    const auto* lift = componentAt<Elevator>(scene, root + "/Trigger");
    ASSERT_NE(lift, nullptr);
    // Asserted, not just expected: a matching path proves the reference is set, which the next
    // line relies on when it goes through it.
    ASSERT_EQ(pathOf(lift->elevator), root + "/Elevator");
    EXPECT_NE(lift->elevator->find<RigidBody>(), nullptr);
  } else if (word == "shrine") {
    const auto* pulse = componentAt<EmissionPulse>(scene, root);
    ASSERT_NE(pulse, nullptr);
    ASSERT_EQ(pulse->mt1.size(), 1u);
    EXPECT_EQ(pathOf(pulse->mt1[0]), root + "/Ember");
    EXPECT_GT(pulse->redFloat, 0) << "the embers glow from the first steps";
    const auto* rune = componentAt<EmissionSymbol>(scene, root + "/Stone");
    ASSERT_NE(rune, nullptr);
    EXPECT_NE(rune->mt1, nullptr);
  } else if (word == "stream") {
    const auto* pan = componentAt<TexturePan>(scene, root);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pathOf(pan->rend), root);
    // The stream's root has to lie within the ground plan of one of the level's water volumes.
    EXPECT_TRUE(inAny(water, scene.findPath(root)->transform().position())) << "a current off the water";
  }
}

// Filled slots are exactly the level's props, each standing on its slot.
void expectScenery(Level& level, int mission) {
  // Stands in for a level that has no row in the table, so such a level is held to empty slots and
  // no fog by the same checks.
  static const SceneryRow kPlain{0, {}, 0};
  const SceneryRow* row = &kPlain;
  for (const SceneryRow& r : sceneryTable())
    if (r.mission == mission) row = &r;
  Scene& scene = level.scene();
  SceneObject* scenery = scene.findPath("Scenery");
  ASSERT_NE(scenery, nullptr);
  std::vector<std::string> filled, wanted;
  // A slot counts as filled as soon as it has a child, whatever the child is; the loop below
  // checks that it is the right one.
  for (const auto& slot : scenery->children())
    if (!slot->children().empty()) filled.push_back(slot->name());
  for (std::string_view word : row->props) wanted.emplace_back(prop(word).slot);
  // Both lists are sorted because the scene's slot order and the row's word order need not agree.
  // Level 33 lists stream before shrine, and both sides end up as Shrine, Stream. The comparison
  // also catches a prop the table does not mention.
  std::sort(filled.begin(), filled.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(filled, wanted);

  const std::vector<Plan> water = volumesTagged(scene, "Water");
  bool cave = false;
  for (std::string_view word : row->props) {
    const Prop& p = prop(word);
    cave = cave || word == "cave";
    const std::string root = "Scenery/" + std::string(p.slot) + "/" + std::string(p.root);
    SceneObject* slot = scenery->child(p.slot);
    SceneObject* placed = scene.findPath(root);
    ASSERT_NE(placed, nullptr) << root;
    // World positions are compared, so a prefab root moved off its slot by more than 0.0001 on one
    // axis fails.
    const Vec3 at = slot->transform().position(), got = placed->transform().position();
    EXPECT_NEAR(got.x, at.x, 1e-4) << root;
    EXPECT_NEAR(got.y, at.y, 1e-4) << root;
    EXPECT_NEAR(got.z, at.z, 1e-4) << root;
    expectWired(scene, word, root, water);
  }

  // A cave's fade switches the fog on at the level's own (or the clear) density.
  const Fog& fog = level.rt.render().fog();
  // Level 18 has a cave and fog of its own, so 0.015 is expected; level 9 has a cave and no fog,
  // so 0.004; level 3 has neither, so the fog must be off.
  EXPECT_EQ(fog.enabled, row->fog > 0 || cave);
  if (fog.enabled) {
    EXPECT_FLOAT_EQ(fog.density, row->fog > 0 ? row->fog : 0.004f);
  }
}

class LevelTest : public ::testing::TestWithParam<int> {};

TEST_P(LevelTest, LoadsItsShippedNavMeshAndRunsWithoutAnError) {
  const std::string name = levelName(GetParam());
  Level level(name);
  ASSERT_TRUE(level.started);
  ASSERT_EQ(level.scene().name(), name);
  // The first run on an empty cache builds nothing and writes nothing: the
  // mesh made with the game is the one in use.
  const NavigationSystem& nav = level.rt.navigation();
  EXPECT_EQ(nav.meshSource(), NavigationSystem::MeshSource::Shipped);
  EXPECT_EQ(nav.buildCount(), 0);
  EXPECT_GT(nav.polygonCount(), 0);
  EXPECT_EQ(std::filesystem::path(nav.cacheFile()).filename().string(), name + ".navmesh");
  // `exists` has to come first, as `is_empty` throws on a path that is not there. A missing folder
  // and an empty one both pass.
  EXPECT_FALSE(std::filesystem::exists(level.cache) && !std::filesystem::is_empty(level.cache))
      << "the cache folder got a file on a shipped level's first run";
  // Never silence: the level's bed is in the mix before anyone calls (the
  // first idle calls come two seconds in).
  level.rt.audio().setCapture(true);
  level.seconds(1.5);
  level.rt.audio().setCapture(false);
  // The peak of the captured 16-bit samples. Each is widened before `abs`, and 700 is about two
  // hundredths of full scale.
  double loud = 0;
  for (const std::int16_t v : level.rt.audio().captured())
    loud = std::max(loud, std::abs(static_cast<double>(v)));
  EXPECT_GT(loud, 700) << "the mix is silent";
  // Brings the run to three seconds, past the first idle calls, so that errors logged by those
  // calls are among the lines checked next.
  level.seconds(1.5);
  for (const LogLine& line : Log::lines()) {
    EXPECT_NE(line.level, LogLevel::Error) << line.text;
    // Looked for at every log level, since such a line fails the test even when it was not logged
    // as an error.
    EXPECT_EQ(line.text.find("missing reference"), std::string::npos) << line.text;
  }
  expectScenery(level, GetParam());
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
  // A single frame, so the animals are still close to where the level put them when their
  // distances are measured.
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
  // Touching the water's edge is not enough, because `overlaps` is strict; the two plans must
  // share some area.
  for (const Plan& t : thirst) {
    bool wet = false;
    for (const Plan& w : water) wet = wet || t.overlaps(w);
    EXPECT_TRUE(wet) << "a drinking place off the water";
  }
  EXPECT_FALSE(inAny(water, player)) << "the player starts in the water";

  // The level is heard: wind and birds ride with the listener (muffled and
  // birdless in fog), and water laps at every drinking place, each a loop
  // that plays from the start.
  const auto playsLoop = [](const SceneObject* o, const char* clip) {
    // Takes a null object and answers false, so a missing ambience object is an ordinary failure
    // and not a crash.
    const AudioSource* a = o ? o->find<AudioSource>() : nullptr;
    return a && a->loop && a->isPlaying() && a->clip == clip;
  };
  bool foggy = false;
  // Only fog listed in the table counts here. Level 9 has a cave but a fog of 0, so it is expected
  // to play the land bed.
  for (const SceneryRow& r : sceneryTable()) foggy = foggy || (r.mission == GetParam() && r.fog > 0);
  const char* bed = foggy ? "sounds/ambient_mist.wav" : "sounds/ambient_land.wav";
  EXPECT_TRUE(playsLoop(level.scene().findPath("World/Main Camera/Ambience"), bed)) << bed;
  for (SceneObject* shore : level.scene().findAllWithTag("Thirst"))
    EXPECT_TRUE(playsLoop(shore, "sounds/ambient_shore.wav")) << shore->path();

  std::array<int, kKillKinds> present{};
  int crocodiles = 0;
  float nearest = std::numeric_limits<float>::max();
  for (AnimalController* a : animals(level.scene())) {
    const SceneObject& o = a->object();
    const Species* species = findSpecies(o.name());
    ASSERT_NE(species, nullptr) << o.path() << " is no species";
    EXPECT_EQ(o.tag(), species->tag) << o.path();
    for (Kill kill : objective->labels) {
      // The list of labels ends at the first Kill::None. Stopping here also keeps `labelField`
      // away from its null entry.
      if (kill == Kill::None) break;
      const TextLabel* label = labelField(*a, kill).tryGet();
      ASSERT_NE(label, nullptr) << o.path() << " has no label for its level's row";
      EXPECT_EQ(label->object().path().rfind("Counters/", 0), 0u) << o.path();
    }
    // Water animals are held to rules of their own: four points, all in the water like the animal
    // itself. The `continue` keeps them out of `present`, out of the nearest distance and away
    // from the run point checks, which demand dry ground.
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
      // Measured from the animal, not from the player: each of its three run points lies 25 to 40
      // away on the ground plan.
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
    // A negative `atMost` means the goal has no cap. With a cap of 2 at least three animals must
    // be present, or the cap could not be broken, and only two go into `reachable`. Without a cap,
    // an `atLeast` of 1 needs two present.
    if (g.atMost >= 0) {
      EXPECT_GT(have, g.atMost) << "kill kind " << static_cast<int>(g.kill) << ": the cap must matter";
      reachable[static_cast<std::size_t>(g.kill)] = std::min(have, g.atMost);
    } else {
      EXPECT_GE(have, g.atLeast + 1) << "kill kind " << static_cast<int>(g.kill) << ": needed plus a spare";
    }
  }
  // Kinds that no goal names stay in `reachable` at their full count, so the objective must also
  // be met with those animals counted as killed.
  EXPECT_TRUE(objectiveMet(*objective, reachable));
}

// Level 9's cave as a player finds it: its own animal, walked in on the
// stick, lifts the grates at the mouth, and inside sky, sun and the level's
// fog darken.
TEST(LevelScenery, TheCaveOfLevel09OpensToThePlayerAndDarkensInside) {
  Level level("Level09");
  ASSERT_TRUE(level.started);
  level.seconds(0.02);
  Scene& scene = level.scene();
  SceneObject* player = scene.findWithTag("target");
  SceneObject* cave = scene.findPath("Scenery/Cave/Cave");
  ASSERT_NE(player, nullptr);
  ASSERT_NE(cave, nullptr);
  const auto* fade = componentAt<AtmoXfade>(scene, "Scenery/Cave/Cave/Dark");
  const auto* sun = componentAt<Light>(scene, "World/Sun");
  const auto* sky = componentAt<Material>(scene, "World/Sky");
  ASSERT_TRUE(fade && sun && sky);
  const std::array<SceneObject*, 2> bars = {scene.findPath("Scenery/Cave/Cave/grate 5/Bars"),
                                            scene.findPath("Scenery/Cave/Cave/grate 6/Bars")};
  ASSERT_TRUE(bars[0] && bars[1]);
  // A reference, so it shows the fog as it changes during the walk. The density and the sky tint
  // below are copies taken before the player is moved, to compare against at the end.
  const Fog& fog = level.rt.render().fog();
  const float clearDensity = fog.density;
  const Color clearSky = sky->data().color("_Tint");
  // Depth along the cave's own z axis: negative in front of the mouth, growing as the player walks
  // in. It starts at -10, and 7 counts as inside.
  auto depth = [&](const SceneObject& o) { return cave->transform().toLocal(o.transform().position()).z; };

  // Ten metres before the mouth, facing in.
  player->transform().setPosition(cave->transform().toWorld({0, 0.3f, -10}));
  // Taking the cave's rotation turns the player along that same axis, so pushing the stick
  // straight up leads through the mouth.
  player->transform().setRotation(cave->transform().rotation());
  level.seconds(0.1);
  for (SceneObject* b : bars) EXPECT_EQ(b->transform().localPosition().y, 0) << "shut until someone comes";

  level.rt.engine().input().joystick().set(0, 1);
  // Gives up after 1500 frames, 30 seconds of game time, so a player stuck at the grates fails the
  // next assertion instead of hanging the test.
  for (int i = 0; i < 30 * 50 && depth(*player) < 7; ++i) level.seconds(0.02);
  ASSERT_GE(depth(*player), 7) << "never got inside";
  // The stick keeps its last value until it is set again; without this the player would walk on
  // through the cave during the waits below.
  level.rt.engine().input().joystick().set(0, 0);
  level.seconds(2.5);
  for (SceneObject* b : bars) EXPECT_NEAR(b->transform().localPosition().y, 3, 1e-4) << "the grates lifted";

  // With the wait above, the fade has had five and a half seconds since the player stopped inside.
  level.seconds(3);
  EXPECT_EQ(fade->fadeState, AtmoXfade::FadeState::FadeDark);
  EXPECT_GT(fog.density, clearDensity);
  EXPECT_LT(sun->intensity, 0.85f);
  EXPECT_LT(sky->data().color("_Tint").b, clearSky.b);
}

// The upper end of Range is exclusive, so this runs levels 1 to 40. The name function labels each
// case by its level, such as Level09, where the default would be a bare index.
INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::Range(1, 41),
                         [](const ::testing::TestParamInfo<int>& p) { return levelName(p.param); });

}  // namespace
}  // namespace prowl
