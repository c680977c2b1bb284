// Hostile input that used to crash the game: ending inside a load, a cache
// file that is not one or whose tile lies, and scene files asking for more
// than a machine has. One row per way in; each ends in a clean error or the
// sound behaviour, with nothing lost.
#include <DetourNavMesh.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_runtime.h"
#include "nav/nav_rig.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_file.h"
#include "scene/scene_classes.h"
#include "support/run_binary.h"
#include "support/sqlite_check.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, gone afterwards.
class HostileCrash : public ::testing::Test {
 protected:
  // Here mkdtemp fills in the X's in place, so the pattern has to be a writable string and not a
  // literal. The log is emptied because some tests count its lines and would otherwise count those
  // of an earlier test.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prowl-hostile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    Log::setEcho(false);
    Log::clear();
  }
  // The error_code overload keeps a failed removal from throwing out of the teardown and hiding
  // the test's own result.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Parent folders are made first, so a name may hold a subfolder. Binary mode keeps the bytes as
  // given. The stream is a temporary that closes at the end of its statement, so the text is on
  // disk before the path is returned.
  std::string write(const std::string& name, const std::string& text) const {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir;
};

// ---- Ending the game while a scene loads

struct EndInsideLoad {
  // Doubles as the test's name in the suite, so it may hold letters, digits and underscores but no
  // spaces or dashes, and must differ from row to row.
  const char* name;
  std::vector<std::string> args;  // after the store and script options
  // One command a line, led by the time in seconds at which it plays.
  const char* script;
  const char* storedKey;  // a key the run itself stores before it ends, or null
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failure would show the struct as raw bytes. It must stay in the struct's own namespace.
void PrintTo(const EndInsideLoad& row, std::ostream* os) { *os << row.name; }

class EndsInsideALoad : public HostileCrash, public ::testing::WithParamInterface<EndInsideLoad> {};

// Seeds a store, runs the real program so that it ends inside a load, then opens the same store
// again. A crash shows in the exit status, a lost write in the store.
TEST_P(EndsInsideALoad, ExitsCleanlyAndKeepsTheStore) {
  const EndInsideLoad& row = GetParam();
  const std::string prefs = (dir / "prefs.sqlite").string();
  {
    // The inner scope closes this store before the program opens the same file, so the two never
    // hold it together.
    PreferenceStore seed(prefs);
    seed.set("levelscleared", 6);
  }
  std::vector<std::string> args = row.args;
  // The row's words come first because they begin with the command (run or play), which has to
  // precede its options.
  args.insert(args.end(), {"--quiet", "--prefs", prefs, "--input", write("script.txt", row.script)});
  const test::BinaryResult r = test::runProwl(args, dir);
  EXPECT_EQ(r.exit, 0) << r.err;
  // The C library's heap errors, such as a double free, name "free" in their message on stderr, so
  // this catches one even if the exit status looked right.
  EXPECT_EQ(r.err.find("free"), std::string::npos) << r.err;

  // Checked before the store is opened again below, so that the file is judged as the program left
  // it.
  EXPECT_EQ(test::integrityCheck(prefs), "ok");
  PreferenceStore after(prefs);
  // The seeded value must survive: the run may add keys but must not lose what was there.
  EXPECT_EQ(after.get("levelscleared"), 6);
  if (row.storedKey) {
    EXPECT_TRUE(after.has(row.storedKey)) << row.storedKey;
  }
}

// The menu's mission load starts three seconds after Play.
constexpr const char* kToMissionLoad =
    "4.0 click Canvas/MainPanel/Start\n"
    "5.0 click Canvas/LevelSelect/Mission1\n"
    "6.0 click Canvas/AcceptPanel/Play\n";

// The times put the end inside the load. Play is clicked at 6.0 and the load starts three seconds
// later, at 9.0, so ending or quitting at 9.05 leaves it 0.05 s, about three frames at 60 a
// second. The menu rows call the load at 0.1 and end at 0.15, which is also what 9 frames at 60
// fps come to.
const EndInsideLoad kEndInsideLoad[] = {
    {"SplashToMenuLoadCutByTheEnd",
     {"run", "--seconds", "0.15"},
     "0.1 call Canvas/TapToContinue TaptoContinue.LoadMenu\n",
     nullptr},
    {"QuitPressedWhileAMissionLoads",
     {"run", "--seconds", "12"},
     "4.0 click Canvas/MainPanel/Start\n5.0 click Canvas/LevelSelect/Mission1\n6.0 click "
     "Canvas/AcceptPanel/Play\n"
     "9.05 call MenuManager MenuManger.Quit\n",
     "MissionSelected"},
    {"LastFrameInsideAMissionLoad", {"run", "--seconds", "9.05"}, kToMissionLoad, "MissionSelected"},
    {"WindowClosedWhileTheMenuLoads",
     {"play", "--hidden", "--fixed-fps", "60", "--frames", "9"},
     "0.1 call Canvas/TapToContinue TaptoContinue.LoadMenu\n",
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Crash, EndsInsideALoad, ::testing::ValuesIn(kEndInsideLoad),
                         [](const auto& row) { return std::string(row.param.name); });

// The ownership behind those rows: a handle kept past its engine (as the
// game keeps them, in statics) holds nothing of the half-built scene.
TEST_F(HostileCrash, ALoadHandleKeptPastItsEngineHoldsNoObjects) {
  scene_test::registerSceneClasses();
  // The baseline is taken before the engine exists, so the later comparison shows objects that
  // outlive it, whatever was alive beforehand.
  const std::size_t before = HandleTable::live();
  std::shared_ptr<LoadHandle> kept;
  {
    ProjectSettings project = scene_test::fixtureProject();
    // One object a frame stretches the load, so that three frames leave it half done. With a
    // larger budget the scene might finish and the test would prove nothing.
    project.loadObjectsPerFrame = 1;
    Engine engine(project);
    kept = engine.loadScene("Nested");
    for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60);
    // These two guard the setup: the load must be unfinished and must already own objects when the
    // engine is destroyed at the end of this scope.
    ASSERT_FALSE(kept->isDone());
    ASSERT_GT(HandleTable::live(), before) << "some objects of the load exist";
  }
  EXPECT_EQ(HandleTable::live(), before) << "the half-built scene went with its engine";
  // The kept handle must report an end. If it said neither done nor failed, code that polls it
  // would wait for ever.
  EXPECT_TRUE(kept->failed());
  EXPECT_LT(kept->progress(), 1.0f);
}

// ---- Navigation mesh cache files that are not what they say

using Source = NavigationSystem::MeshSource;
constexpr std::size_t kCacheHeader = sizeof(NavMeshCacheHeader);
// Adding 3 and clearing the low two bits rounds up to a multiple of 4: 101 becomes 104, and 100
// stays 100. Detour pads the sections of a tile in this way.
constexpr std::size_t kTileHeader = (sizeof(dtMeshHeader) + 3) & ~std::size_t{3};

// A file that cannot be opened gives an empty vector, not an error, so the caller has to check
// before reading a header from it.
std::vector<char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
T get(const std::vector<char>& b, std::size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

template <class T>
void put(std::vector<char>& b, std::size_t at, const T& v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

// A right header and checksum over whatever the tile now holds: the file
// passes every check short of the tile's own.
void reseal(std::vector<char>& b) {
  // Call this after the last change to the tile, because both the size and the checksum are taken
  // from the bytes as they now stand. Other header fields keep their values.
  auto h = get<NavMeshCacheHeader>(b, 0);
  h.dataSize = b.size() - kCacheHeader;
  std::uint64_t sum = 14695981039346656037ull;
  for (std::size_t i = kCacheHeader; i < b.size(); ++i) {
    // The cast matters: where char is signed, a byte such as 0x80 would be sign-extended and would
    // flip the upper bits of the sum as well.
    sum ^= static_cast<unsigned char>(b[i]);
    sum *= 1099511628211ull;
  }
  h.checksum = sum;
  put(b, 0, h);
}

dtMeshHeader tileHeader(const std::vector<char>& b) { return get<dtMeshHeader>(b, kCacheHeader); }
void putTileHeader(std::vector<char>& b, const dtMeshHeader& h) { put(b, kCacheHeader, h); }

std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }
// A Detour tile is laid out as header, vertices, polygons, links, detail meshes, detail vertices,
// detail triangles, tree. These three functions add up the sections from the counts in the header,
// so they need the counts that match the bytes. A vertex is three floats, 12 bytes, so 5 vertices
// put the polygons 60 bytes past the tile's header.
std::size_t polygonsAt(const dtMeshHeader& h) {
  return kCacheHeader + kTileHeader + align4(12 * static_cast<std::size_t>(h.vertCount));
}
// Skips the polygons and then the links, which take room by maxLinkCount, not by the number in
// use.
std::size_t detailMeshesAt(const dtMeshHeader& h) {
  return polygonsAt(h) + align4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount)) +
         align4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount));
}
// Skips the detail meshes, their extra vertices at 12 bytes each and their triangles at 4 bytes
// each: three corners and a flags byte.
std::size_t treeAt(const dtMeshHeader& h) {
  return detailMeshesAt(h) + align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount)) +
         align4(12 * static_cast<std::size_t>(h.detailVertCount)) +
         align4(4 * static_cast<std::size_t>(h.detailTriCount));
}

