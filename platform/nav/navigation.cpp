/*
 * Turns a scene's static triangles into a Detour navigation mesh of one tile and moves a crowd of
 * agents over it. When a scene is activated, its terrains and geometry are collected, and a hash
 * of geometry and settings picks the mesh: a shipped file first, then the cache folder, then a
 * fresh Recast build. A query and a crowd are then set up on that mesh, and waiting agents join.
 * An agent holds its wishes and a slot number; a slot of 0 or more means it is in the crowd, so
 * slots must go back to -1 when the crowd is freed. Each frame steps the crowd and copies its
 * positions to the transforms, with the feet put on the terrain where there is one.
 */
#include "platform/nav/navigation.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/engine.h"
#include "platform/core/file_writer.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_cache.h"
#include "platform/physics/collider.h"

namespace prowl {

namespace {

// Both the cache keys and the data checksums start from these, so changing either number makes the
// files already written unusable.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Takes the running hash as `h` and returns the new one, so calls can be chained over several
// blocks as if they were one. A size of 0 returns `h` unchanged.
std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
  return h;
}

// Hashes the value's bytes as they lie in memory, so the result depends on the type's width and
// byte order, and 0.0f and -0.0f differ. Only for types without padding, whose bytes would be
// arbitrary.
template <class T>
std::uint64_t fnvValue(std::uint64_t h, T v) {
  return fnv(h, &v, sizeof v);
}

// A setting that changes the built tile must be hashed here, or a stale file would pass for a
// fresh one; maxAgents only sizes the crowd and is left out. Each array's length goes in before
// its data, so that numbers moving from one array to the other cannot give the same byte stream.
std::uint64_t cacheKey(const TriangleSoup& soup, const NavMeshSettings& s) {
  std::uint64_t h = fnvValue(kFnvOffset, NavMeshCacheHeader::kVersion);
  for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                  s.regionMinSize, s.regionMergeSize, s.edgeMaxLength, s.edgeMaxError, s.detailSampleDistance,
                  s.detailSampleMaxError})
    h = fnvValue(h, f);
  h = fnvValue(h, soup.vertices.size());
  h = fnv(h, soup.vertices.data(), soup.vertices.size() * sizeof(float));
  h = fnvValue(h, soup.indices.size());
  h = fnv(h, soup.indices.data(), soup.indices.size() * sizeof(int));
  return h;
}

// Fills sixteen digits from the right, one per four bits, and keeps the leading zeros so that file
// names have one length: 0x1f puts 'f' at index 15 and '1' at 14, giving 000000000000001f.
std::string hex(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
  return s;
}

// Cells along either side of the one tile: a level of 1.2 km at the usual
// cell size, ten times the largest shipped one.
constexpr double kMostNavGridCells = 4096;

