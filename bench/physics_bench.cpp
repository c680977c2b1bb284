// One fixed step of a level-like world: physics, its events and the
// navigation crowd, through the engine and with bare Bullet and Detour calls.
//
// The world: a 256 m heightfield with 2 m cells, 40 animals (navigation
// agents with kinematic capsules), 4 water agents (an extra trigger sphere
// each), six trigger volumes, and a kinematic predator that sphere-casts down
// to the ground every step. BM_LevelStepMovers is the same level with 200
// animals walking through the volumes; BM_GroundProbe times the probe alone.
// "us_per_step" is wall time for one engine frame holding exactly one fixed
// step (or the bare equivalent); "allocs_per_step" counts heap allocations in
// the timed loop.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "platform/core/class_registry.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/navigation.h"
#include "platform/physics/bullet_body.h"
#include "platform/physics/physics_world.h"

namespace prowl::bench {
namespace {

constexpr int kAnimals = 40;
constexpr int kManyAnimals = 200;
constexpr int kWater = 4;
// The water agents come last: in every list built with the default counts, indices 0 to 39 are
// land animals and 40 to 43 are water agents.
constexpr int kAgents = kAnimals + kWater;
constexpr float kStep = 0.02f;
constexpr float kCapsuleRadius = 0.4f;
constexpr float kCapsuleHeight = 1.6f;

// Leaves height out, because waypoints lie at y 0 while the agents stand on the hills.
float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Everything both versions share: where things are and where agents go.
struct Layout {
  std::vector<Vec3> starts;
  std::vector<Vec3> waypoints;  // agents walk these in turn, each from its own offset
  struct Volume {
    const char* name;
    const char* tag;
    Vec3 at;
    // Full edge lengths, not half extents. The boxes are centred on `at`, so a 6 m high one at y 0
    // spans -3 to 3.
    Vec3 size;
  };
  std::vector<Volume> volumes{
      {"Point1", "Untagged", {20, 0, 0}, {12, 6, 12}},  {"Point2", "Untagged", {-20, 0, 10}, {12, 6, 12}},
      {"Point3", "Untagged", {0, 0, -25}, {12, 6, 12}}, {"Pond1", "Water", {30, 0, 30}, {10, 6, 10}},
      {"Pond2", "Water", {-30, 0, -30}, {10, 6, 10}},   {"Dry", "Thirst", {0, 0, 40}, {16, 6, 16}}};
  // The seed is fixed, so two layouts with the same count are identical and the engine and bare
  // levels get the same world. The waypoints are drawn after the starts, so another agent count
  // moves them too. Pass at least as many agents as the level will create: the starts are indexed
  // without a check.
  explicit Layout(int agents = kAgents) {
    std::uint32_t s = 12345;
    auto next = [&] {
      // A linear congruential generator that relies on unsigned wrap-around at 32 bits. The top 24
      // bits divided by 2^24 fit a float exactly and give a number from 0 up to, but not
      // including, 1; 0.25 would put a start at -50 + 25 = -25.
      s = s * 1664525u + 1013904223u;
      return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < agents; ++i) starts.push_back({-50 + 100 * next(), 0, -50 + 100 * next()});
    for (int i = 0; i < 16; ++i) waypoints.push_back({-60 + 120 * next(), 0, -60 + 120 * next()});
  }
  [[nodiscard]] Vec3 waypoint(int agent, int n) const {
    // The 16 waypoints are used as a ring, so `n` may keep growing. Agent 3 on leg 2 gets (15 + 2)
    // % 16 = 1. As 5 and 16 share no factor, agents 0 to 15 all begin at different waypoints.
    return waypoints[static_cast<std::size_t>(agent * 5 + n) % waypoints.size()];
  }
};

// The predator circles the middle of the map.
Vec3 predatorAt(int step) {
  // A hundredth of a radian per step is 0.35 m along the 35 m circle, and a lap takes about 628
  // steps. The height returned is 0; callers find the ground themselves.
  const float a = static_cast<float>(step) * 0.01f;
  return {35 * std::cos(a), 0, 35 * std::sin(a)};
}

NavMeshSettings benchSettings() {
  NavMeshSettings s;
  s.cellSize = 0.5f;
  s.cellHeight = 0.25f;
  // The mesh keeps its edges as far from obstacles as the capsules are wide, so this has to follow
  // the capsule radius.
  s.agentRadius = kCapsuleRadius;
  return s;
}

// ---- through the engine

class Wanderer : public Component {
 public:
  // The pointers and the index are set by EngineLevel before the scene is activated, since onStart
  // already uses them. The layout is borrowed and must outlive the scene.
  const Layout* layout = nullptr;
  int index = 0;
  int leg = 0;
  NavigationAgent* agent = nullptr;
  void onStart() override { agent->setDestination(layout->waypoint(index, leg)); }
  void onFrame() override {
    // Picks the next waypoint within 2 m of the goal, so the crowd keeps walking for the whole
    // run. BareLevel::frame uses the same distance to keep the two workloads alike.
    if (flatDistance(transform().position(), agent->destination()) < 2)
      agent->setDestination(layout->waypoint(index, ++leg));
  }
};

// Moves along the circle in the fixed step and rests on the terrain by casting a sphere down from
// y 60 to y -60. When the first thing hit is not the terrain, the height stays 0 and the hit is
// not counted.
class Predator : public Component {
 public:
  PhysicsWorld* world = nullptr;
  int step = 0;
  int groundHits = 0;
  void onStep() override {
    Vec3 p = predatorAt(++step);
    // Its own sphere is on layer 1, which the cast leaves out.
    QueryFilter ground{~0u & ~(1u << 1), false};
    if (auto hit = world->sphereCast({p.x, 60, p.z}, -Vec3::up(), 0.5f, 120, ground);
        hit && hit->object().compareTag("Terrain")) {
      ++groundHits;
      // The cast gives the point touched on the ground; adding the body's radius of 1 puts its
      // centre where the sphere rests on it.
      p.y = hit->point.y + 1;
    }
    transform().setPosition(p);
  }
};

// Counts what reaches it, so the calls cannot be skipped.
class EventSink : public Component {
 public:
  int calls = 0;
  void onContactBegin(const Contact&) override { ++calls; }
  void onTriggerEnter(Collider&) override { ++calls; }
  void onTriggerStay(Collider&) override { ++calls; }
  void onTriggerExit(Collider&) override { ++calls; }
};

// The benchmark level run by the engine. Physics and navigation hold on to the engine, so it is
// declared first and destroyed last. `terrain`, `predator` and `sinks` point to components owned
// by the active scene and are valid only while it is.
struct EngineLevel {
  Engine engine;
  PhysicsWorld physics{engine};
  NavigationSystem nav{engine, benchSettings()};
  TerrainCollider* terrain = nullptr;
  Predator* predator = nullptr;
  std::vector<EventSink*> sinks;

