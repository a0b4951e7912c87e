#include "runtime/platform/http_stub.h"

#include "runtime/platform/console.h"

namespace {
void NotBuilt(const char* url) { g_Console->Output("HTTP is not built yet: %s\n", url != nullptr ? url : ""); }
}  // namespace

// Stub until the HTTP back end lands: no requests exist to cancel.
void HTTP_Shutdown() {}

void HTTP_Get(const char* url, HttpProcessCallback, HttpCleanupCallback, void*, int32_t) { NotBuilt(url); }
void HTTP_Post(const char* url, const char*, HttpProcessCallback, HttpCleanupCallback, void*, int32_t) {
  NotBuilt(url);
}
void HTTP_Request(const char* url, const char*, const char*, const void*, HttpProcessCallback, HttpCleanupCallback,
                  void*, int32_t, int32_t) {
  NotBuilt(url);
}
