// Fuzz target: bytes as the preference store's file. The store is opened,
// read, written and opened again; a damaged file must be moved aside and a
// fresh store started, never a crash or a lost set.
//
// Most of a run's time is SQLite's: it makes thousands of small allocations
// for each file opened, and under AddressSanitizer every one of them costs
// far more than the work it serves, though SQLite is not instrumented and the
// sanitizer can check nothing inside it. So SQLite gets its own heap beside
// the sanitizer's, and leaks in it are caught here instead: once both stores
// are closed, SQLite must hold exactly what it held before the input.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

// The C library's own allocator, which the sanitizer's interceptors leave alone.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
extern "C" void __libc_free(void* block);

namespace {

// Each block starts with its size, which SQLite asks for; 16 bytes keep the
// block behind it as aligned as malloc's.
constexpr std::size_t kSizeHeader = 16;

void* withSize(void* raw, int size) {
  if (!raw) return nullptr;
  *static_cast<std::size_t*>(raw) = static_cast<std::size_t>(size);
  return static_cast<unsigned char*>(raw) + kSizeHeader;
}
unsigned char* rawOf(void* block) { return static_cast<unsigned char*>(block) - kSizeHeader; }

void* heapMalloc(int size) {
  return withSize(__libc_malloc(static_cast<std::size_t>(size) + kSizeHeader), size);
}
void heapFree(void* block) {
  if (block) __libc_free(rawOf(block));
}
void* heapRealloc(void* block, int size) {
  return withSize(__libc_realloc(rawOf(block), static_cast<std::size_t>(size) + kSizeHeader), size);
}
int heapSize(void* block) { return static_cast<int>(*reinterpret_cast<std::size_t*>(rawOf(block))); }
int heapRoundup(int size) { return (size + 7) & ~7; }
int heapInit(void*) { return SQLITE_OK; }
void heapShutdown(void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  static const sqlite3_mem_methods heap{heapMalloc,  heapFree, heapRealloc,  heapSize,
                                        heapRoundup, heapInit, heapShutdown, nullptr};
  // Before anything opens a database: SQLite takes its allocator once.
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &heap) != SQLITE_OK ||
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1) != SQLITE_OK || sqlite3_initialize() != SQLITE_OK) {
    std::fputs("prowl fuzz: SQLite would not take its heap\n", stderr);
    std::abort();
  }
  return 0;
}

namespace {

// Everything the store does with the input; every store is closed on return.
void exercise(const std::filesystem::path& file) {
  prowl::PreferenceStore store(file);
  for (const auto& [key, value] : store.all())
    if (store.get(key) != value || !store.has(key)) std::abort();
  // A damaged file is kept aside and the store starts from defaults. What
  // would follow is then the same for every such input, which are most of
  // them, and the store's own tests cover it: only the fresh start is
  // checked here.
  if (prowl::Log::mentions(" and starting from defaults")) {
    if (!store.all().empty() || !store.persistent()) std::abort();
    return;
  }
  (void)store.get("levelscleared");
  store.set("levelscleared", 3);
  // Progress only rises, whatever the file held.
  store.raise("levelscleared", 2);
  if (store.persistent() && store.get("levelscleared") != 3) std::abort();
  store.set("fuzz", 7);
  if (store.get("fuzz") != 7) std::abort();
  if (store.persistent()) {
    prowl::PreferenceStore again(file);
    if (again.get("fuzz") != 7) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const prowl::fuzz::Scratch& scratch = prowl::fuzz::scratch();
  // The store renames a damaged file aside; start each input from nothing.
  scratch.clear();
  const auto file = scratch.write("prefs.sqlite", data, size);
  const sqlite3_int64 heldBefore = sqlite3_memory_used();
  exercise(file);
  if (const sqlite3_int64 held = sqlite3_memory_used(); held != heldBefore) {
    std::fprintf(stderr, "prowl fuzz: SQLite holds %lld bytes more after the stores closed\n",
                 static_cast<long long>(held - heldBefore));
    std::abort();
  }
  prowl::Log::clear();
  return 0;
}
