// Opens the built network extension the way the runner does (dlopen of the library
// beside the game's data file, then plain C symbols by name) for tests that drive it.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/io/qk_runner_interface.h"

namespace orvtest {

struct QuelnetLibrary {
  double (*connect)(const char* host, double port) = nullptr;
  double (*send)(const char* data, double length, double reliable) = nullptr;
  double (*poll)(const char* buffer) = nullptr;
  double (*reset)() = nullptr;
  double (*set_option)(const char* name, double value) = nullptr;
  double (*get_stat)(const char* name) = nullptr;
  // Called through its own type: a call through another pointer type is undefined.
  void (*initialise)(const QkRunnerInterface* table, size_t size) = nullptr;
  void* handle = nullptr;

  static const char* Path() { return ORV_BUILD_DIR "/assets/quelnet.so"; }

  // The library is opened once per process, as the runner keeps it open.
  static QuelnetLibrary& Get() {
    static QuelnetLibrary lib = [] {
      QuelnetLibrary l;
      l.handle = dlopen(Path(), RTLD_LAZY);
      if (l.handle == nullptr) {
        std::fprintf(stderr, "cannot open %s: %s\n", Path(), dlerror());
        std::abort();
      }
      Bind(l.handle, "quelnet_connect", l.connect);
      Bind(l.handle, "quelnet_send", l.send);
      Bind(l.handle, "quelnet_poll", l.poll);
      Bind(l.handle, "quelnet_reset", l.reset);
      Bind(l.handle, "quelnet_set_option", l.set_option);
      Bind(l.handle, "quelnet_get_stat", l.get_stat);
      Bind(l.handle, "_Z21QkExtensionInitialisePK17QkRunnerInterfacem", l.initialise);
      return l;
    }();
    return lib;
  }

 private:
  template <class Fn>
  static void Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (fn == nullptr) {
      std::fprintf(stderr, "%s: no symbol %s\n", Path(), name);
      std::abort();
    }
  }
};

}  // namespace orvtest
