#include "app/state_hash.h"

#include <cstring>

namespace prowl::app {
namespace {

// FNV-1a: simple, stable across builds and machines, good enough to tell
// two states apart.
class Fnv {
 public:
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
  }
  void text(std::string_view s) {
    bytes(s.data(), s.size());
    bytes("", 1);  // so "ab"+"c" differs from "a"+"bc"
  }
  void number(float f) {
    std::uint32_t bits = 0;
    if (f == 0) f = 0;  // -0 and 0 are the same state
    std::memcpy(&bits, &f, sizeof bits);
    bytes(&bits, sizeof bits);
  }
  [[nodiscard]] std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

std::uint64_t stateHash(Engine& engine, std::string_view dump) {
  Fnv h;
  h.text(dump);
  engine.scene().forEach([&](SceneObject& o) {
    h.text(o.name());
    h.bytes(o.activeInHierarchy() ? "1" : "0", 1);
    const Vec3 p = o.transform().position();
    const Quat q = o.transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) h.number(f);
  });
  return h.value();
}

}  // namespace prowl::app
