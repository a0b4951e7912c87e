/*
 * In ORV_SANITIZE builds, gives the leak checker a suppression and pins the driver through
 * RTLD_NOLOAD, which succeeds only if it is already loaded.
 */
#include "runtime/gfx/sanitizer_support.h"

#if defined(ORV_SANITIZE)
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri\n"; }

void GfxSanitizer_KeepDriverLoaded() {
  for (const char* dri : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
    if (dlopen(dri, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr) return;
  }
}
#else
void GfxSanitizer_KeepDriverLoaded() {}
#endif