// Changes a polygon, a detail mesh or a tree node in place.
template <class T>
void edit(std::vector<char>& b, std::size_t at, const std::function<void(T&)>& change) {
  // The change works on an aligned copy that is then written back, so the callback gets a plain T&
  // and never a pointer into the byte buffer.
  T v = get<T>(b, at);
  change(v);
  put(b, at, v);
}

// One way to spoil a good cache file, with the warning it must bring.
struct BadCache {
  const char* name;
  // Replaces the good cache file at `path` (whose bytes are given).
  std::function<void(const std::string& path, std::vector<char>& bytes)> plant;
  const char* reason;  // part of the warning
  bool regular;        // a file, which the rebuilt mesh replaces
};

void PrintTo(const BadCache& row, std::ostream* os) { *os << row.name; }

// The tile changed by `change`, resealed and written over the cache file.
std::function<void(const std::string&, std::vector<char>&)> tile(
    std::function<void(std::vector<char>&)> change) {
  // The change is captured by value because the returned function sits in a table that outlives
  // this call. Resealing follows the change, which may also alter the tile's size, and truncating
  // drops the old tail when the tile shrank.
  return [change](const std::string& path, std::vector<char>& b) {
    change(b);
    reseal(b);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(b.data(), static_cast<std::streamsize>(b.size()));
  };
}

