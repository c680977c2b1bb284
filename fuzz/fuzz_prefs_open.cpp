// Fuzz target: bytes as the preference store's file. The store is opened,
// read, written and opened again; a damaged file must be moved aside and a
// fresh store started, never a crash or a lost set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_scratch.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prowl::Log::setEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const prowl::fuzz::Scratch& scratch = prowl::fuzz::scratch();
  // The store renames a damaged file aside; start each input from nothing.
  scratch.clear();
  const auto file = scratch.write("prefs.sqlite", data, size);
  {
    prowl::PreferenceStore store(file);
    for (const auto& [key, value] : store.all())
      if (store.get(key) != value || !store.has(key)) std::abort();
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
  prowl::Log::clear();
  return 0;
}
