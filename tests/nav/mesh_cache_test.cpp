// The navigation mesh cache: reused on a second load, rebuilt when the file
// is damaged or stale.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "nav/nav_rig.h"
#include "support/environment_variable.h"

namespace prowl::nav_test {
namespace {

using Source = NavigationSystem::MeshSource;

// Activates a fresh copy of the walled yard in the rig's engine.
void activateYard(NavRig& rig, float wallLength = 8) {
  // Only the scene is new here. The rig and its navigation system stay, so buildCount() and
  // cacheLoadCount() add up over repeated calls on one rig.
  rig.draft = std::make_unique<Scene>("Yard");
  rig.yard(wallLength);
  rig.go();
}

// Stream buffer iterators take the raw bytes, whitespace included. A file that can't be opened
// gives an empty vector, not an error.
std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, so a shortened vector leaves a shorter file with no old tail. The
// stream closes on return, before the next activation reads the file.
void writeAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Works on a copy: edits reach the bytes only through putHeader(). The vector must hold at least a
// full header, as nothing here checks its size.
NavMeshCacheHeader headerOf(const std::vector<char>& bytes) {
  NavMeshCacheHeader h{};
  std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

// Overwrites the leading bytes in place. The mesh data behind them and the file's length stay as
// they were, so a row can put just one header field out of step.
void putHeader(std::vector<char>& bytes, const NavMeshCacheHeader& h) {
  std::memcpy(bytes.data(), &h, sizeof h);
}

TEST(NavMeshCache, SecondActivationLoadsTheCachedMesh) {
  NavRig rig;
  activateYard(rig);
  ASSERT_EQ(rig.nav.meshSource(), Source::Built);
  const int polygons = rig.nav.polygonCount();
  ASSERT_GT(polygons, 0);
  ASSERT_TRUE(std::filesystem::exists(rig.nav.cacheFile()));

  // Same wall length, so same key: the build count stays at 1 while the load count rises to 1.
  activateYard(rig);
  EXPECT_EQ(rig.nav.meshSource(), Source::Cache);
  EXPECT_EQ(rig.nav.buildCount(), 1);
  EXPECT_EQ(rig.nav.cacheLoadCount(), 1);
  EXPECT_EQ(rig.nav.polygonCount(), polygons);
  // (5, 0, 5) is open ground, clear of the wall at x = 0 and well inside the 30 m square, so a
  // usable mesh must find a point there.
  EXPECT_TRUE(rig.nav.nearestPoint({5, 0, 5}));

  activateYard(rig, 12);  // other geometry, other key
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
  EXPECT_EQ(rig.nav.buildCount(), 2);
}

// One way to spoil a cache file. `apply` edits the bytes in memory, and the test writes them back.
struct Damage {
  const char* name;
  std::function<void(std::vector<char>&)> apply;
  const char* reason;  // part of the warning
};

// Names the row in failure messages.
void PrintTo(const Damage& row, std::ostream* os) { *os << row.name; }

class DamagedCache : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedCache, IsDetectedAndRebuilt) {
  NavRig rig;
  activateYard(rig);
  ASSERT_EQ(rig.nav.meshSource(), Source::Built);
  const std::string file = rig.nav.cacheFile();
  std::vector<char> bytes = readAll(file);
  // The edits index, copy and shrink without checks of their own, so a file with hardly any mesh
  // data must stop the test here.
  ASSERT_GT(bytes.size(), sizeof(NavMeshCacheHeader) + 64);
  GetParam().apply(bytes);
  writeAll(file, bytes);

  // Drops what the first activation logged, so the count of exactly one warning below covers the
  // damaged load alone.
  Log::clear();
  activateYard(rig);
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
  EXPECT_EQ(rig.nav.buildCount(), 2);
  // A refused file does not count as a load.
  EXPECT_EQ(rig.nav.cacheLoadCount(), 0);
  EXPECT_EQ(rig::countLines(LogLevel::Warning, GetParam().reason), 1u);
  EXPECT_TRUE(rig.nav.nearestPoint({5, 0, 5}));

  activateYard(rig);  // the rebuilt mesh was written back
  EXPECT_EQ(rig.nav.meshSource(), Source::Cache);
}

// Truncated and SizeFieldTooLarge reach the same warning from two sides: with D bytes of data, the
// first leaves D - 100 under a header saying D, the second keeps D under a header saying D + 8.
const Damage kDamage[] = {
    {"FlippedDataByte", [](auto& b) { b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x40); },
     "checksum mismatch"},
    {"Truncated", [](auto& b) { b.resize(b.size() - 100); }, "bytes of data, its header says"},
    {"CutInsideTheHeader", [](auto& b) { b.resize(sizeof(NavMeshCacheHeader) - 4); },
     "shorter than its header"},
    {"ForeignFile", [](auto& b) { std::memcpy(b.data(), "GIF89a\0\0", 8); },
     "not a navigation mesh cache file"},
    {"OlderFormat",
     [](auto& b) {
       auto h = headerOf(b);
       h.version = NavMeshCacheHeader::kVersion - 1;
       putHeader(b, h);
     },
     "format version"},
    {"StaleKey",
     [](auto& b) {
       // Flipping the lowest bit gives a different key whatever the old one was.
       auto h = headerOf(b);
       h.key ^= 1;
       putHeader(b, h);
     },
     "built from other geometry or settings"},
    {"SizeFieldTooLarge",
     [](auto& b) {
       auto h = headerOf(b);
       h.dataSize += 8;
       putHeader(b, h);
     },
     "bytes of data, its header says"},
};

TEST(NavMeshCacheFolder, FollowsCacheHomeOnlyWhenAbsolute) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* expected;
  };
  // A relative folder would hang on whatever folder the game was started in.
  const Case cases[] = {
      {"/srv/cache", "/srv/cache/prowl/navmesh"},
      {nullptr, "/home/hunter/.cache/prowl/navmesh"},
      {"", "/home/hunter/.cache/prowl/navmesh"},
      {"relative/cache", "/home/hunter/.cache/prowl/navmesh"},
      {"./cache", "/home/hunter/.cache/prowl/navmesh"},
  };
  // Set outside the loop so that it holds for each case, while XDG_CACHE_HOME is set anew per
  // case.
  const test::EnvironmentVariable home("HOME", "/home/hunter");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    const test::EnvironmentVariable xdg("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(NavigationSystem::defaultCacheFolder(), c.expected);
  }
}