// Recast and Detour, one tile covering the whole level. Empty on failure,
// with `why` set when the geometry itself was refused.
std::vector<unsigned char> buildTile(const TriangleSoup& soup, const NavMeshSettings& s, std::string& why) {
  std::vector<unsigned char> out;
  const int nv = soup.vertexCount(), nt = soup.triangleCount();
  if (nv == 0 || nt == 0) return out;

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Sizes turn from metres into whole cells, rounded to the strict side. With cells 0.2 high and
  // 0.3 wide, a height of 1.7 becomes 9 cells (8.5 up), a climb of 0.5 becomes 2 (2.5 down) and a
  // radius of 0.4 becomes 2 (1.33 up). Rounding the other way would let agents into gaps too low
  // or too narrow for them.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The settings give a region's side in cells while Recast wants its area, so a side of 8 becomes
  // 64 cells.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  // Detour's own limit for corners per polygon; dtCreateNavMeshData refuses more.
  cfg.maxVertsPerPoly = 6;
  // The setting counts cells and Recast wants world units. Under 0.9 of a cell the inner sampling
  // is switched off, which Recast does for a distance of 0.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  rcCalcBounds(soup.vertices.data(), nv, cfg.bmin, cfg.bmax);
  // Recast sizes its grid in int cells without a check: far-flung geometry
  // would overflow it, and near the limit already takes gigabytes.
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(cfg.bmin[k]) || !std::isfinite(cfg.bmax[k])) {
      why = "its geometry has a corner that is not a number";
      return out;
    }
  // Counted in doubles, so that a huge span can be compared before anything is turned into an int.
  // With 0.3 m cells the limit is 4096 * 0.3 = 1228.8 m a side.
  const double cellsX = std::ceil((cfg.bmax[0] - cfg.bmin[0]) / cfg.cs);
  const double cellsZ = std::ceil((cfg.bmax[2] - cfg.bmin[2]) / cfg.cs);
  if (cellsX > kMostNavGridCells || cellsZ > kMostNavGridCells) {
    char buf[160];
    std::snprintf(
        buf, sizeof buf, "its geometry spans %.0f x %.0f m, more than the %.0f m either way one mesh covers",
        static_cast<double>(cfg.bmax[0] - cfg.bmin[0]), static_cast<double>(cfg.bmax[2] - cfg.bmin[2]),
        kMostNavGridCells * static_cast<double>(cfg.cs));
    why = buf;
    return out;
  }
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  // False turns off the context's logging and timers, so a failed step below shows only as an
  // empty result.
  rcContext ctx(false);
  // Owns Recast's intermediate results, so that each early return below frees them. The free
  // functions take null, which matters when one of the allocations failed.
  struct Parts {
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* poly = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~Parts() {
      rcFreeHeightField(solid);
      rcFreeCompactHeightfield(chf);
      rcFreeContourSet(contours);
      rcFreePolyMesh(poly);
      rcFreePolyMeshDetail(detail);
    }
  } p;
  if (!p.solid || !p.chf || !p.contours || !p.poly || !p.detail) return out;
  if (!rcCreateHeightfield(&ctx, *p.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return out;
  // Zero is Recast's null area. The marking step only touches triangles gentle enough to walk on,
  // so the steep ones stay unwalkable because they start at zero.
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.vertices.data(), nv, soup.indices.data(), nt,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, soup.vertices.data(), nv, soup.indices.data(), areas.data(), nt, *p.solid,
                            cfg.walkableClimb))
    return out;
  // The order matters: this filter makes low obstacles walkable again, and run after the ledge
  // filter it would undo part of that filter's work.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *p.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *p.solid);
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *p.solid, *p.chf)) return out;
  // Pulls the walkable area in by the agent's radius, so that an agent's centre may go right up to
  // the mesh's edge without its body entering a wall.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *p.chf)) return out;
  // rcBuildRegions grows its regions from this distance field, so it has to be built first.
  if (!rcBuildDistanceField(&ctx, *p.chf)) return out;
  if (!rcBuildRegions(&ctx, *p.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return out;
  if (!rcBuildContours(&ctx, *p.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *p.contours)) return out;
  if (!rcBuildPolyMesh(&ctx, *p.contours, cfg.maxVertsPerPoly, *p.poly)) return out;
  if (!rcBuildPolyMeshDetail(&ctx, *p.poly, *p.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *p.detail))
    return out;
  // Recast can succeed and still find nothing to walk on; that counts as a failure too.
  if (p.poly->npolys == 0) return out;
  // Detour's query filter passes a polygon only if it shares a flag bit with the filter. One left
  // at 0 would never be found by a search or a path.
  for (int i = 0; i < p.poly->npolys; ++i) p.poly->flags[i] = p.poly->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams params{};
  params.verts = p.poly->verts;
  params.vertCount = p.poly->nverts;
  params.polys = p.poly->polys;
  params.polyAreas = p.poly->areas;
  params.polyFlags = p.poly->flags;
  params.polyCount = p.poly->npolys;
  params.nvp = p.poly->nvp;
  params.detailMeshes = p.detail->meshes;
  params.detailVerts = p.detail->verts;
  params.detailVertsCount = p.detail->nverts;
  params.detailTris = p.detail->tris;
  params.detailTriCount = p.detail->ntris;
  // These three are in metres, unlike the cell counts given to Recast above.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, p.poly->bmin);
  rcVcopy(params.bmax, p.poly->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The tree lets box searches such as findNearestPoly skip most of the tile; without it they go
  // through its polygons one by one.
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return out;
  // Detour allocated the block, so dtFree must release it. The copy in a vector can be both
  // written to the cache and installed.
  out.assign(data, data + size);
  dtFree(data);
  return out;
}

// Why the cache could not be written, or empty when it was.
std::string writeCache(const std::string& path, std::uint64_t key, const std::vector<unsigned char>& tile) {
  // The error code keeps create_directories from throwing. It is not looked at, so a folder that
  // could not be made has to show up as a failure of the writer below.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  NavMeshCacheHeader h{};
  std::memcpy(h.magic, NavMeshCacheHeader::kMagic, sizeof h.magic);
  h.version = NavMeshCacheHeader::kVersion;
  h.headerSize = sizeof h;
  h.key = key;
  h.dataSize = tile.size();
  // Covers the tile's bytes only, not the header. The reading side's navMeshChecksum has to
  // compute the same function.
  h.checksum = fnv(kFnvOffset, tile.data(), tile.size());
  // A planted link or device under the cache's name must not be written
  // through, and a crash must never leave half a file under the real name.
  FileWriter out;
  // The chain stops at the first failure, so commit is reached only when both header and tile were
  // written.
  const bool ok =
      out.open(path) && out.write(&h, sizeof h) && out.write(tile.data(), tile.size()) && out.commit();
  return ok ? std::string() : out.error();
}

// Leaves out y, because feet on a terrain and the mesh under them differ in height: from (0, 0, 0)
// to (3, 10, 4) is 5.
float horizontalDistance(const float* a, const float* b) {
  const float dx = a[0] - b[0], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

// ---- NavigationAgent

void NavigationAgent::describe(ClassBuilder<NavigationAgent>& c) {
  // The saved name is "speed" although the member is maxSpeed; scene data uses the name on the
  // left.
  c.field("speed", &NavigationAgent::maxSpeed)
      .field("acceleration", &NavigationAgent::acceleration)
      .field("radius", &NavigationAgent::radius)
      .field("height", &NavigationAgent::height)
      .field("stoppingDistance", &NavigationAgent::stoppingDistance)
      .field("updateRotation", &NavigationAgent::updateRotation);
}

// Outside the crowd the wish is only remembered, with true returned, and join passes it on later.
// Inside it, moveTarget gives the answer and may move destination_ onto the mesh or drop it.
bool NavigationAgent::setDestination(Vec3 target) {
  destination_ = target;
  hasDestination_ = true;
  if (system_ && slot_ >= 0) return system_->moveTarget(*this);
  return true;
}

void NavigationAgent::setSpeed(float metresPerSecond) {
  maxSpeed = std::max(0.0f, metresPerSecond);
  if (system_ && slot_ >= 0) system_->updateParameters(*this);
}

float NavigationAgent::currentSpeed() const { return velocity().length(); }

Vec3 NavigationAgent::velocity() const { return system_ ? system_->agentVelocity(*this) : Vec3{}; }

float NavigationAgent::remainingDistance() const { return system_ ? system_->remaining(*this) : 0; }

// The wish is cleared even outside the crowd, so that a later join does not set the agent walking
// again.
void NavigationAgent::stop() {
  hasDestination_ = false;
  if (system_) system_->stopAgent(*this);
}

// system_ is null until componentCreated has run. Before the scene is active join turns the agent
// away, and sceneActivated picks it up.
void NavigationAgent::onEnable() {
  if (system_) system_->join(*this);
}

void NavigationAgent::onDisable() {
  if (system_) system_->leave(*this);
}

// ---- NavigationSystem

NavigationSystem::NavigationSystem(Engine& engine, NavMeshSettings settings)
    : engine_(engine), settings_(settings), cacheFolder_(defaultCacheFolder()) {
  agents_.reserve(64);
}

// Agents can outlive the system, so each is cut loose: with system_ null their methods fall back
// to zeros or do nothing instead of calling into a dead object.
NavigationSystem::~NavigationSystem() {
  engine_.removeSystem(*this);
  for (NavigationAgent* a : agents_) {
    a->system_ = nullptr;
    a->slot_ = -1;
  }
  clearMesh();
}

std::string NavigationSystem::defaultCacheFolder() {
  // A relative XDG_CACHE_HOME is no folder at all by the XDG rules (it would
  // hang on wherever the program was started), so it counts as unset.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return std::string(xdg) + "/prowl/navmesh";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.cache/prowl/navmesh";
  // With no folder to be had, buildOrLoad neither reads nor writes a cache file.
  return {};
}

bool NavigationSystem::hasMesh() const { return mesh_ != nullptr; }

int NavigationSystem::polygonCount() const {
  if (!mesh_) return 0;
  // Through a const pointer, because Detour's public getTile is the const one; its non-const
  // overload is private.
  const dtNavMesh* m = mesh_;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t && t->header) n += t->header->polyCount;
  return n;
}

// Counts agents in the crowd. agents_ also holds those that are disabled or could not be placed.
std::size_t NavigationSystem::agentCount() const {
  return static_cast<std::size_t>(
      std::count_if(agents_.begin(), agents_.end(), [](auto* a) { return a->slot_ >= 0; }));
}

// Frees the crowd and the query before the mesh they point into. Detour's free functions take
// null, so this also serves after a half-finished setup. The agents' slot_ numbers are not touched
// here; sceneDeactivating resets them itself.
void NavigationSystem::clearMesh() {
  dtFreeCrowd(crowd_);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
  crowd_ = nullptr;
  query_ = nullptr;
  mesh_ = nullptr;
  bySlot_.clear();
}

// On success `tile` and cacheFile_ are set; otherwise it returns false with cacheFile_ as it was,
// and buildOrLoad goes on to the cache folder.
bool NavigationSystem::readShipped(const Scene& scene, std::uint64_t key, std::vector<unsigned char>& tile) {
  const std::string& name = scene.name();
  // The name becomes a file name: anything that could climb out of the
  // folder or name a hidden file is no shipped scene's.
  const bool plain =
      !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // of a UTF-8 name can have.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
      });
  if (shippedFolder_.empty() || !plain) return false;
  const std::string path = shippedFolder_ + "/" + name + ".navmesh";
  // The wording of the answer is compared below, so the texts must stay the same on both sides.
  const std::string why = readNavMeshCache(path, key, tile);
  if (why.empty()) {
    cacheFile_ = path;
    return true;
  }
  // A scene with no shipped mesh, or edited since its mesh was made, is
  // simply not a shipped one; anything else is a damaged install.
  if (why != "missing" && why != "built from other geometry or settings")
    Log::warn("shipped navigation mesh \"" + path + "\": " + why + "; not using it");
  tile.clear();
  return false;
}

