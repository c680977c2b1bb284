// Navigation: a navigation mesh built from the level's fixed geometry, and
// agents that walk it as one crowd.
//
// When a scene is activated the system gathers the world-space triangles of
// the terrain and every static, solid collider (physics'
// collectStaticGeometry; the agents' own colliders are left out), and builds a
// mesh with Recast, or loads the one built before from the cache folder. A
// cache file is named by a hash of those triangles and the build settings,
// and starts with our own header; a file whose header, size or checksum does
// not match, or whose tile fails the checks of nav_cache.h, is logged,
// rebuilt and written again, never handed to Detour. Geometry too wide for
// one tile gets no mesh, with an error logged.
//
// Meshes made ahead of time can ship in a read-only folder of their own,
// one file a scene named after it (`<scene>.navmesh`), looked at before the
// cache. Such a file is used only when its key matches the geometry as it is
// now, so a scene edited since falls through to the cache and the build.
//
// Agents move in the system's frame work (engine phase 5) by the scaled frame
// delta, and each one's object is put where its agent stands, on the mesh
// surface. An agent switched off (component or object) leaves the crowd and
// stops; code that moves an agent's object places the agent there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/class_registry.h"
#include "platform/core/engine_system.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;

namespace prowl {

class Engine;

class NavigationSystem;
class SceneObject;
class TerrainCollider;

// Recast's build settings, in metres and degrees. Part of the cache key.
struct NavMeshSettings {
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  float agentHeight = 2.0f;
  float agentRadius = 0.5f;
  float agentMaxClimb = 0.6f;
  float agentMaxSlope = 45;
  float regionMinSize = 8;     // cells per side
  float regionMergeSize = 20;  // cells per side
  float edgeMaxLength = 12;
  float edgeMaxError = 1.3f;
  float detailSampleDistance = 6;  // in cells
  float detailSampleMaxError = 1;  // in cell heights
  int maxAgents = 256;
};

// The first bytes of a cache file; the Detour tile data follows. All fields
// are little-endian as written by this machine.
struct NavMeshCacheHeader {
  static constexpr char kMagic[8] = {'P', 'R', 'O', 'W', 'L', 'N', 'A', 'V'};
  static constexpr std::uint32_t kVersion = 1;
  char magic[8];
  std::uint32_t version;
  std::uint32_t headerSize;  // sizeof(NavMeshCacheHeader)
  std::uint64_t key;         // hash of the input geometry and settings
  std::uint64_t dataSize;    // bytes after the header
  std::uint64_t checksum;    // FNV-1a of those bytes
};

class NavigationAgent final : public Component {
 public:
  float maxSpeed = 3.5f;       // m/s; the scene field "speed"
  float acceleration = 8;      // m/s²
  float radius = 0.5f;         // m
  float height = 2;            // m
  float stoppingDistance = 0;  // the agent stops this far from its destination
  bool updateRotation = true;  // turn the object to face where it walks

  // Starts walking to the point of the mesh nearest to `target`. False (and
  // logged) when no mesh is near it. An agent that is off or not yet in the
  // crowd keeps the destination and starts when it joins.
  bool setDestination(Vec3 target);
  [[nodiscard]] Vec3 destination() const { return destination_; }
  [[nodiscard]] bool hasDestination() const { return hasDestination_; }
  void setSpeed(float metresPerSecond);
  [[nodiscard]] float speed() const { return maxSpeed; }
  [[nodiscard]] float currentSpeed() const;  // how fast it is walking now
  [[nodiscard]] Vec3 velocity() const;
  // Path length left to the destination; 0 without one.
  [[nodiscard]] float remainingDistance() const;
  // Drops the destination; the agent slows to a halt.
  void stop();
  [[nodiscard]] bool inCrowd() const { return slot_ >= 0; }

  void onEnable() override;
  void onDisable() override;

  static void describe(ClassBuilder<NavigationAgent>& c);