  EngineLevel(const Layout& layout, const std::string& cacheFolder, int animals = kAnimals) {
    registerPhysicsClasses();
    registerNavigationClasses();
    ClassRegistry::add<Wanderer>("BenchWanderer");
    ClassRegistry::add<Predator>("BenchPredator");
    ClassRegistry::add<EventSink>("BenchEventSink");
    nav.setCacheFolder(cacheFolder);
    engine.addSystem(physics);
    engine.addSystem(nav);
    auto scene = std::make_unique<Scene>("BenchLevel");
    SceneObject& ground = scene->create("Ground");
    ground.setTag("Terrain");
    // The terrain extends from its corner, so half of its 256 m size is taken off to centre it on
    // the origin.
    ground.transform().setPosition({-128, 0, -128});
    terrain = &ground.add<TerrainCollider>();
    terrain->size = 256;
    // 129 samples make 128 cells, and 256 / 128 gives the 2 m cell.
    terrain->samples = 129;
    terrain->generator = "hills";
    terrain->amplitude = 3;
    terrain->wavelength = 80;
    terrain->seed = 7;
    for (const auto& v : layout.volumes) {
      SceneObject& o = scene->create(v.name);
      o.setTag(v.tag);
      o.transform().setPosition(v.at);
      auto& box = o.add<BoxCollider>();
      box.size = v.size;
      box.trigger = true;
      sinks.push_back(&o.add<EventSink>());
    }
    for (int i = 0; i < animals + kWater; ++i) {
      SceneObject& o = scene->create((i < animals ? "Animal" : "Water") + std::to_string(i));
      Vec3 p = layout.starts[static_cast<std::size_t>(i)];
      // The generated hills can be asked for their height before the scene is activated, so agents
      // start on the ground. Starts lie within 50 m of the centre, well inside the terrain.
      p.y = terrain->heightAt(p).value_or(0);
      o.transform().setPosition(p);
      auto& rigid = o.add<RigidBody>();
      rigid.kinematic = true;
      // As the game's land animals: their ground contacts are read by nothing.
      rigid.groundContacts = i >= animals;
      auto& capsule = o.add<CapsuleCollider>();
      capsule.radius = kCapsuleRadius;
      capsule.height = kCapsuleHeight;
      // The object's position is at the feet, so the capsule's centre is lifted by half its
      // height, 0.8 m.
      capsule.center = {0, kCapsuleHeight / 2, 0};
      if (i >= animals) {
        auto& water = o.add<SphereCollider>();
        water.radius = 2;
        water.trigger = true;
        o.setTag("Water");
      }
      auto& agent = o.add<NavigationAgent>();
      agent.radius = kCapsuleRadius;
      agent.maxSpeed = 3;
      auto& w = o.add<Wanderer>();
      w.layout = &layout;
      w.index = i;
      w.agent = &agent;
      sinks.push_back(&o.add<EventSink>());
    }
    SceneObject& hunter = scene->create("Predator");
    hunter.setTag("Player");
    hunter.add<RigidBody>().kinematic = true;
    auto& body = hunter.add<SphereCollider>();
    body.radius = 1;
    // Must stay the layer that Predator::onStep masks out, or the cast from above would hit the
    // predator's own sphere.
    body.layer = 1;
    predator = &hunter.add<Predator>();
    predator->world = &physics;
    sinks.push_back(&hunter.add<EventSink>());
    engine.activate(std::move(scene));
  }
};

// ---- bare Bullet and Detour

struct BareLevel {
  // The same level built straight on Bullet and Detour, as a baseline for the engine's overhead.
  // Declaration order matters: the world uses the dispatcher, broadphase, solver and configuration
  // declared before it, and the terrain shape reads `heights` in place, so that vector must not be
  // resized or freed while the shape lives.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<float> heights;
  std::unique_ptr<btHeightfieldTerrainShape> terrainShape;
  btCollisionObject terrain;
  // Bullet counts only the cylinder between the two end spheres: 1.6 - 2 * 0.4 = 0.8.
  btCapsuleShape capsule{kCapsuleRadius, kCapsuleHeight - 2 * kCapsuleRadius};
  btSphereShape waterShape{2};
  btSphereShape predatorShape{1};
  btSphereShape probe{0.5f};
  std::vector<std::unique_ptr<btBoxShape>> boxShapes;
  std::vector<std::unique_ptr<btCollisionObject>> volumes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;  // agents, then water spheres, then the predator
  btRigidBody* predator = nullptr;
  dtNavMesh* mesh = nullptr;
  dtCrowd* crowd = nullptr;
  const Layout& layout;
  std::vector<int> legs;
  std::vector<Vec3> targets;
  int step = 0;
  int touching = 0;
  int groundHits = 0;