// Expects clearMesh to have run, since mesh_, query_ and crowd_ are overwritten. Whichever way it
// fails, mesh_ stays null and the scene runs on without navigation; a scene without triangles is
// not even logged.
void NavigationSystem::buildOrLoad(Scene& scene) {
  source_ = MeshSource::None;
  cacheFile_.clear();
  TriangleSoup soup;
  StaticGeometryFilter filter;
  // Agents move, so their own shapes have no place in the mesh, nor in the key, which would then
  // change with where they start.
  filter.skipClasses.emplace_back("NavigationAgent");
  collectStaticGeometry(scene, soup, filter);
  if (soup.triangleCount() == 0) return;
  const std::uint64_t key = cacheKey(soup, settings_);

  std::vector<unsigned char> tile;
  if (readShipped(scene, key, tile)) {
    source_ = MeshSource::Shipped;
  } else if (!cacheFolder_.empty()) {
    // Set before the read, because a build below writes to the same name. The key is in the name,
    // so edited geometry gets a new file instead of replacing the old one.
    cacheFile_ = cacheFolder_ + "/" + hex(key) + ".navmesh";
    std::string why = readNavMeshCache(cacheFile_, key, tile);
    if (why.empty()) {
      source_ = MeshSource::Cache;
    } else if (why != "missing") {
      Log::warn("navigation mesh cache \"" + cacheFile_ + "\": " + why + "; rebuilding it");
    }
  }
  // Gives Detour its own copy from dtAlloc, since DT_TILE_FREE_DATA makes the mesh release it with
  // dtFree. Detour also writes into the tile while linking it, so `bytes` stays as built for
  // writeCache.
  auto install = [&](const std::vector<unsigned char>& bytes) {
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
    if (!data) return false;
    std::memcpy(data, bytes.data(), bytes.size());
    mesh_ = dtAllocNavMesh();
    if (!mesh_ || dtStatusFailed(mesh_->init(data, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA))) {
      // The mesh takes the data only once its tile is in, so a refused
      // tile's data is still ours.
      dtFreeNavMesh(mesh_);
      dtFree(data);
      // Later code takes a non-null mesh_ for a usable one, and clearMesh would free it a second
      // time.
      mesh_ = nullptr;
      return false;
    }
    return true;
  };
  if (source_ == MeshSource::Cache || source_ == MeshSource::Shipped) {
    if (install(tile)) {
      ++loads_;
    } else {
      Log::warn("navigation mesh \"" + cacheFile_ + "\": Detour refused its data; rebuilding it");
      source_ = MeshSource::None;
      // cacheFile_ may still name the shipped file here. Pointing it at the cache folder keeps the
      // rebuilt tile from being written over the shipped one.
      cacheFile_ = cacheFolder_.empty() ? std::string() : cacheFolder_ + "/" + hex(key) + ".navmesh";
    }
  }
  if (source_ == MeshSource::None) {
    std::string refused;
    tile = buildTile(soup, settings_, refused);
    if (tile.empty() || !install(tile)) {
      Log::error("scene \"" + scene.name() + "\": no navigation mesh could be built from its " +
                 std::to_string(soup.triangleCount()) + " triangles" +
                 (refused.empty() ? "" : ": " + refused));
      cacheFile_.clear();
      return;
    }
    ++builds_;
    source_ = MeshSource::Built;
    // A failed write only costs a rebuild next time; the mesh in memory is used all the same.
    if (!cacheFile_.empty())
      if (const std::string why = writeCache(cacheFile_, key, tile); !why.empty())
        Log::warn("navigation mesh cache \"" + cacheFile_ + "\" could not be written: " + why);
  }

  // Runs on loaded and built meshes alike, so the file on disk does not depend on the terrains.
  flattenOverTerrain();
  query_ = dtAllocNavMeshQuery();
  crowd_ = dtAllocCrowd();
  // The query may use 2048 search nodes. The crowd sizes its search boxes and neighbour grid by
  // the largest agent radius: with agentRadius 0.4 that is max(0.4, 1) * 2 = 2 m, which leaves
  // room for agents wider than the mesh was built for.
  if (!query_ || !crowd_ || dtStatusFailed(query_->init(mesh_, 2048)) ||
      !crowd_->init(settings_.maxAgents, std::max(settings_.agentRadius, 1.0f) * 2, mesh_)) {
    Log::error("navigation: the crowd could not be set up");
    clearMesh();
    return;
  }
  // The cheapest adaptive sampling that still steers round neighbours well.
  dtObstacleAvoidanceParams oa{};
  oa.velBias = 0.5f;
  oa.weightDesVel = 2;
  oa.weightCurVel = 0.75f;
  oa.weightSide = 0.75f;
  oa.weightToi = 2.5f;
  oa.horizTime = 2.5f;
  oa.gridSize = 33;
  oa.adaptiveDivs = 5;
  oa.adaptiveRings = 2;
  oa.adaptiveDepth = 1;
  // Set 0 is the one paramsOf names in obstacleAvoidanceType; the crowd copies the values.
  crowd_->setObstacleAvoidanceParams(0, &oa);
  // The crowd hands out slots from 0 to maxAgents - 1, so a slot indexes this list directly.
  bySlot_.assign(static_cast<std::size_t>(settings_.maxAgents), nullptr);
}