 private:
  friend class NavigationSystem;
  NavigationSystem* system_ = nullptr;
  int slot_ = -1;  // index in the crowd
  Vec3 destination_;
  bool hasDestination_ = false;
  std::uint64_t version_ = 0;  // transform version the system last wrote
};

class NavigationSystem final : public EngineSystem {
 public:
  enum class MeshSource { None, Built, Cache, Shipped };

  explicit NavigationSystem(Engine& engine, NavMeshSettings settings = {});
  ~NavigationSystem() override;
  NavigationSystem(const NavigationSystem&) = delete;
  NavigationSystem& operator=(const NavigationSystem&) = delete;

  // $XDG_CACHE_HOME/prowl/navmesh when XDG_CACHE_HOME is an absolute path,
  // else ~/.cache/prowl/navmesh.
  [[nodiscard]] static std::string defaultCacheFolder();
  // An empty folder turns caching off.
  void setCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }
  [[nodiscard]] const std::string& cacheFolder() const { return cacheFolder_; }
  // The folder of meshes made ahead of time; empty (the default) for none.
  void setShippedFolder(std::string folder) { shippedFolder_ = std::move(folder); }
  [[nodiscard]] const std::string& shippedFolder() const { return shippedFolder_; }
  [[nodiscard]] const NavMeshSettings& settings() const { return settings_; }

  // Where the running scene's mesh came from, the file it was cached in (or
  // shipped as), and how many meshes this system built and loaded so far
  // (shipped ones count as loads).
  [[nodiscard]] MeshSource meshSource() const { return source_; }
  [[nodiscard]] const std::string& cacheFile() const { return cacheFile_; }
  [[nodiscard]] int buildCount() const { return builds_; }
  [[nodiscard]] int cacheLoadCount() const { return loads_; }
  [[nodiscard]] bool hasMesh() const;
  [[nodiscard]] int polygonCount() const;
  [[nodiscard]] std::size_t agentCount() const;

  // The point of the mesh nearest to `p` within `searchExtent` metres each
  // way (half that up and down is searched twice over), if any.
  [[nodiscard]] std::optional<Vec3> nearestPoint(Vec3 p, Vec3 searchExtent = {2, 4, 2}) const;

  // EngineSystem.
  void sceneActivated(Scene& scene) override;
  void sceneDeactivating(Scene& scene) override;
  void componentCreated(Component& c) override;
  void componentDestroyed(Component& c) override;
  void frame(double dt) override;

  // Called by agents; not for game code.
  void join(NavigationAgent& a);
  void leave(NavigationAgent& a);
  bool moveTarget(NavigationAgent& a);
  void updateParameters(NavigationAgent& a);
  void stopAgent(NavigationAgent& a);
  [[nodiscard]] float remaining(const NavigationAgent& a) const;
  [[nodiscard]] Vec3 agentVelocity(const NavigationAgent& a) const;
  [[nodiscard]] const dtCrowd* crowd() const { return crowd_; }
  [[nodiscard]] const dtNavMeshQuery* query() const { return query_; }

 private:
  void buildOrLoad(Scene& scene);
  [[nodiscard]] bool readShipped(const Scene& scene, std::uint64_t key, std::vector<unsigned char>& tile);
  void clearMesh();
  void collectTerrains(SceneObject& o);
  [[nodiscard]] float groundBand() const;
  void flattenOverTerrain();
  [[nodiscard]] Vec3 onGround(Vec3 meshPoint, unsigned int poly) const;

  Engine& engine_;
  NavMeshSettings settings_;
  std::string cacheFolder_;
  std::string cacheFile_;
  std::string shippedFolder_;
  MeshSource source_ = MeshSource::None;
  int builds_ = 0;
  int loads_ = 0;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtCrowd* crowd_ = nullptr;
  std::vector<NavigationAgent*> agents_;        // registered, in the crowd or not
  std::vector<NavigationAgent*> bySlot_;        // crowd slot -> agent
  bool active_ = false;                         // a scene is running
  std::vector<Ref<TerrainCollider>> terrains_;  // of the running scene
};

// Registers the agent class with the class registry.
void registerNavigationClasses();

}  // namespace prowl