// Turns an edit of the header into an edit of the whole tile, so that it can be handed to tile()
// like the others. The sections stay as they are, and a changed count therefore disagrees with the
// bytes behind it.
std::function<void(std::vector<char>&)> header(std::function<void(dtMeshHeader&)> change) {
  return [change](std::vector<char>& b) {
    dtMeshHeader h = tileHeader(b);
    change(h);
    putTileHeader(b, h);
  };
}

class BadCacheFile : public ::testing::TestWithParam<BadCache> {};

// Builds the same yard up to three times. The first build writes a good cache, the second meets
// the spoiled one and must build afresh, and the third shows whether the new mesh was saved.
TEST_P(BadCacheFile, IsLoggedAndTheMeshRebuilt) {
  nav_test::NavRig rig;
  auto yard = [&] {
    rig.draft = std::make_unique<Scene>("Yard");
    rig.yard(8);
    rig.go();
  };
  yard();
  ASSERT_EQ(rig.nav.meshSource(), Source::Built);
  const std::string file = rig.nav.cacheFile();
  std::vector<char> bytes = readAll(file);
  // The tree rows edit the first and the last node, so the tile needs a tree of more than one node
  // for them to mean anything.
  ASSERT_GT(tileHeader(bytes).bvNodeCount, 1);
  const int polygons = rig.nav.polygonCount();
  GetParam().plant(file, bytes);

  // Drops the lines of the first build, so the warning counted below belongs to the spoiled file.
  Log::clear();
  yard();
  EXPECT_EQ(rig.nav.meshSource(), Source::Built);
  EXPECT_EQ(rig.nav.cacheLoadCount(), 0);
  // A line counts if it is a warning, starts with this file's path and holds the row's reason. The
  // reason matters: a file refused by an earlier check would leave the row's own check untested.
  std::size_t warnings = 0;
  for (const LogLine& l : Log::lines())
    if (l.level == LogLevel::Warning && l.text.starts_with("navigation mesh cache \"" + file + "\": ") &&
        l.text.find(GetParam().reason) != std::string::npos)
      ++warnings;
  EXPECT_EQ(warnings, 1u) << (Log::lines().empty() ? "" : Log::lines().front().text);
  // Same geometry, same number of polygons: the rebuilt mesh owes nothing to the spoiled tile.
  EXPECT_EQ(rig.nav.polygonCount(), polygons);
  EXPECT_TRUE(rig.nav.nearestPoint({5, 0, 5}));

  // A directory or a FIFO in the cache's place is not replaced by the new mesh, so those rows have
  // no third build to expect from the cache.
  if (GetParam().regular) {
    yard();
    EXPECT_EQ(rig.nav.meshSource(), Source::Cache) << "the rebuilt mesh was written back";
  }
}