namespace {

// Marks a polygon whose whole detail surface lies on a terrain (its own flag
// bit, which the default query filter still lets through).
constexpr unsigned short kOverTerrain = 0x8000;

// A reference of 0, or one that no longer fits the mesh, simply counts as not over terrain.
bool overTerrain(const dtNavMesh* mesh, dtPolyRef ref) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  return ref && mesh && dtStatusSucceed(mesh->getTileAndPolyByRef(ref, &tile, &poly)) &&
         (poly->flags & kOverTerrain);
}

}  // namespace

// The mesh lies up to a cell height and its detail error over the ground it
// was voxelised from, so feet on it float.
float NavigationSystem::groundBand() const {
  // The detail error is counted in cell heights, as in buildTile. With a cell height of 0.2, an
  // error of 1 and a climb of 0.4 the band is 0.2 * 2 + 0.4 = 0.8 m.
  return settings_.cellHeight * (1 + settings_.detailSampleMaxError) + settings_.agentMaxClimb;
}

// Where a polygon's detail surface all lies on a terrain, the crowd need not
// measure heights on it triangle by triangle every step (the feet go on the
// terrain anyway): its detail becomes the polygon's own fan, and the polygon
// is marked so that the feet are put on the terrain however far the fan is
// from it. The cached bytes are left as built.
void NavigationSystem::flattenOverTerrain() {
  if (!mesh_ || terrains_.empty()) return;
  const float band = groundBand();
  // One active terrain within the band is enough, and different corners may rest on different
  // terrains.
  auto onSomeTerrain = [&](const float* v) {
    for (const Ref<TerrainCollider>& ref : terrains_)
      if (const TerrainCollider* t = ref.tryGet(); t && t->activeAndEnabled())
        if (const std::optional<float> h = t->heightAt({v[0], v[1], v[2]}); h && std::fabs(v[1] - *h) <= band)
          return true;
    return false;
  };
  // Const for the sake of getTile, as in polygonCount. The polygons can still be changed, as the
  // tile only holds plain pointers to them.
  const dtNavMesh* mesh = mesh_;
  for (int i = 0; i < mesh->getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh->getTile(i);
    if (!tile || !tile->header || !tile->detailMeshes) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      dtPoly& poly = tile->polys[p];
      if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount < 3) continue;
      dtPolyDetail& detail = tile->detailMeshes[p];
      bool all = true;
      // The polygon's corners lie in the tile's verts, while detailVerts holds only the extra
      // points, so both lists must be checked. One point off the terrain leaves the whole polygon
      // as it is.
      for (int k = 0; k < poly.vertCount && all; ++k)
        all = onSomeTerrain(&tile->verts[static_cast<std::size_t>(poly.verts[k]) * 3]);
      for (int k = 0; k < detail.vertCount && all; ++k)
        all = onSomeTerrain(
            &tile->detailVerts[static_cast<std::size_t>(detail.vertBase + static_cast<unsigned int>(k)) * 3]);
      // A polygon with no more triangles than its fan has nothing to save and is only marked. A
      // quad with 2 triangles stops here; one with 10 is cut to 2.
      if (!all || detail.triCount <= poly.vertCount - 2) {
        if (all) poly.flags |= kOverTerrain;
        continue;
      }
      // Five corners make 3 triangles: (0,1,2), (0,2,3) and (0,3,4). They overwrite the polygon's
      // own first triangles, which fits because the test above left only polygons with more than
      // that. Indices below vertCount mean the polygon's corners, so no detail point is used any
      // more.
      const int fan = poly.vertCount - 2;
      for (int k = 0; k < fan; ++k) {
        unsigned char* tri =
            &tile->detailTris[static_cast<std::size_t>(detail.triBase + static_cast<unsigned int>(k)) * 4];
        tri[0] = 0;
        tri[1] = static_cast<unsigned char>(k + 1);
        tri[2] = static_cast<unsigned char>(k + 2);
        // Which of the three edges lie on the polygon's outline.
        int edges = DT_DETAIL_EDGE_BOUNDARY << 2;
        // Each edge has two bits: the first edge is on the outline only in the first triangle, the
        // third only in the last, the middle one in all. A five-cornered polygon gets 5, 4 and 20.
        // Detour finds the nearest point on a polygon's border by these bits, so a wrong one would
        // put it on an inner edge.
        if (k == 0) edges |= DT_DETAIL_EDGE_BOUNDARY;
        if (k == fan - 1) edges |= DT_DETAIL_EDGE_BOUNDARY << 4;
        tri[3] = static_cast<unsigned char>(edges);
      }
      detail.triCount = static_cast<unsigned char>(fan);
      poly.flags |= kOverTerrain;
    }
  }
}

