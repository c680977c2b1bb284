#include "platform/nav/nav_cache.h"

#include <DetourNavMesh.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace prowl {
namespace {

// Closes a file descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Metres from the origin no tile of ours reaches (a level is at most about a
// kilometre across); squares of such coordinates stay far from overflowing.
constexpr float kFarthestNavCoordinate = 100000;

// Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8. Working in 64 bits keeps sums of
// 32-bit counts times part sizes from wrapping.
std::uint64_t align4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

bool finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Our build puts every vertex of a tile inside the tile's bounds. One far
// outside them makes the crowd's distances overflow to not-a-number, and the
// crowd library then writes past the end of an agent's wall list.
bool within(const dtMeshHeader& h, const std::vector<float>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!(v[i] >= h.bmin[i % 3] && v[i] <= h.bmax[i % 3])) return false;
  return true;
}

// The caller must already have shown that count * sizeof(T) bytes lie at `from`. T has to be
// trivially copyable, since its bytes are copied as they are.
template <class T>
std::vector<T> copyOut(const unsigned char* from, std::size_t count) {
  std::vector<T> out(count);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (count > 0) std::memcpy(out.data(), from, count * sizeof(T));
  return out;
}

// Returns the first fault without a lead-in; checkNavMeshTile puts "its tile's " before it.
std::string checkPolygons(const dtMeshHeader& h, const dtPoly* polys) {
  for (int i = 0; i < h.polyCount; ++i) {
    const dtPoly& p = polys[i];
    const std::string which = "polygon " + std::to_string(i);
    if (p.getType() != DT_POLYTYPE_GROUND) return which + " is not a ground polygon";
    // This has to come before the corner loop, because verts and neis hold just
    // DT_VERTS_PER_POLYGON entries.
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      return which + " has " + std::to_string(p.vertCount) + " corners";
    for (int k = 0; k < p.vertCount; ++k) {
      if (p.verts[k] >= h.vertCount) return which + " names vertex " + std::to_string(p.verts[k]);
      // 0: no neighbour; a link to another tile (there are none); else the
      // neighbour's index plus one.
      const unsigned n = p.neis[k];
      // Neighbour numbers start at one, so n equal to polyCount is still good: of 10 polygons, 10
      // names polygon 9 and 11 is refused.
      if ((n & DT_EXT_LINK) == 0 && n > static_cast<unsigned>(h.polyCount))
        return which + " names neighbour " + std::to_string(n - 1);
    }
  }
  return {};
}

// Looks up the polygon of the same index for each detail mesh, so the caller must have checked
// that both counts are equal and that the polygons' corner counts are in range.
std::string checkDetail(const dtMeshHeader& h, const dtPoly* polys, const dtPolyDetail* meshes,
                        const unsigned char* tris) {
  for (int i = 0; i < h.detailMeshCount; ++i) {
    const dtPolyDetail& d = meshes[i];
    const std::string which = "detail mesh " + std::to_string(i);
    // Widened to 64 bits before adding: in 32 bits a base of 4294967295 plus 2 would wrap to 1 and
    // pass.
    if (std::uint64_t{d.vertBase} + d.vertCount > static_cast<std::uint64_t>(h.detailVertCount))
      return which + " reaches past the detail vertices";
    if (std::uint64_t{d.triBase} + d.triCount > static_cast<std::uint64_t>(h.detailTriCount))
      return which + " reaches past the detail triangles";
    // The library's nearest-point search walks the edges of these triangles
    // and reads through a null pointer when it finds none to measure.
    if (d.triCount == 0) return which + " has no triangles";
    // A triangle's corners are the polygon's own, then the mesh's extra vertices.
    const unsigned corners = polys[i].vertCount + d.vertCount;
    for (unsigned t = 0; t < d.triCount; ++t) {
      // A detail triangle takes four bytes: three corners and a byte of flags, which is not
      // checked here.
      const unsigned char* tri = tris + 4 * (std::size_t{d.triBase} + t);
      for (int k = 0; k < 3; ++k)
        if (tri[k] >= corners) return which + " has a triangle with corner " + std::to_string(tri[k]);
      // Corners 2, 2, 2 leave no edge to measure and are refused; 2, 2, 5 still has one and
      // passes.
      if (tri[0] == tri[1] && tri[1] == tri[2]) return which + " has a triangle of one corner";
    }
  }
  return {};
}

// Detour walks the nodes as a flat array and skips a subtree by adding the negated index to its
// position, so a skip may reach the end of the array but not go past it.
std::string checkTree(const dtMeshHeader& h, const dtBVNode* nodes) {
  for (int i = 0; i < h.bvNodeCount; ++i) {
    // With 10 nodes, node 7 may hold -3, which lands just past the last node, but not -4. The
    // smallest int is tested by itself because negating it would overflow.
    const int index = nodes[i].i;
    // A leaf names a polygon; any other node how many nodes its subtree spans.
    if (index >= 0 ? index >= h.polyCount
                   : (index == std::numeric_limits<int>::min() || -index > h.bvNodeCount - i))
      return "bounding-volume node " + std::to_string(i) + " holds " + std::to_string(index);
  }
  return {};
}

}  // namespace