  // Makes a body of mass 0 that is moved only by setting its transform. The caller owns the
  // result, and the shape must outlive it.
  static btRigidBody* kinematic(btCollisionShape* shape, bool trigger) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
    auto* b = new btRigidBody(info);
    b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT |
                         (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Bodies that fell asleep would no longer have their bounds refreshed, as the world updates
    // only active objects.
    b->setActivationState(DISABLE_DEACTIVATION);
    return b;
  }

  // Needs a terrain that can supply its heights and the navigation mesh file cached by an
  // EngineLevel, so that level has to be built first.
  BareLevel(const Layout& l, const TerrainCollider& t, const std::string& navFile) : layout(l) {
    // Skips the bounds of sleeping objects. The terrain and volumes never move, so the bounds
    // computed when they are added stay right; their transforms must therefore be set before that.
    world.setForceUpdateAllAabbs(false);
    heights = t.sampleHeights();
    auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    terrainShape =
        std::make_unique<btHeightfieldTerrainShape>(t.samples, t.samples, heights.data(), *lo, *hi, 1, false);
    const float cell = t.size / static_cast<float>(t.samples - 1);
    terrainShape->setLocalScaling({cell, 1, cell});
    terrain.setCollisionShape(terrainShape.get());
    terrain.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // Bullet centres a heightfield on the middle of its height range. With heights from -1 to 3
    // the shape spans -2 to 2, and lifting it by 1 puts the surface back in place.
    terrain.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, 0.5f * (*lo + *hi), 0}));
    world.addCollisionObject(&terrain, 1, -1);
    terrain.setActivationState(ISLAND_SLEEPING);
    for (const auto& v : l.volumes) {
      // Bullet takes half extents, so a 12 by 6 by 12 volume becomes 6, 3, 6.
      boxShapes.push_back(std::make_unique<btBoxShape>(physics_detail::toBt(v.size * 0.5f)));
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(boxShapes.back().get());
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::toBt(v.at)));
      world.addCollisionObject(o.get(), 1, -1);
      o->setActivationState(ISLAND_SLEEPING);
      volumes.push_back(std::move(o));
    }
    for (int i = 0; i < kAgents; ++i) bodies.emplace_back(kinematic(&capsule, false));
    for (int i = 0; i < kWater; ++i) bodies.emplace_back(kinematic(&waterShape, true));
    bodies.emplace_back(kinematic(&predatorShape, false));
    predator = bodies.back().get();
    // The predator alone is in group 2, which the ground cast's mask leaves out.
    for (auto& b : bodies) world.addRigidBody(b.get(), b.get() == predator ? 2 : 1, -1);

    std::ifstream in(navFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t size = bytes.size() - sizeof(NavMeshCacheHeader);
    // The mesh takes ownership through DT_TILE_FREE_DATA and releases the block with Detour's
    // allocator, so the bytes after the cache header are copied into memory from dtAlloc.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
    std::memcpy(data, bytes.data() + sizeof(NavMeshCacheHeader), size);
    mesh = dtAllocNavMesh();
    mesh->init(data, static_cast<int>(size), DT_TILE_FREE_DATA);
    crowd = dtAllocCrowd();
    crowd->init(256, 2, mesh);
    dtObstacleAvoidanceParams oa{0.5f, 2, 0.75f, 0.75f, 2.5f, 2.5f, 33, 5, 2, 1};
    crowd->setObstacleAvoidanceParams(0, &oa);
    dtNavMeshQuery* q = const_cast<dtNavMeshQuery*>(crowd->getNavMeshQuery());
    for (int i = 0; i < kAgents; ++i) {
      // Zeroed so that the avoidance and filter types are 0, matching the parameter slot filled
      // above and the filter used in retarget.
      dtCrowdAgentParams p{};
      p.radius = kCapsuleRadius;
      p.height = 2;
      p.maxAcceleration = 8;
      p.maxSpeed = 3;
      p.collisionQueryRange = p.radius * 12;
      p.pathOptimizationRange = p.radius * 30;
      p.separationWeight = 2;
      p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                      DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
      Vec3 s = l.starts[static_cast<std::size_t>(i)];
      s.y = t.heightAt(s).value_or(0);
      const float pos[3] = {s.x, s.y, s.z};
      // The crowd is empty and agents are added in order, so agent `i` takes slot `i`. The rest of
      // the struct relies on that instead of keeping the returned index.
      crowd->addAgent(pos, &p);
      legs.push_back(0);
      targets.push_back({});
      // Comes after both lists have grown, since retarget indexes them by agent.
      retarget(*q, i);
    }
  }
  // Objects leave the world before their owners free them, and the crowd goes before the mesh it
  // walks on.
  ~BareLevel() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& v : volumes) world.removeCollisionObject(v.get());
    world.removeCollisionObject(&terrain);
    dtFreeCrowd(crowd);
    dtFreeNavMesh(mesh);
  }

  // Waypoints have y 0, so the search box reaches 4 m up and down to find the mesh on the hills.
  // The snapped point is kept in `targets`, so arrival is measured to a place on the mesh.
  void retarget(dtNavMeshQuery& q, int i) {
    const Vec3 w = layout.waypoint(i, legs[static_cast<std::size_t>(i)]);
    const float pos[3] = {w.x, w.y, w.z}, ext[3] = {2, 4, 2};
    dtPolyRef ref = 0;
    float nearest[3];
    q.findNearestPoly(pos, ext, crowd->getFilter(0), &ref, nearest);
    targets[static_cast<std::size_t>(i)] = {nearest[0], nearest[1], nearest[2]};
    crowd->requestMoveTarget(i, ref, nearest);
  }

  // One fixed step followed by one frame's crowd update. Agents are written to their bodies last,
  // so Bullet sees their new places in the next call's step.
  void frame() {
    // Fixed step: the predator's cast and move, Bullet, the contacts.
    Vec3 p = predatorAt(++step);
    btCollisionWorld::ClosestConvexResultCallback cast({p.x, 60, p.z}, {p.x, -60, p.z});
    cast.m_collisionFilterMask = ~2;  // not the predator itself
    world.convexSweepTest(&probe, btTransform(btQuaternion::getIdentity(), {p.x, 60, p.z}),
                          btTransform(btQuaternion::getIdentity(), {p.x, -60, p.z}), cast);
    if (cast.hasHit() && cast.m_hitCollisionObject == &terrain) {
      ++groundHits;
      p.y = cast.m_hitPointWorld.y() + 1;
    }
    predator->setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::toBt(p)));
    // With 0 substeps Bullet takes exactly one step of the given length and keeps no leftover
    // time.
    world.stepSimulation(kStep, 0, kStep);
    // A manifold can exist for a pair whose bounds merely overlap, so only those with contact
    // points count. The total runs over all frames, warm-up included.
    for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i)
      if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++touching;
    // Frame: the crowd, then agents onto their bodies.
    crowd->update(kStep, nullptr);
    dtNavMeshQuery* q = const_cast<dtNavMeshQuery*>(crowd->getNavMeshQuery());
    for (int i = 0; i < kAgents; ++i) {
      const dtCrowdAgent* ag = crowd->getAgent(i);
      const Vec3 at{ag->npos[0], ag->npos[1], ag->npos[2]};
      bodies[static_cast<std::size_t>(i)]->setWorldTransform(btTransform(
          btQuaternion::getIdentity(), physics_detail::toBt(at + Vec3{0, kCapsuleHeight / 2, 0})));
      // Water spheres follow the 44 agent bodies, so agent 42 moves body 44 + 42 - 40 = 46. The
      // sphere is centred on the agent's position, without the capsule's lift.
      if (i >= kAnimals)
        bodies[static_cast<std::size_t>(kAgents + i - kAnimals)]->setWorldTransform(
            btTransform(btQuaternion::getIdentity(), physics_detail::toBt(at)));
      if (flatDistance(at, targets[static_cast<std::size_t>(i)]) < 2) {
        ++legs[static_cast<std::size_t>(i)];
        retarget(*q, i);
      }
    }
  }
};