const BadCache kBadCaches[] = {
    {"Directory",
     [](const std::string& path, std::vector<char>&) {
       fs::remove(path);
       fs::create_directory(path);
     },
     "not a regular file", false},
    {"FifoWithNoWriter",
     [](const std::string& path, std::vector<char>&) {
       fs::remove(path);
       // Opening a FIFO for reading blocks until a writer comes, so the kind of file has to be
       // checked before it is opened; otherwise this row would hang.
       ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
     },
     "not a regular file", false},
    {"PolygonCount100000", tile(header([](dtMeshHeader& h) { h.polyCount = 100000; })), "counts add up to",
     true},
    {"HugeTreeNodeCount", tile(header([](dtMeshHeader& h) { h.bvNodeCount = 0x7fffffff; })),
     "counts add up to", true},
    {"NegativeVertexCount", tile(header([](dtMeshHeader& h) { h.vertCount = -1; })), "negative count", true},
    {"NoRoomForLinks", tile([](std::vector<char>& b) {
       // The links' room taken out with the count, so the sizes still add up.
       dtMeshHeader h = tileHeader(b);
       const auto links =
           b.begin() + static_cast<std::ptrdiff_t>(
                           polygonsAt(h) + align4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount)));
       // The erase uses the offsets of the old header, so it has to come before maxLinkCount is
       // set to 0.
       b.erase(links, links + static_cast<std::ptrdiff_t>(
                                  align4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount))));
       h.maxLinkCount = 0;
       putTileHeader(b, h);
     }),
     "no room for links", true},
    {"PolygonCornerPastTheVertices", tile([](std::vector<char>& b) {
       // The value fits the 16-bit index and lies far past the yard's vertices.
       edit<dtPoly>(b, polygonsAt(tileHeader(b)), [](dtPoly& p) { p.verts[1] = 60000; });
     }),
     "polygon 0 names vertex 60000", true},
    {"PolygonWithTwelveCorners", tile([](std::vector<char>& b) {
       // A Detour polygon has room for 6 corners, so a loop trusting a count of 12 would read past
       // its arrays.
       edit<dtPoly>(b, polygonsAt(tileHeader(b)), [](dtPoly& p) { p.vertCount = 12; });
     }),
     "polygon 0 has 12 corners", true},
    {"NeighbourPastThePolygons", tile([](std::vector<char>& b) {
       const dtMeshHeader h = tileHeader(b);
       // Detour stores a neighbour as its index plus one, with 0 for none. With 10 polygons, 11 is
       // written, which means index 10, the first that does not exist.
       edit<dtPoly>(b, polygonsAt(h),
                    [&](dtPoly& p) { p.neis[0] = static_cast<unsigned short>(h.polyCount + 1); });
     }),
     "names neighbour", true},
    {"DetailTrianglesPastTheEnd", tile([](std::vector<char>& b) {
       // The base is close to the top of 32 bits on purpose: adding a count of 16 gives 0 in
       // 32-bit arithmetic, so a check that adds in that width would let it through.
       edit<dtPolyDetail>(b, detailMeshesAt(tileHeader(b)), [](dtPolyDetail& d) { d.triBase = 0xfffffff0u; });
     }),
     "detail mesh 0 reaches past the detail triangles", true},
    {"DetailMeshWithoutTriangles", tile([](std::vector<char>& b) {
       edit<dtPolyDetail>(b, detailMeshesAt(tileHeader(b)), [](dtPolyDetail& d) { d.triCount = 0; });
     }),
     "detail mesh 0 has no triangles", true},
    {"DetailTriangleOfOneCorner", tile([](std::vector<char>& b) {
       const dtMeshHeader h = tileHeader(b);
       const auto d = get<dtPolyDetail>(b, detailMeshesAt(h));
       const std::size_t tris = detailMeshesAt(h) +
                                align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount)) +
                                align4(12 * static_cast<std::size_t>(h.detailVertCount));
       // Sets the three corners of the first triangle to 1 and leaves its flags byte alone. Corner
       // 1 exists in a polygon, so the indices are in range and the fault is that the triangle has
       // no area.
       for (int k = 0; k < 3; ++k) b[tris + 4 * d.triBase + static_cast<std::size_t>(k)] = 1;
     }),
     "detail mesh 0 has a triangle of one corner", true},
    {"TreeLeafPastThePolygons", tile([](std::vector<char>& b) {
       const dtMeshHeader h = tileHeader(b);
       const std::size_t last = treeAt(h) + sizeof(dtBVNode) * static_cast<std::size_t>(h.bvNodeCount - 1);
       // A node with i of 0 or more is a leaf naming a polygon. With 8 polygons the valid indices
       // are 0 to 7, so 8 is the smallest wrong one.
       edit<dtBVNode>(b, last, [&](dtBVNode& n) { n.i = h.polyCount; });
     }),
     "bounding-volume node", true},
    {"TreeEscapePastTheEnd", tile([](std::vector<char>& b) {
       const dtMeshHeader h = tileHeader(b);
       // A negative i tells a search how many nodes to skip when the box is missed. With 16 nodes,
       // -17 at node 0 leads to 17, one beyond the end at 16 where a search may stop.
       edit<dtBVNode>(b, treeAt(h), [&](dtBVNode& n) { n.i = -(h.bvNodeCount + 1); });
     }),
     "bounding-volume node 0", true},
    {"BoundsNotANumber",
     tile(header([](dtMeshHeader& h) { h.bmax[1] = std::numeric_limits<float>::quiet_NaN(); })),
     "not numbers", true},
};