// Where a terrain lies within the band under the point, the feet go on the
// terrain. Anywhere else (a rock top, a bridge) the mesh's height stands.
Vec3 NavigationSystem::onGround(Vec3 p, unsigned int poly) const {
  const bool flat = overTerrain(mesh_, poly);
  const float band = groundBand();
  std::optional<float> best;
  for (const Ref<TerrainCollider>& ref : terrains_) {
    const TerrainCollider* t = ref.tryGet();
    if (!t || !t->activeAndEnabled()) continue;
    const std::optional<float> h = t->heightAt(p);
    if (!h) continue;
    // The first terrain within the band wins, in list order. With a band of 0.8, a point at 5 over
    // ground at 3.5 stays at 5 unless its polygon is marked; then the nearest terrain height, 3.5,
    // is taken after the loop.
    if (std::fabs(p.y - *h) <= band) return {p.x, *h, p.z};
    if (flat && (!best || std::fabs(p.y - *h) < std::fabs(p.y - *best))) best = h;
  }
  if (best) return {p.x, *best, p.z};
  return p;
}

// The terrains come first because flattenOverTerrain reads them during buildOrLoad, and active_
// must be true before the loop, or join would turn each agent away.
void NavigationSystem::sceneActivated(Scene& scene) {
  terrains_.clear();
  for (const auto& root : scene.roots()) collectTerrains(*root);
  clearMesh();
  buildOrLoad(scene);
  active_ = true;
  for (NavigationAgent* a : agents_)
    if (a->activeAndEnabled() && a->slot_ < 0) join(*a);
}

