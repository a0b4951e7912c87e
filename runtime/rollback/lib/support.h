// Small services of the rollback library: its diagnostic log (switched on by the
// environment), the millisecond clock every timer uses, environment readers and
// the report of violated invariants. Invariant violations are programming errors
// of the library's callers: they are reported and then end the process.
#pragma once

#include <climits>
#include <cstdint>

namespace Rollback {

// printf-style log line; nothing unless ggpo_log is "true" (any case). With
// ggpo_log_file also "true" the lines go to log-<pid>.log instead of stdout.
void RollbackLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads the log switches again and closes the log file (the switches are
// otherwise read once per process).
void RollbackLogReload();

// Milliseconds since the first call (which returns 0), monotonic.
int32_t MonotonicMillis();
// Tests drive the library's timers with a clock of their own; null restores
// the monotonic one.
void SetClockForTesting(int32_t (*clock)());

// atoi of the variable, 0 when unset.
int32_t GetEnvInt(const char* name);

// The network simulation's latency, from the environment or a script, taken
// as it is but for what its integer arithmetic cannot carry: a negative one is
// none, and one past (2^31 - 1 - 1000) / 10 ms (some 59 hours) is held there,
// where the held-back delay (latency x 10 + 1000) still fits in 32 bits.
constexpr int32_t kMaxSimulatedLatencyMs = (INT32_MAX - 1000) / 10;
constexpr int32_t SimulatedLatency(int32_t ms) {
  return ms < 0 ? 0 : (ms > kMaxSimulatedLatencyMs ? kMaxSimulatedLatencyMs : ms);
}
// True exactly when the variable is set to "true" ignoring case.
bool GetEnvBool(const char* name);
int32_t GetProcessId();

// Writes "Assertion: <text> @ <file>:<line> (pid:<pid>)" to the log and stderr.
void AssertionReport(const char* condition, const char* file, int line);
// Raises SIGTRAP, which stops an attached debugger.
void RaiseTrap();
// Reports and ends the process.
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);

}  // namespace Rollback

#define ROLLBACK_ASSERT(cond) \
  do { \
    if (!(cond)) ::Rollback::AssertionFailed(#cond, __FILE__, __LINE__); \
  } while (0)
