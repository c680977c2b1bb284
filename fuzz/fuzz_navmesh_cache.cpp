// Fuzz target: bytes as a navigation mesh cache file. They are judged by the
// parser the game reads its cache files through, from memory. Bytes it takes
// are then put in place of the cache file of a small walled yard, which is
// activated through the real navigation system: the file is read and checked
// again, given to the navigation library (or refused and rebuilt), and an
// agent walks whatever mesh resulted. A bad file must be refused with a
// reason, never crash.
//
// Bytes the parser refuses go no further: the system would log that reason
// and build the yard's mesh afresh, the same mesh every time, which would be
// nearly all of a run's time and reach nothing the input decides.
//
// The first byte says how much of the header to make right, so mutations
// reach past the checks a random file stops at: bit 0 puts the yard's own
// geometry key in, bit 1 also the data size and checksum of what follows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace {

// A few crowd places are all the one walker needs; the default of hundreds
// would make each activation mostly the crowd's setting up.
prowl::NavMeshSettings yardSettings() {
  prowl::NavMeshSettings s;
  s.maxAgents = 4;
  return s;
}

struct Yard {
  prowl::Engine engine{prowl::ProjectSettings{}};
  prowl::NavigationSystem nav{engine, yardSettings()};
  std::uint64_t key = 0;

  Yard() {
    nav.setCacheFolder((prowl::fuzz::scratch().folder() / "cache").string());
    engine.addSystem(nav);
    activate();  // builds the mesh once and writes the cache whose key we take
    std::vector<unsigned char> tile;
    prowl::NavMeshCacheHeader h{};
    std::FILE* f = std::fopen(nav.cacheFile().c_str(), "rb");
    if (!f || std::fread(&h, sizeof h, 1, f) != 1) std::abort();
    std::fclose(f);
    key = h.key;
  }

  void activate() {
    auto scene = std::make_unique<prowl::Scene>("Yard");
    prowl::SceneObject& ground = scene->create("Ground");
    ground.transform().setPosition({-15, 0, -15});
    auto& terrain = ground.add<prowl::TerrainCollider>();
    terrain.size = 30;
    terrain.samples = 16;
    prowl::SceneObject& wall = scene->create("Wall");
    wall.transform().setPosition({0, 1.5f, 0});
    wall.add<prowl::BoxCollider>().size = {1, 3, 8};
    prowl::SceneObject& walker = scene->create("Walker");
    walker.transform().setPosition({-5, 0, 0});
    walker.add<prowl::NavigationAgent>();
    engine.activate(std::move(scene));
  }
};

Yard& yard() {
  static Yard y;
  return y;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  prowl::registerPhysicsClasses();
  prowl::registerNavigationClasses();
  yard();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Yard& y = yard();
  const std::uint8_t mode = data[0];
  std::vector<unsigned char> file(data + 1, data + size);
  prowl::NavMeshCacheHeader h{};
  if (file.size() >= sizeof h) {
    std::memcpy(&h, file.data(), sizeof h);
    if (mode & 1) h.key = y.key;
    if (mode & 2) {
      h.dataSize = file.size() - sizeof h;
      h.checksum = prowl::navMeshChecksum(file.data() + sizeof h, file.size() - sizeof h);
    }
    std::memcpy(file.data(), &h, sizeof h);
  }
  std::vector<unsigned char> tile;
  if (!prowl::parseNavMeshCache(file.data(), file.size(), y.key, tile).empty()) return 0;

  const std::string path = y.nav.cacheFile();
  if (path.empty()) std::abort();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) std::abort();
  std::fclose(f);

  y.activate();
  // What the parser took from memory the system takes from the file, unless
  // the navigation library itself refuses the tile, which is logged.
  const bool loaded = y.nav.meshSource() == prowl::NavigationSystem::MeshSource::Cache;
  if (!loaded && y.nav.meshSource() != prowl::NavigationSystem::MeshSource::Built) std::abort();
  (void)y.nav.polygonCount();
  (void)y.nav.nearestPoint({5, 0, 5});
  if (auto* agent = y.engine.scene().findPath("Walker")->find<prowl::NavigationAgent>()) {
    agent->setDestination({5, 0, 0});
    for (int i = 0; i < 10; ++i) y.engine.frame(1.0 / 30);
    (void)agent->remainingDistance();
  }
  prowl::Log::clear();
  return 0;
}
