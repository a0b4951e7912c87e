// The engine's clock in a test's hands, held or counting its readings. While a
// HeldClock lives the engine reads the time it holds (microseconds since the
// time base), which moves only when the test sets or advances it, so what
// depends on the engine's time (current_time, time-outs, stall limits) can be
// checked at chosen moments on a machine of any speed. It starts at the
// engine's time when made; the monotonic clock is back when it goes. A held
// clock holds precise sleeps too: no paced frame under it.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/platform/timing.h"

namespace testsupport {

class HeldClock {
 public:
  HeldClock() {
    s_now.store(Timing_GetMicroseconds());
    Timing_SetClock(&Read);
  }
  ~HeldClock() { Timing_SetClock(nullptr); }
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;

  int64_t Now() const { return s_now.load(); }
  void Set(int64_t microseconds) { s_now.store(microseconds); }
  void Advance(int64_t microseconds) { s_now.fetch_add(microseconds); }
  // current_time (whole milliseconds) at `milliseconds`.
  void SetMilliseconds(double milliseconds) { Set(int64_t(milliseconds * 1000)); }

 private:
  static int64_t Read() { return s_now.load(); }
  static inline std::atomic<int64_t> s_now{0};
};

// The engine's clock counting its own readings, a microsecond each, from the
// engine's time when made: the engine's time runs only as fast as it is read,
// so a limit of seconds (millions of readings) is never reached in a test,
// however slowly a busy machine runs it.
class CountingClock {
 public:
  CountingClock() {
    s_now.store(Timing_GetMicroseconds());
    Timing_SetClock(&Read);
  }
  ~CountingClock() { Timing_SetClock(nullptr); }
  CountingClock(const CountingClock&) = delete;
  CountingClock& operator=(const CountingClock&) = delete;

  int64_t Now() const { return s_now.load(); }

 private:
  static int64_t Read() { return s_now.fetch_add(1) + 1; }
  static inline std::atomic<int64_t> s_now{0};
};

}  // namespace testsupport
