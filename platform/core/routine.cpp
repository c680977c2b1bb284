#include "platform/core/routine.h"

#include <array>
#include <new>
#include <vector>

namespace prowl {
namespace {

// Frames are sized by the compiler per coroutine; round up to buckets of 64
// bytes and keep what is freed. The game runs on one thread.
constexpr std::size_t kBucket = 64;
constexpr std::size_t kBuckets = 64;  // frames up to 4 KiB are pooled

// Never destroyed: a routine may still be freed while other statics are torn
// down at exit, and the kept frames stay reachable rather than lost, so the
// leak checker tells them from real leaks.
std::array<std::vector<void*>, kBuckets>& pool() {
  static auto* p = new std::array<std::vector<void*>, kBuckets>();
  return *p;
}

std::size_t bucketOf(std::size_t size) { return (size + kBucket - 1) / kBucket; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t b = bucketOf(size);
  if (b >= kBuckets) return ::operator new(size);
  auto& free = pool()[b];
  if (!free.empty()) {
    void* p = free.back();
    free.pop_back();
    return p;
  }
  return ::operator new(b* kBucket);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  const std::size_t b = bucketOf(size);
  if (b >= kBuckets) {
    ::operator delete(p);
    return;
  }
  auto& free = pool()[b];
  // push_back may allocate when the list grows, but only until it holds as
  // many frames as were ever alive at once.
  try {
    free.push_back(p);
  } catch (...) {
    ::operator delete(p);
  }
}

}  // namespace prowl
