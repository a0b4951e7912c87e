/*
 * Provides the log, clock, environment and assertion services. Log lines share one process-wide
 * state, filled from the environment on first use, and take their times from the same clock as the
 * timers, so a test clock shifts them too.
 */
#include "runtime/rollback/lib/support.h"

#include <strings.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace Rollback {

namespace {

struct LogState {
  bool enabled = false;
  bool toFile = false;
  FILE* file = nullptr;
  // Negative until the first line is written; that line's time then becomes zero for those after
  // it.
  int32_t start = -1;
};

LogState g_log;

void ReadSwitches() {
  g_log.enabled = GetEnvBool("ggpo_log");
  g_log.toFile = GetEnvBool("ggpo_log_file");
}

LogState& Log() {
  static std::once_flag once;
  std::call_once(once, ReadSwitches);
  return g_log;
}

}  // namespace

void RollbackLogReload() {
  LogState& log = Log();
  if (log.file != nullptr) fclose(log.file);
  // The fresh state also restarts the log's times at zero. The switches are read directly because
  // the once flag in Log() is already spent.
  log = LogState();
  ReadSwitches();
}

void RollbackLog(const char* format, ...) {
  LogState& log = Log();
  if (!log.enabled) return;
  if (log.toFile && log.file == nullptr) {
    char name[64];
    snprintf(name, sizeof name, "log-%d.log", GetProcessId());
    log.file = fopen(name, "w");  // retried on the next line when it fails
  }
  int32_t now = MonotonicMillis();
  if (log.start < 0) log.start = now;
  int32_t ms = now - log.start;
  FILE* out = log.file ? log.file : stdout;
  // 12345 ms prints as 12.345.
  fprintf(out, "%d.%03d : ", ms / 1000, ms % 1000);
  va_list args;
  va_start(args, format);
  vfprintf(out, format, args);
  va_end(args);
  // Flushing per line keeps the text if the process then aborts, since abort need not write out
  // buffered output.
  if (log.file) fflush(log.file);
}

namespace {
int32_t (*g_testClock)() = nullptr;
}  // namespace

void SetClockForTesting(int32_t (*clock)()) { g_testClock = clock; }

int32_t MonotonicMillis() {
  if (g_testClock != nullptr) return g_testClock();
  static timespec start;
  static std::once_flag once;
  std::call_once(once, [] { clock_gettime(CLOCK_MONOTONIC, &start); });
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative and still sums correctly: from 1.9 s to 3.1 s gives 2000 -
  // 800 = 1200.
  return static_cast<int32_t>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
}

int32_t GetEnvInt(const char* name) {
  const char* value = getenv(name);
  return value ? atoi(value) : 0;
}

bool GetEnvBool(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && strcasecmp(value, "true") == 0;
}

int32_t GetProcessId() { return static_cast<int32_t>(getpid()); }

void AssertionReport(const char* condition, const char* file, int line) {
  char text[1024];
  snprintf(text, sizeof text, "Assertion: %s @ %s:%d (pid:%d)", condition, file, line, GetProcessId());
  RollbackLog("%s\n\n\n\n", text);
  // stderr gets the report even when the log is off.
  fprintf(stderr, "%s\n", text);
}

void RaiseTrap() { raise(SIGTRAP); }

void AssertionFailed(const char* condition, const char* file, int line) {
  AssertionReport(condition, file, line);
  abort();
}

}  // namespace Rollback
