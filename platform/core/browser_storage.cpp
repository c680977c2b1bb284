#include "platform/core/browser_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace prowl {

void keepWrittenFiles() {
#ifdef __EMSCRIPTEN__
  // The page owns the copying (it mounted the folder); a page without the
  // hook, such as a test harness, keeps files in memory only.
  EM_ASM({
    if (Module.keepWrittenFiles) Module.keepWrittenFiles();
  });
#endif
}

}  // namespace prowl