struct Fixture {
  Layout layout;
  std::string folder;
  Fixture() {
    Log::setEcho(false);
    // A fixed name, so the benchmarks here share one navigation mesh cache folder.
    folder = (std::filesystem::temp_directory_path() / "prowl-physics-bench").string();
  }
};

// Runs 200 frames untimed, then times the whole loop with a single pair of clock reads, so the
// clock's cost is not paid per step.
template <class Frame>
void measure(benchmark::State& state, Frame frame) {
  for (int i = 0; i < 200; ++i) frame();  // paths planned, pairs and pools grown
  const std::size_t allocsBefore = allocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const auto t1 = std::chrono::steady_clock::now();
  const double n = static_cast<double>(state.iterations());
  state.counters["us_per_step"] = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
  state.counters["allocs_per_step"] = static_cast<double>(allocationCount() - allocsBefore) / n;
}

void BM_LevelStepEngine(benchmark::State& state) {
  Fixture f;
  EngineLevel level(f.layout, f.folder);
  measure(state, [&] { level.engine.frame(kStep); });
  int calls = 0;
  // Sums over the level's whole life, including the untimed frames, so it shows that events flowed
  // and is not a rate per step.
  for (EventSink* s : level.sinks) calls += s->calls;
  state.counters["event_calls"] = calls;
  state.counters["ground_hits"] = level.predator->groundHits;
  Log::clear();
}
BENCHMARK(BM_LevelStepEngine)->Unit(benchmark::kMicrosecond);

