/*
 * Holds one program-wide tick time in an atomic, zero until first set.
 */
#include "runtime/audio/engine/library_tick_stub.h"

#include <atomic>

namespace {
std::atomic<int64_t> g_LastTickTime{0};
}

int64_t Audio_GetLastTickTime() { return g_LastTickTime.load(); }
void Audio_SetLastTickTime(int64_t nanoseconds) { g_LastTickTime.store(nanoseconds); }