void NavigationSystem::collectTerrains(SceneObject& o) {
  if (TerrainCollider* t = o.find<TerrainCollider>()) terrains_.emplace_back(t);
  for (const auto& ch : o.children()) collectTerrains(*ch);
}

void NavigationSystem::sceneDeactivating(Scene&) {
  terrains_.clear();
  active_ = false;
  // No leave is needed, as the whole crowd is freed next. The destinations are kept, so an agent
  // that joins again walks on.
  for (NavigationAgent* a : agents_) a->slot_ = -1;
  clearMesh();
}

void NavigationSystem::componentCreated(Component& c) {
  if (auto* a = dynamic_cast<NavigationAgent*>(&c)) {
    a->system_ = this;
    agents_.push_back(a);
  }
}

void NavigationSystem::componentDestroyed(Component& c) {
  if (auto* a = dynamic_cast<NavigationAgent*>(&c)) {
    // Must come while the agent still has its slot, or the crowd would go on steering an agent
    // that is gone.
    leave(*a);
    a->system_ = nullptr;
    std::erase(agents_, a);
  }
}

std::optional<Vec3> NavigationSystem::nearestPoint(Vec3 p, Vec3 searchExtent) const {
  if (!query_) return std::nullopt;
  const float pos[3] = {p.x, p.y, p.z};
  // Half sizes: the box reaches this far to both sides of the point.
  const float ext[3] = {searchExtent.x, searchExtent.y, searchExtent.z};
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float nearest[3];
  // Detour reports success for an empty box too and leaves the reference at 0, so both tests are
  // needed.
  if (dtStatusFailed(query_->findNearestPoly(pos, ext, &filter, &ref, nearest)) || ref == 0)
    return std::nullopt;
  return Vec3{nearest[0], nearest[1], nearest[2]};
}

