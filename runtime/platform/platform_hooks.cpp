/*
 * Routes platform events through a replaceable table of function pointers and keeps two pieces of
 * process-wide state, the executable path and the release flag. The table starts with working
 * defaults, so calls made before anything is installed are valid. The path is looked up on first
 * request and then reused.
 */
#include "runtime/platform/platform_hooks.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/http.h"

namespace {
char* s_exeName = nullptr;

void ReportToStandardError(const char* message) { std::fputs(message, stderr); }
void Nothing() {}
bool Never() { return false; }
}  // namespace

// Entries are called without a null test, so a replacement must supply a function for them.
PlatformHooks g_PlatformHooks = {ReportToStandardError, Nothing, Nothing, Nothing, Never};

void Platform_ReportError(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // Longer messages are cut to 1023 characters plus the terminator.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  g_PlatformHooks.reportError(message);
}

const char* Platform_GetExeName() {
  if (s_exeName != nullptr) return s_exeName;
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n < 0) {
    std::perror("/proc/self/exe");
    s_exeName = EngineString_Dup("", "Linux/CorvantisM", 123);
    // The empty copy is cached, so a failed lookup is not repeated unless that copy failed too.
    return s_exeName != nullptr ? s_exeName : "";
  }
  // readlink does not terminate; a target that fills the buffer is cut to fit.
  buffer[n] = '\0';
  s_exeName = EngineString_Dup(buffer, "Linux/CorvantisM", 123);
  if (s_exeName == nullptr) return "";
  g_Console->Output("ExeName= %s\n", s_exeName);
  return s_exeName;
}

void Platform_EmptyHook() {}
void Platform_EarlyInitHook() {}
bool Platform_SplashEnabled() { return false; }
void Platform_QuitAudio() { g_PlatformHooks.quitAudio(); }
void Platform_Shutdown() { HTTP_Shutdown(); }

namespace {
bool s_releaseMode = false;
}  // namespace

// Only the flag: the builtin that sets release mode rebinds the checked builtins.
void Runner_SetReleaseMode(bool release) { s_releaseMode = release; }
bool Runner_GetReleaseMode() { return s_releaseMode; }