// Row names become the last part of the test names, as in
// Nav/DamagedCache.IsDetectedAndRebuilt/Truncated, so they must be unique and free of spaces and
// dashes.
INSTANTIATE_TEST_SUITE_P(Nav, DamagedCache, ::testing::ValuesIn(kDamage),
                         [](const auto& row) { return std::string(row.param.name); });

// A shipped folder holding the yard's mesh as `Yard.navmesh`, made by a rig
// of its own (so the test rig's cache starts empty).
struct ShippedYard {
  // The copy has to be made while `maker` lives, because its cache folder is deleted with it.
  // CacheFolder only picks a path, hence the create_directories().
  ShippedYard() {
    NavRig maker;
    activateYard(maker);
    std::filesystem::create_directories(folder.path);
    std::filesystem::copy_file(maker.nav.cacheFile(), file());
  }
  // The file's base name must match the scene name that activateYard() gives, since the lookup
  // goes by scene name.
  [[nodiscard]] std::string file() const { return folder.path + "/Yard.navmesh"; }
  // Deletes the folder on destruction, so the tests declare the ShippedYard before the rig that
  // reads from it.
  CacheFolder folder;
};

TEST(ShippedNavMesh, IsUsedWithoutABuildOrACacheFile) {
  ShippedYard shipped;
  NavRig rig;
  rig.nav.setShippedFolder(shipped.folder.path);
  Log::clear();
  activateYard(rig);
  EXPECT_EQ(rig.nav.meshSource(), Source::Shipped);
  EXPECT_EQ(rig.nav.buildCount(), 0);
  // A shipped mesh counts as a cache load too.
  EXPECT_EQ(rig.nav.cacheLoadCount(), 1);
  EXPECT_EQ(rig.nav.cacheFile(), shipped.file());
  EXPECT_FALSE(std::filesystem::exists(rig.cache.path)) << "nothing is written to the cache";
  EXPECT_EQ(rig::countLines(LogLevel::Warning, ""), 0u);
  EXPECT_TRUE(rig.nav.nearestPoint({5, 0, 5}));
}

TEST(ShippedNavMesh, AnEditedSceneBuildsItsOwnAndCachesIt) {
  ShippedYard shipped;
  NavRig rig;
  rig.nav.setShippedFolder(shipped.folder.path);
  Log::clear();
  activateYard(rig, 12);  // a longer wall than the shipped mesh was made for
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
  EXPECT_EQ(rig.nav.buildCount(), 1);
  EXPECT_EQ(rig::countLines(LogLevel::Warning, ""), 0u) << "an edited level is no fault";
  const std::string cached = rig.nav.cacheFile();
  EXPECT_EQ(std::filesystem::path(cached).parent_path(), rig.cache.path);

  activateYard(rig, 12);
  EXPECT_EQ(rig.nav.meshSource(), Source::Cache);
  // The rig's own cache was filled for the 12 m wall. At 8 m the shipped key fits again, so the
  // build count stays at 1.
  activateYard(rig);  // back as shipped
  EXPECT_EQ(rig.nav.meshSource(), Source::Shipped);
  EXPECT_EQ(rig.nav.buildCount(), 1);
}

TEST(ShippedNavMesh, ADamagedOneIsWarnedOfAndLeftAsItIs) {
  ShippedYard shipped;
  std::vector<char> bytes = readAll(shipped.file());
  // Spoiled before the rig exists, with the same single flipped bit as the FlippedDataByte row.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x40);
  writeAll(shipped.file(), bytes);
  NavRig rig;
  rig.nav.setShippedFolder(shipped.folder.path);
  Log::clear();
  activateYard(rig);
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "shipped navigation mesh"), 1u);
  EXPECT_EQ(rig::countLines(LogLevel::Warning, "checksum mismatch"), 1u);
  EXPECT_EQ(readAll(shipped.file()), bytes) << "the shipped folder is only read";
  EXPECT_TRUE(rig.nav.nearestPoint({5, 0, 5}));
}

TEST(ShippedNavMesh, ASceneNameThatIsNoPlainFileNameIsNotLookedUp) {
  ShippedYard shipped;
  // "../<folder>/Yard" would reach the shipped file through the parent folder.
  const std::string climbing =
      "../" + std::filesystem::path(shipped.folder.path).filename().string() + "/Yard";
  NavRig rig;
  rig.nav.setShippedFolder(shipped.folder.path);
  // Set up by hand because activateYard() would name the scene "Yard".
  rig.draft = std::make_unique<Scene>(climbing);
  // With matching geometry the key would fit, so Built can only mean that the shipped file was not
  // taken.
  rig.yard(8);  // the shipped yard's geometry
  rig.go();
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
}

}  // namespace
}  // namespace prowl::nav_test