namespace {
dtCrowdAgentParams paramsOf(const NavigationAgent& a) {
  dtCrowdAgentParams p{};
  p.radius = std::max(0.01f, a.radius);
  p.height = std::max(0.01f, a.height);
  p.maxAcceleration = std::max(0.0f, a.acceleration);
  p.maxSpeed = std::max(0.0f, a.maxSpeed);
  // Ranges grow with the agent: a radius of 0.5 looks 6 m ahead for neighbours and walls and 15 m
  // for shortcuts in its path.
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}
}  // namespace

void NavigationSystem::join(NavigationAgent& a) {
  if (a.slot_ >= 0 || !active_) return;
  const std::string who = "navigation agent \"" + a.object().path() + "\"";
  if (!crowd_) {
    Log::warn(who + ": the scene has no navigation mesh");
    return;
  }
  const Vec3 at = a.transform().position();
  std::optional<Vec3> snapped = nearestPoint(at);
  // The wide box, 50 m to each side and 100 m up and down, goes through far more polygons, so it
  // is tried only when the small one finds nothing.
  if (!snapped) snapped = nearestPoint(at, {50, 100, 50});
  if (!snapped) {
    Log::error(who + " is nowhere near the navigation mesh; it stays where it is");
    return;
  }
  // Judged by where the feet will stand: over a terrain that is the ground,
  // not the polygon's fan.
  const float there[3] = {snapped->x, snapped->y, snapped->z};
  dtPolyRef under = 0;
  float onMesh[3];
  const float reach[3] = {0.1f, 0.1f, 0.1f};
  // nearestPoint does not say which polygon it hit, so a tiny box around its answer asks again. If
  // nothing is found, `under` stays 0 and onGround treats the point as not over marked ground.
  query_->findNearestPoly(there, reach, crowd_->getFilter(0), &under, onMesh);
  const Vec3 feet = onGround(*snapped, under);
  const float here[3] = {at.x, at.y, at.z};
  if (horizontalDistance(here, there) > 0.05f || std::fabs(at.y - feet.y) > settings_.agentMaxClimb)
    Log::warn(who + " is not on the navigation mesh; placed on its nearest point");
  const dtCrowdAgentParams p = paramsOf(a);
  // The crowd gets the point on the mesh, while the transform below gets the height of the ground.
  const int slot = crowd_->addAgent(there, &p);
  if (slot < 0) {
    Log::error(who + ": the crowd is full (" + std::to_string(settings_.maxAgents) + " agents)");
    return;
  }
  a.slot_ = slot;
  bySlot_[static_cast<std::size_t>(slot)] = &a;
  a.transform().setPosition(onGround(*snapped, crowd_->getAgent(slot)->corridor.getFirstPoly()));
  // Taken after our own setPosition. Otherwise frame would see a foreign move and take the agent
  // out and in again.
  a.version_ = a.transform().version();
  // Passes on a destination set before joining, or kept through a leave and join.
  if (a.hasDestination_) moveTarget(a);
}

// Harmless when the agent is not in the crowd. bySlot_ may already have been emptied by clearMesh,
// hence the size test. The destination is kept for the next join.
void NavigationSystem::leave(NavigationAgent& a) {
  if (a.slot_ < 0) return;
  if (crowd_) crowd_->removeAgent(a.slot_);
  if (static_cast<std::size_t>(a.slot_) < bySlot_.size())
    bySlot_[static_cast<std::size_t>(a.slot_)] = nullptr;
  a.slot_ = -1;
}