INSTANTIATE_TEST_SUITE_P(Crash, BadCacheFile, ::testing::ValuesIn(kBadCaches),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Scene files asking for more than a machine has

// Loads and validates `file`, expecting exactly one fault, the same both ways.
void expectRefused(const std::string& file, const ProjectSettings& project, const std::string& expected) {
  // Loading and validating are both tried so that they cannot drift apart in what they refuse. The
  // size is asserted before errors[0] is read; a failed assertion leaves this helper, not the test
  // that called it.
  std::vector<SceneError> errors;
  EXPECT_EQ(loadSceneFile(file, "", -1, project, errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(), expected);
  const std::vector<SceneError> checked = validateSceneFile(file, project);
  ASSERT_EQ(checked.size(), 1u);
  EXPECT_EQ(checked[0].text(), expected);
}

struct TooFar {
  const char* name;
  const char* objects;  // the scene file's lines after "objects:"
  int line, column;     // of the fault, in the whole file
  const char* fault;    // the error after "file:line:column: "
};

void PrintTo(const TooFar& row, std::ostream* os) { *os << row.name; }

class OutOfBounds : public HostileCrash, public ::testing::WithParamInterface<TooFar> {};

// Both prefabs are written for every row, though few rows use them. The component classes must be
// registered first, or their names would be the fault reported.
TEST_P(OutOfBounds, IsRefusedWhereItIsWritten) {
  scene_test::registerSceneClasses();
  registerPhysicsClasses();
  ProjectSettings project;
  project.contentRoot = dir.string();
  write("Rock.yaml", "prefab:\n  name: Rock\n  components:\n    - type: SceneKinds\n");
  write("Ground.yaml", "prefab:\n  name: Ground\n  components:\n    - type: TerrainCollider\n");
  const std::string file = write("far.yaml", std::string("objects:\n") + GetParam().objects);
  expectRefused(file, project,
                file + ":" + std::to_string(GetParam().line) + ":" + std::to_string(GetParam().column) +
                    ": " + GetParam().fault);
}

// The rows hold one fault each, as expectRefused demands. The position limit is 10000 m, so
// -10000.5 is just past it. A value of 1e39 is beyond a float's largest, about 3.4e38, and has to
// be judged before it is narrowed. An override is blamed where the scene writes it, not in the
// prefab.
const TooFar kTooFar[] = {
    {"PlayerAt1e10", "  - name: Player\n    position: [0, 1e10, 0]\n", 3, 19,
     "\"position\": a position is at most 10000 m from the origin on each axis, got 1e10"},
    {"PropInstanceAt1e30", "  - prefab: Rock.yaml\n    position: [1e30, 0, 0]\n", 3, 16,
     "\"position\": a position is at most 10000 m from the origin on each axis, got 1e30"},
    {"ChildJustPastTheEdge",
     "  - name: Herd\n    children:\n      - name: Stray\n        position: [0, 0, -10000.5]\n", 5, 26,
     "\"position\": a position is at most 10000 m from the origin on each axis, got -10000.5"},
    {"ScaleOf1e30", "  - name: Giant\n    scale: [1, 1e30, 1]\n", 3, 16,
     "\"scale\": a number here is at most 1000000 either way, got 1e30"},
    {"RotationOf1e20", "  - name: Spun\n    rotation: [0, 1e20, 0]\n", 3, 19,
     "\"rotation\": a number here is at most 1000000 either way, got 1e20"},
    {"VectorFieldAt1e30",
     "  - name: Box\n    components:\n      - type: SceneKinds\n        offset: [0, 0, 1e30]\n", 5, 24,
     "field \"offset\" of SceneKinds: a number here is at most 1000000 either way, got 1e30"},
    {"NumberPastAFloat", "  - name: Box\n    components:\n      - type: SceneKinds\n        speed: 1e39\n", 5,
     16, "field \"speed\" of SceneKinds: a number here is at most 1000000 either way, got 1e39"},
    {"TerrainOf1e10Metres",
     "  - name: Ground\n    components:\n      - type: TerrainCollider\n        size: 1e10\n", 5, 15,
     "field \"size\" of TerrainCollider: a number here is at most 1000000 either way, got 1e10"},
    {"TerrainOfAMillionSamples",
     "  - name: Ground\n    components:\n      - type: TerrainCollider\n        samples: 1000000\n", 5, 18,
     "field \"samples\" of TerrainCollider: at most 1025 (the memory grows with its square), got 1000000"},
    {"TerrainSamplesThroughAnOverride",
     "  - prefab: Ground.yaml\n    overrides:\n      TerrainCollider.samples: 5000\n", 4, 32,
     "field \"samples\" of TerrainCollider: at most 1025 (the memory grows with its square), got 5000"},
};

INSTANTIATE_TEST_SUITE_P(Crash, OutOfBounds, ::testing::ValuesIn(kTooFar),
                         [](const auto& row) { return std::string(row.param.name); });

// The other side of the table above: the limits themselves are allowed, with either sign.
TEST_F(HostileCrash, AtTheLimitsASceneStillLoads) {
  scene_test::registerSceneClasses();
  registerPhysicsClasses();
  ProjectSettings project;
  project.contentRoot = dir.string();
  const std::string file = write("edge.yaml",
                                 "objects:\n"
                                 "  - name: Edge\n"
                                 "    position: [10000, -10000, 0]\n"
                                 "    scale: [1000000, 1, -1000000]\n"
                                 "    components:\n"
                                 "      - type: SceneKinds\n"
                                 "        offset: [-1000000, 0, 1000000]\n"
                                 "      - type: TerrainCollider\n"
                                 "        samples: 1025\n");
  std::vector<SceneError> errors;
  auto scene = loadSceneFile(file, "", -1, project, errors);
  ASSERT_NE(scene, nullptr) << (errors.empty() ? "" : errors[0].text());
  const SceneObject* edge = scene->findPath("Edge");
  ASSERT_NE(edge, nullptr);
  // Exact comparison is right here, as 10000 has an exact float value.
  EXPECT_EQ(edge->transform().localPosition().x, 10000.0f);
  EXPECT_EQ(edge->find<TerrainCollider>()->samples, 1025);
}

// Code can still set what a file may not: the terrain holds to its limit.
TEST_F(HostileCrash, TerrainSetTooFineInCodeUsesItsMostSamples) {
  registerPhysicsClasses();
  Scene scene("Code");
  auto& terrain = scene.create("Ground").add<TerrainCollider>();
  // Set straight on the field, so the check made while reading a file never sees it.
  terrain.samples = 1000000;
  const std::size_t most = TerrainCollider::kMostSamples;
  // 1025 x 1025 is 1050625 heights, where the number asked for would mean 10^12.
  EXPECT_EQ(terrain.sampleHeights().size(), most * most);
  EXPECT_EQ(rig::countLines(LogLevel::Error, "samples must be at most 1025, got 1000000"), 1u);
}

// Geometry placed by code, past what a file may say: the navigation build
// refuses it with an error instead of overflowing its grid.
TEST(HostileCrashNav, FarFlungGeometryGetsNoMeshAndAnError) {
  // A file may place things up to 10000 m out, so 9000 shows that the build needs a limit of its
  // own. NaN is here because comparisons with it are false, and a test written as "too far if
  // greater" would pass it.
  for (float far : {9000.0f, 1e10f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(far);
    nav_test::NavRig rig;
    rig.draft = std::make_unique<Scene>("Far");
    rig.yard();
    SceneObject& prop = rig.object("Prop");
    prop.transform().setPosition({far, 0, 0});
    prop.add<BoxCollider>().size = {1, 1, 1};
    // Cleared once the scene is set up, so the single error counted below comes from this build
    // and not from the previous distance.
    Log::clear();
    rig.go();
    EXPECT_FALSE(rig.nav.hasMesh());
    EXPECT_EQ(rig::countLines(LogLevel::Error, "scene \"Far\": no navigation mesh could be built"), 1u);
    rig.seconds(0.1);
  }
}

// Nine prefabs, each with ten instances of the next: 10^8 objects from a few
// kilobytes, refused at the scene's one reference before any is expanded.
class HostileCrashFanOut : public HostileCrash {
 protected:
  void SetUp() override {
    // The base comes first because it makes the folder that the content root and the prefab files
    // below depend on.
    HostileCrash::SetUp();
    scene_test::registerSceneClasses();
    project.contentRoot = dir.string();
    // The last level holds ten plain leaves, so P9 is 11 objects with its root. Each level above
    // is ten times the next plus one: P8 is 111, P7 1111, P6 11111 and P5 111111.
    for (int level = 1; level <= 9; ++level) {
      std::string text = "prefab:\n  name: P" + std::to_string(level) + "\n  children:\n";
      for (int i = 0; i < 10; ++i)
        text += level < 9 ? "    - prefab: P" + std::to_string(level + 1) + ".yaml\n"
                          : "    - name: Leaf" + std::to_string(i) + "\n";
      write("P" + std::to_string(level) + ".yaml", text);
    }
  }
  ProjectSettings project;
};

TEST_F(HostileCrashFanOut, IsRefusedAtTheReferenceThatGoesTooFar) {
  // The 1113 is Ground, Herd and the 1111 objects of P7. P1 is then refused at its own line,
  // though P7 alone would fit.
  const std::string file = write("fan.yaml",
                                 "objects:\n  - name: Ground\n  - name: Herd\n    children:\n"
                                 "      - prefab: P7.yaml\n      - prefab: P1.yaml\n");
  expectRefused(
      file, project,
      file +
          ":6:17: \"prefab\": this prefab instance expands to more than 100000 objects, which with the "
          "1113 before it pass the 100000 one file may hold");
}

TEST_F(HostileCrashFanOut, APrefabCheckedOnItsOwnPointsAtItsOwnReference) {
  // P5: its root and nine instances of P6 (11111 objects each) are exactly
  // the most; the tenth goes past.
  const std::string file = (dir / "P5.yaml").string();
  const std::vector<SceneError> errors = validateSceneFile(file, project);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(),
            file +
                ":13:15: \"prefab\": this prefab instance expands to 11111 objects, which with "
                "the 100000 before it pass the 100000 one file may hold");
}

TEST_F(HostileCrashFanOut, ValidateSaysWhereAndFails) {
  // The same refusal through the program itself. The project names fan.yaml in its build order,
  // since a project file needs one and its scenes have to exist.
  write("project.yaml", "buildOrder:\n  - {name: Fan, file: fan.yaml}\n");
  const std::string file = write("fan.yaml", "objects:\n  - prefab: P1.yaml\n");
  const test::BinaryResult r =
      test::runProwl({"validate", "--project", (dir / "project.yaml").string(), file}, dir);
  EXPECT_EQ(r.exit, 1) << r.out << r.err;
  EXPECT_NE(
      (r.out + r.err).find(file + ":2:13: \"prefab\": this prefab instance expands to more than 100000"),
      std::string::npos)
      << r.out << r.err;
}

TEST_F(HostileCrash, AFileOfExactlyTheMostObjectsLoadsAndOneMoreIsRefused) {
  scene_test::registerSceneClasses();
  ProjectSettings project;
  project.contentRoot = dir.string();
  std::string wide = "prefab:\n  name: Wide\n  children:\n";
  // Counts from 1 to 9999, which with the root makes 10000 objects in a prefab; ten instances are
  // then exactly 100000.
  for (int i = 1; i < 10000; ++i) wide += "    - name: C" + std::to_string(i) + "\n";
  write("Wide.yaml", wide);
  std::string text = "objects:\n";
  for (int i = 0; i < 10; ++i) text += "  - prefab: Wide.yaml\n";
  EXPECT_TRUE(validateSceneFile(write("full.yaml", text), project).empty());

  const std::string over = write("over.yaml", text + "  - name: OneMore\n");
  const std::vector<SceneError> errors = validateSceneFile(over, project);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(),
            over +
                ":12:5: this object, with the 100000 before it, passes the 100000 objects one "
                "file may hold");
}

// The limits are generous: every shipped scene stays a tenth inside each.
TEST(HostileCrashLimits, EveryShippedSceneIsFarInsideThem) {
  app::registerRuntimeClasses();
  Log::setEcho(false);
  ProjectSettings project;
  std::vector<SceneError> errors;
  ASSERT_TRUE(loadProject(std::string(PROWL_CONTENT_DIR) + "/project.yaml", project, errors));
  std::size_t mostObjects = 0;
  for (const SceneEntry& e : project.buildOrder) {
    SCOPED_TRACE(e.name);
    // The scene lives for one turn of the loop, so the shipped scenes are not held in memory
    // together.
    auto scene = loadSceneFile(project.resolve(e.file), e.name, -1, project, errors);
    ASSERT_NE(scene, nullptr) << (errors.empty() ? "" : errors[0].text());
    mostObjects = std::max(mostObjects, scene->objectCount());
    scene->forEach([&](SceneObject& o) {
      const Vec3 p = o.transform().position();
      // A tenth of the 10000 m limit is 1000 m, compared by absolute value on each axis.
      for (float c : {p.x, p.y, p.z}) EXPECT_LT(std::abs(c), scene_limits::kCoordinate / 10) << o.path();
      if (const auto* t = o.find<TerrainCollider>()) {
        // Integer division: 1025 / 10 is 102, so a terrain of 103 samples would already fail.
        EXPECT_LE(t->samples, TerrainCollider::kMostSamples / 10);
      }
    });
  }
  EXPECT_LT(mostObjects, scene_limits::kObjects / 10);
  // Without a lower bound, an empty build order or empty scenes would pass the limits above
  // without testing them.
  EXPECT_GT(mostObjects, 100u) << "the levels were read";
}

}  // namespace
}  // namespace prowl