// writeCache computes the same sum with the fnv in navigation.cpp. Change both together, or newly
// written caches will be refused when read back.
std::uint64_t navMeshChecksum(const unsigned char* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::string checkNavMeshTile(const unsigned char* data, std::size_t size) {
  dtMeshHeader h;
  if (size < sizeof h) return "its tile is shorter than a tile header";
  std::memcpy(&h, data, sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC) return "its tile does not start as a tile";
  if (h.version != DT_NAVMESH_VERSION)
    return "its tile is of format " + std::to_string(h.version) + ", expected " +
           std::to_string(DT_NAVMESH_VERSION);
  const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts)
    if (c < 0) return "its tile has a negative count";
  // The parts follow the header in this order, each padded to four bytes:
  // the sizes must add up to the data exactly.
  std::uint64_t offset = align4(sizeof h);
  const std::uint64_t verts = offset;
  offset += align4(std::uint64_t{sizeof(float)} * 3 * static_cast<std::uint64_t>(h.vertCount));
  const std::uint64_t polys = offset;
  offset += align4(std::uint64_t{sizeof(dtPoly)} * static_cast<std::uint64_t>(h.polyCount));
  offset += align4(std::uint64_t{sizeof(dtLink)} * static_cast<std::uint64_t>(h.maxLinkCount));
  const std::uint64_t details = offset;
  offset += align4(std::uint64_t{sizeof(dtPolyDetail)} * static_cast<std::uint64_t>(h.detailMeshCount));
  const std::uint64_t detailVerts = offset;
  offset += align4(std::uint64_t{sizeof(float)} * 3 * static_cast<std::uint64_t>(h.detailVertCount));
  const std::uint64_t detailTris = offset;
  offset += align4(std::uint64_t{4} * static_cast<std::uint64_t>(h.detailTriCount));
  const std::uint64_t tree = offset;
  offset += align4(std::uint64_t{sizeof(dtBVNode)} * static_cast<std::uint64_t>(h.bvNodeCount));
  if (offset != size)
    return "its tile's counts add up to " + std::to_string(offset) + " bytes, but it holds " +
           std::to_string(size);

  if (h.polyCount == 0) return "its tile has no polygons";
  if (h.offMeshConCount != 0) return "its tile has off-mesh connections, which our build never makes";
  if (h.detailMeshCount != h.polyCount) return "its tile has a detail mesh count unlike its polygon count";
  if (h.maxLinkCount == 0) return "its tile has no room for links";

  if (!finite(h.bmin, 3) || !finite(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) || h.bvQuantFactor <= 0 ||
      !std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb))
    return "its tile's bounds or settings are not numbers";
  for (int k = 0; k < 3; ++k)
    if (!(h.bmax[k] >= h.bmin[k]) || (h.bmax[k] - h.bmin[k]) * h.bvQuantFactor > 65535 ||
        std::fabs(h.bmin[k]) > kFarthestNavCoordinate || std::fabs(h.bmax[k]) > kFarthestNavCoordinate)
      return "its tile's bounds are out of order or too wide";

  // The data is copied out of a byte vector, so the parts may sit anywhere;
  // copies keep every read aligned.
  const auto v = copyOut<float>(data + verts, static_cast<std::size_t>(h.vertCount) * 3);
  if (!finite(v.data(), static_cast<int>(v.size()))) return "its tile has a vertex that is not a number";
  if (!within(h, v)) return "its tile has a vertex outside its bounds";
  const auto dv = copyOut<float>(data + detailVerts, static_cast<std::size_t>(h.detailVertCount) * 3);
  if (!finite(dv.data(), static_cast<int>(dv.size())))
    return "its tile has a detail vertex that is not a number";
  if (!within(h, dv)) return "its tile has a detail vertex outside its bounds";
  const auto p = copyOut<dtPoly>(data + polys, static_cast<std::size_t>(h.polyCount));
  const auto d = copyOut<dtPolyDetail>(data + details, static_cast<std::size_t>(h.detailMeshCount));
  const auto b = copyOut<dtBVNode>(data + tree, static_cast<std::size_t>(h.bvNodeCount));

  std::string why = checkPolygons(h, p.data());
  if (why.empty()) why = checkDetail(h, p.data(), d.data(), data + detailTris);
  if (why.empty()) why = checkTree(h, b.data());
  return why.empty() ? why : "its tile's " + why;
}

std::string readNavMeshCache(const std::string& path, std::uint64_t key, std::vector<unsigned char>& tile) {
  // Non-blocking, so a FIFO planted under the name is refused rather than waited on.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0)
    return errno == ENOENT ? "missing" : std::string("cannot be opened: ") + std::strerror(errno);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (static_cast<std::uint64_t>(st.st_size) > kMostNavMeshCacheBytes)
    return "larger than any cache file we write (" + std::to_string(st.st_size) + " bytes)";
  std::vector<unsigned char> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::string("cannot be read: ") + std::strerror(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return parseNavMeshCache(bytes.data(), got, key, tile);
}

std::string parseNavMeshCache(const unsigned char* bytes, std::size_t size, std::uint64_t key,
                              std::vector<unsigned char>& tile) {
  NavMeshCacheHeader h{};
  if (size < sizeof h) return "shorter than its header";
  std::memcpy(&h, bytes, sizeof h);
  if (std::memcmp(h.magic, NavMeshCacheHeader::kMagic, sizeof h.magic) != 0)
    return "not a navigation mesh cache file";
  if (h.version != NavMeshCacheHeader::kVersion || h.headerSize != sizeof h)
    return "format version " + std::to_string(h.version) + ", expected " +
           std::to_string(NavMeshCacheHeader::kVersion);
  if (h.key != key) return "built from other geometry or settings";
  const std::size_t dataSize = size - sizeof h;
  if (h.dataSize != dataSize)
    return "holds " + std::to_string(dataSize) + " bytes of data, its header says " +
           std::to_string(h.dataSize);
  const unsigned char* data = bytes + sizeof h;
  if (navMeshChecksum(data, dataSize) != h.checksum) return "checksum mismatch";
  if (std::string why = checkNavMeshTile(data, dataSize); !why.empty()) return why;
  tile.assign(data, data + dataSize);
  return {};
}

}  // namespace prowl
