/*
 * Opens the library on the first call and keeps the outcome, so later calls report the same
 * success or error text without trying again.
 */
#include "runtime/platform/curl_library.h"

#include <dlfcn.h>

#include <mutex>

CurlLibrary g_Curl;

namespace {

// The ABI the headers describe has been soname 4 since 2006.
constexpr const char* kLibrary = "libcurl.so.4";

std::once_flag s_once;
bool s_loaded = false;
std::string s_error;

void LoadOnce() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    s_error = std::string("cannot load ") + kLibrary + ": " + (reason != nullptr ? reason : "unknown error");
    return;
  }
  // Filled locally first, so a missing function leaves g_Curl untouched instead of half set.
  CurlLibrary loaded;
#define ORV_CURL_RESOLVE(field, name)                                      \
  loaded.field = reinterpret_cast<decltype(loaded.field)>(dlsym(handle, #name)); \
  if (loaded.field == nullptr) {                                           \
    s_error = std::string(kLibrary) + " has no function " #name;           \
    return;                                                                \
  }
  ORV_CURL_FUNCTIONS(ORV_CURL_RESOLVE)
#undef ORV_CURL_RESOLVE
  // Stays loaded until the process ends: its global state outlives a shutdown.
  g_Curl = loaded;
  s_loaded = true;
}

}  // namespace

bool Curl_Load(std::string* error) {
  // Other threads wait here until the first load has finished, so s_loaded and s_error are
  // complete when read below.
  std::call_once(s_once, LoadOnce);
  if (!s_loaded && error != nullptr) *error = s_error;
  return s_loaded;
}
