/*
 * Gives the time since a stored base and sleeps against that same time. Timing_GetMicroseconds
 * prefers a clock set by Timing_SetClock, and Timing_Sleep measures its progress through it, so a
 * replaced clock steers precise sleeps as well.
 */
#include "runtime/platform/timing.h"

#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int64_t> g_timeBase{0};
std::atomic<int64_t> g_startTime{0};
std::atomic<int64_t (*)()> g_clock{nullptr};

int64_t MonotonicMicroseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t((double(ts.tv_nsec) + double(ts.tv_sec) * 1e9) / 1000.0);
}

void NanoSleepMicroseconds(int64_t us) {
  timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

constexpr int64_t kMaxSleep = 3000000;
constexpr int64_t kStep = 1000;

}  // namespace

void (*g_TimingSystemSleep)(int64_t us) = &NanoSleepMicroseconds;

void Timing_Init() {
  int64_t now = MonotonicMicroseconds();
  g_timeBase.store(now);
  g_startTime.store(now);
}

int64_t Timing_GetMicroseconds() {
  // A replaced clock's value is returned as it is; the time base is not subtracted from it.
  if (int64_t (*clock)() = g_clock.load(std::memory_order_relaxed)) return clock();
  return MonotonicMicroseconds() - g_timeBase.load(std::memory_order_relaxed);
}

void Timing_SetClock(int64_t (*clock)()) { g_clock.store(clock); }

int64_t Timing_GetStartTime() { return g_startTime.load(); }

void Timing_Sleep(int64_t us, bool precise) {
  if (us <= 0) return;
  if (us > kMaxSleep) us = kMaxSleep;
  if (!precise) {
    g_TimingSystemSleep(us);
    return;
  }
  int64_t last = Timing_GetMicroseconds();
  int64_t remaining = us;
  // Subtracts the time measured, not the time asked for, so oversleeping does not add up. For 2500
  // us with steps that really take 1060, remaining goes 1440, then 380, and the loop below spins
  // out those 380.
  while (remaining > kStep) {
    g_TimingSystemSleep(kStep);
    int64_t now = Timing_GetMicroseconds();
    remaining -= now - last;
    last = now;
  }
  while (remaining > 0) {
    int64_t now = Timing_GetMicroseconds();
    remaining -= now - last;
    last = now;
  }
}

void Timing_Wait(int64_t us, bool precise) { Timing_Sleep(us, precise); }
