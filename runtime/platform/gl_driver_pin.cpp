#include "runtime/platform/gl_driver_pin.h"

#include <cstring>

#if defined(ORV_SANITIZE)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

bool Platform_IsGLDriverPath(const char* path) {
  if (path == nullptr) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash != nullptr ? slash + 1 : path;
  // DRI drivers ("*_dri.so", under a "dri" directory), the gallium megadriver and
  // the GLX vendor libraries that load them.
  return std::strstr(path, "/dri/") != nullptr || std::strstr(name, "_dri.so") != nullptr ||
         std::strstr(name, "gallium") != nullptr || std::strncmp(name, "libGLX_", 7) == 0;
}

#if defined(ORV_SANITIZE)
void Platform_KeepGLDriverLoaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* list) {
        if (Platform_IsGLDriverPath(info->dlpi_name)) static_cast<std::vector<std::string>*>(list)->push_back(info->dlpi_name);
        return 0;
      },
      &drivers);
  // RTLD_NOLOAD takes another reference on what is loaded and loads nothing new;
  // RTLD_NODELETE keeps it for the life of the process.
  for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void Platform_KeepGLDriverLoaded() {}
#endif