void BM_LevelStepMovers(benchmark::State& state) {
  Fixture f;
  // The fixture's layout has only 44 starts; this level needs 204. It is declared before the level
  // because the wanderers keep a pointer to it.
  const Layout layout(kManyAnimals + kWater);
  EngineLevel level(layout, f.folder, kManyAnimals);
  measure(state, [&] { level.engine.frame(kStep); });
  int calls = 0;
  for (EventSink* s : level.sinks) calls += s->calls;
  state.counters["event_calls"] = calls;
  Log::clear();
}
BENCHMARK(BM_LevelStepMovers)->Unit(benchmark::kMicrosecond);

void BM_LevelStepBare(benchmark::State& state) {
  Fixture f;
  EngineLevel level(f.layout, f.folder);  // builds the terrain heights and the cached mesh
  // Only the bare level is stepped in the timed loop. It takes its own copy of the heights and
  // mesh from the engine level.
  BareLevel bare(f.layout, *level.terrain, level.nav.cacheFile());
  measure(state, [&] { bare.frame(); });
  state.counters["touching"] = bare.touching;
  state.counters["ground_hits"] = bare.groundHits;
  Log::clear();
}
BENCHMARK(BM_LevelStepBare)->Unit(benchmark::kMicrosecond);

// The walker's ground probe onto open hills: the sphere cast (answered from
// the heightfield's own triangles) against the same sphere swept through the
// world (a capsule as tall as it is wide), at the predator's circle.
void BM_GroundProbe(benchmark::State& state) {
  Fixture f;
  EngineLevel level(f.layout, f.folder);
  level.engine.frame(kStep);
  const bool swept = state.range(0) == 1;
  int step = 0, hits = 0;
  const std::size_t allocsBefore = allocationCount();
  for (auto _ : state) {
    // 628 steps of 0.01 radian are about one lap, so the probes keep repeating the same circle.
    const Vec3 p = predatorAt(++step % 628);
    // The sphere's radius is 0.1, so starting 0.3 m up leaves 0.2 m between it and the ground
    // directly below.
    const Vec3 from{p.x, level.terrain->heightAt(p).value_or(0) + 0.3f, p.z};
    const Vec3 down{0.1f, -1, 0};
    const auto hit = swept ? level.physics.capsuleCast(from, 0.1f, 0.2f, down, 5)
                           : level.physics.sphereCast(from, down, 0.1f, 5);
    hits += hit.has_value();
  }
  state.counters["hits"] = hits;
  state.counters["allocs_per_probe"] =
      static_cast<double>(allocationCount() - allocsBefore) / static_cast<double>(state.iterations());
  Log::clear();
}
BENCHMARK(BM_GroundProbe)->ArgName("swept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The navigation system's frame work alone, per agent.
void BM_NavigationPerAgent(benchmark::State& state) {
  Fixture f;
  EngineLevel level(f.layout, f.folder);
  for (int i = 0; i < 200; ++i) level.engine.frame(kStep);
  const std::size_t allocsBefore = allocationCount();
  const auto t0 = std::chrono::steady_clock::now();
  // Calls the system directly, leaving out the engine's dispatch and the physics step. The 200
  // full frames before it have the agents already under way.
  for (auto _ : state) level.nav.frame(kStep);
  const auto t1 = std::chrono::steady_clock::now();
  const double n = static_cast<double>(state.iterations());
  // Divided by the 44 agents as well as the frames: a 44 µs frame reads as 1.
  state.counters["us_per_agent"] = std::chrono::duration<double, std::micro>(t1 - t0).count() / n / kAgents;
  state.counters["allocs_per_frame"] = static_cast<double>(allocationCount() - allocsBefore) / n;
  Log::clear();
}
BENCHMARK(BM_NavigationPerAgent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace prowl::bench
