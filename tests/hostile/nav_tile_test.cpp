// Hostile navigation mesh cache files whose tile is sound in every count and
// index but holds coordinates our build never makes: a vertex far outside
// the tile's bounds, or bounds out where no level reaches. Such a tile used
// to be handed to the navigation library, whose crowd then measured walls by
// distances that overflowed and wrote past an agent's wall list. Each must be
// refused with a warning, the mesh rebuilt, and an agent still walk it.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "nav/nav_rig.h"
#include "platform/core/log.h"
#include "platform/nav/nav_cache.h"
#include "platform/nav/navigation.h"

namespace prowl {
namespace {

using Source = NavigationSystem::MeshSource;
constexpr std::size_t kCacheHeader = sizeof(NavMeshCacheHeader);
constexpr std::size_t kTileHeader = (sizeof(dtMeshHeader) + 3) & ~std::size_t{3};

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

dtMeshHeader tileHeader(const std::vector<unsigned char>& b) {
  dtMeshHeader h;
  std::memcpy(&h, b.data() + kCacheHeader, sizeof h);
  return h;
}

std::size_t verticesAt() { return kCacheHeader + kTileHeader; }
std::size_t detailVerticesAt(const dtMeshHeader& h) {
  return verticesAt() + align4(12 * static_cast<std::size_t>(h.vertCount)) +
         align4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount)) +
         align4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount)) +
         align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount));
}

void putFloat(std::vector<unsigned char>& b, std::size_t at, float v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

struct FarTile {
  const char* name;
  std::function<void(std::vector<unsigned char>& bytes)> change;
  const char* reason;  // part of the warning
};

void PrintTo(const FarTile& row, std::ostream* os) { *os << row.name; }

class FarTileInCache : public ::testing::TestWithParam<FarTile> {};

TEST_P(FarTileInCache, IsRefusedAndTheRebuiltMeshWalked) {
  nav_test::NavRig rig;
  auto yard = [&] {
    rig.draft = std::make_unique<Scene>("Yard");
    rig.yard(8);
    rig.agent("Walker", {-5, 0, 0});
    rig.go();
  };
  yard();
  ASSERT_EQ(rig.nav.meshSource(), Source::Built);
  const std::string file = rig.nav.cacheFile();
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  GetParam().change(bytes);
  // Sealed again, so only the tile's own checks can refuse it.
  NavMeshCacheHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  h.dataSize = bytes.size() - kCacheHeader;
  h.checksum = navMeshChecksum(bytes.data() + kCacheHeader, bytes.size() - kCacheHeader);
  std::memcpy(bytes.data(), &h, sizeof h);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  Log::clear();
  yard();
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
  EXPECT_TRUE(
      Log::contains("navigation mesh cache \"" + file + "\": " + GetParam().reason + "; rebuilding it"))
      << (Log::lines().empty() ? "" : Log::lines().front().text);
  auto* walker = rig.engine.scene().findPath("Walker")->find<NavigationAgent>();
  ASSERT_NE(walker, nullptr);
  ASSERT_TRUE(walker->setDestination({5, 0, 0}));
  rig.seconds(1);
  EXPECT_GT(walker->currentSpeed(), 0.5f) << "the agent walks the rebuilt mesh";
}

const FarTile kFarTiles[] = {
    {"VertexFarOutsideItsBounds",
     [](std::vector<unsigned char>& b) {
       putFloat(b, verticesAt(), 1.5e23f);
       putFloat(b, verticesAt() + 8, 5.9e20f);
     },
     "its tile has a vertex outside its bounds"},
    {"VertexJustAboveItsBounds",
     [](std::vector<unsigned char>& b) { putFloat(b, verticesAt() + 4, tileHeader(b).bmax[1] + 0.5f); },
     "its tile has a vertex outside its bounds"},
    {"DetailVertexBelowItsBounds",
     [](std::vector<unsigned char>& b) {
       // The flat yard has no detail vertices of its own: one more, which no
       // detail mesh names, far under the ground.
       dtMeshHeader h = tileHeader(b);
       const float below[3] = {h.bmin[0], h.bmin[1] - 40, h.bmin[2]};
       const auto at = b.begin() + static_cast<std::ptrdiff_t>(detailVerticesAt(h));
       b.insert(at, reinterpret_cast<const unsigned char*>(below),
                reinterpret_cast<const unsigned char*>(below) + sizeof below);
       ++h.detailVertCount;
       std::memcpy(b.data() + kCacheHeader, &h, sizeof h);
     },
     "its tile has a detail vertex outside its bounds"},
    {"BoundsOutWhereNoLevelReaches",
     [](std::vector<unsigned char>& b) {
       // The quantising factor shrunk with them, so the tree still fits.
       dtMeshHeader h = tileHeader(b);
       for (int k = 0; k < 3; ++k) {
         h.bmin[k] = -1e30f;
         h.bmax[k] = 1e30f;
       }
       h.bvQuantFactor = 1e-30f;
       std::memcpy(b.data() + kCacheHeader, &h, sizeof h);
     },
     "its tile's bounds are out of order or too wide"},
};

INSTANTIATE_TEST_SUITE_P(HostileNavTile, FarTileInCache, ::testing::ValuesIn(kFarTiles),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace prowl