bool NavigationSystem::moveTarget(NavigationAgent& a) {
  if (!crowd_ || a.slot_ < 0) return false;
  const Vec3 d = a.destination_;
  const float pos[3] = {d.x, d.y, d.z};
  const float ext[3] = {2, 4, 2};
  dtPolyRef ref = 0;
  float nearest[3];
  if (dtStatusFailed(query_->findNearestPoly(pos, ext, crowd_->getFilter(0), &ref, nearest)) || ref == 0) {
    Log::warn("navigation agent \"" + a.object().path() + "\": no navigation mesh near its destination");
    // Forgotten, so that remaining gives 0 and a later join does not ask again.
    a.hasDestination_ = false;
    return false;
  }
  // The snapped point replaces the wish, so that remaining and the stopping distance measure to a
  // place on the mesh.
  a.destination_ = {nearest[0], nearest[1], nearest[2]};
  return crowd_->requestMoveTarget(a.slot_, ref, nearest);
}

void NavigationSystem::updateParameters(NavigationAgent& a) {
  if (!crowd_ || a.slot_ < 0) return;
  const dtCrowdAgentParams p = paramsOf(a);
  crowd_->updateAgentParameters(a.slot_, &p);
}

void NavigationSystem::stopAgent(NavigationAgent& a) {
  if (crowd_ && a.slot_ >= 0) crowd_->resetMoveTarget(a.slot_);
}

Vec3 NavigationSystem::agentVelocity(const NavigationAgent& a) const {
  if (!crowd_ || a.slot_ < 0) return {};
  const dtCrowdAgent* ag = crowd_->getAgent(a.slot_);
  return {ag->vel[0], ag->vel[1], ag->vel[2]};
}

float NavigationSystem::remaining(const NavigationAgent& a) const {
  if (!crowd_ || a.slot_ < 0 || !a.hasDestination_) return 0;
  const dtCrowdAgent* ag = crowd_->getAgent(a.slot_);
  const float target[3] = {a.destination_.x, a.destination_.y, a.destination_.z};
  // Until the crowd has a valid path, the straight horizontal distance stands in for its length.
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID || ag->corridor.getPathCount() == 0)
    return horizontalDistance(ag->npos, target);
  // A path with more corners is cut off here, and the sum then ends at the last one stored.
  constexpr int kMax = 128;
  float points[kMax * 3];
  int count = 0;
  query_->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                           ag->corridor.getPathCount(), points, nullptr, nullptr, &count, kMax);
  // Adds up the legs between corners, climbs included: from (0, 0, 0) by (3, 0, 4) to (3, 0, 10)
  // is 5 + 6 = 11. With no corners found it stays 0.
  float total = 0;
  const float* prev = ag->npos;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    const float* p = points + 3 * i;
    total += std::sqrt(dtVdistSqr(prev, p));
    prev = p;
  }
  return total;
}

void NavigationSystem::frame(double dt) {
  if (!crowd_ || dt <= 0) return;
  // Objects that code moved since the last frame take their agents along.
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    NavigationAgent& a = *agents_[i];
    // Must precede the crowd's step, whose results would otherwise overwrite the move. The agent
    // starts afresh at its new place without its old velocity; if it cannot join there, its slot
    // stays -1 and the loop below skips it.
    if (a.slot_ >= 0 && a.transform().version() != a.version_) {
      leave(a);
      join(a);
    }
  }
  crowd_->update(static_cast<float>(dt), nullptr);
  for (NavigationAgent* a : agents_) {
    if (a->slot_ < 0) continue;
    const dtCrowdAgent* ag = crowd_->getAgent(a->slot_);
    Transform& t = a->transform();
    // Only the transform is lifted or lowered to the ground; the crowd's own position stays on the
    // mesh.
    t.setPosition(onGround({ag->npos[0], ag->npos[1], ag->npos[2]}, ag->corridor.getFirstPoly()));
    const Vec3 flat{ag->vel[0], 0, ag->vel[2]};
    // Turns only above 0.1 m/s (0.1 squared is 0.01): a velocity near zero has no steady direction
    // and would make a standing agent twitch.
    if (a->updateRotation && dot(flat, flat) > 0.01f) t.setRotation(Quat::lookRotation(flat));
    a->version_ = t.version();
    if (a->hasDestination_ && a->stoppingDistance > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      const float target[3] = {a->destination_.x, a->destination_.y, a->destination_.z};
      // Only the crowd's target is dropped. hasDestination_ stays set, so remainingDistance goes
      // on giving the gap, now as a straight line.
      if (horizontalDistance(ag->npos, target) <= a->stoppingDistance) crowd_->resetMoveTarget(a->slot_);
    }
  }
}

// The name must match the one in buildOrLoad's filter, which leaves agents out of the geometry.
void registerNavigationClasses() { ClassRegistry::add<NavigationAgent>("NavigationAgent"); }

}  // namespace prowl
