#include "runtime/platform/os_services.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"

namespace {

char* CopyText(const char* text, size_t length) { return EngineString_DupRange(text, length, __FILE__, __LINE__); }

char s_language[3] = "en";

}  // namespace

// ---- URLs ------------------------------------------------------------------

const char* Platform_ChooseURLOpener(const char* openPath) {
  return access(openPath, F_OK) == 0 ? openPath : "/usr/bin/xdg-open";
}

const char* Platform_URLOpenerProgram() { return Platform_ChooseURLOpener("/usr/bin/open"); }

bool Platform_RunDetached(const char* program, const char* url) {
  if (program == nullptr || url == nullptr) return false;
  // The argument list is built before forking: the child of a threaded process
  // should do no more than exec.
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(url), nullptr};
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return false;
  }
  if (child == 0) {
    // A second fork hands the opener to init, so no zombie is left behind in the
    // game's process while the browser keeps running; the first child ends at
    // once, and only it is waited for.
    const pid_t opener = fork();
    if (opener < 0) {
      perror("fork");
      _exit(1);
    }
    if (opener > 0) _exit(0);
    execvp(program, argv);
    perror(program);
    _exit(1);  // never run the parent's exit handlers or flush its stdio copies
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Platform_OpenURL(const char* url) {
  if (url == nullptr) return;
  // A program that is missing or cannot run says so from the child, on standard
  // error; nothing else is reported.
  Platform_RunDetached(Platform_URLOpenerProgram(), url);
}

// ---- OS version ------------------------------------------------------------

double Platform_ParseOSVersion(const char* line) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  while (*p > '9') ++p;
  return std::atof(reinterpret_cast<const char*>(p));
}

double Platform_GetOSVersion() {
  FILE* pipe = popen("lsb_release -r", "r");
  if (pipe == nullptr) return -1.0;
  char last[256] = "";
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) std::memcpy(last, line, sizeof line);
  pclose(pipe);
  return Platform_ParseOSVersion(last);
}

// ---- machine id --------------------------------------------------------------

char* Platform_ReadMachineId(const char* first_path, const char* second_path) {
  FILE* file = std::fopen(first_path, "r");
  if (file == nullptr) file = std::fopen(second_path, "r");
  if (file == nullptr) return CopyText("NOT YET SUPPORTED", 17);
  char buffer[256];
  const size_t length = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  return CopyText(buffer, length);
}

char* Platform_GetMachineId() {
  return Platform_ReadMachineId("/etc/machine-id", "/var/lib/dbus/machine-id");
}

// ---- language, region, environment -------------------------------------------

const char* Platform_SetLanguageFromLocale(const char* locale_name) {
  if (locale_name != nullptr) {
    // Up to two characters: a one-letter name such as "C" stays as it is.
    size_t n = 0;
    while (n < 2 && locale_name[n] != '\0') {
      s_language[n] = locale_name[n];
      ++n;
    }
    s_language[n] = '\0';
  }
  return s_language;
}

const char* Platform_GetLanguage() {
  // Start-up set LC_TIME from the environment; this only reads its name.
  return Platform_SetLanguageFromLocale(std::setlocale(LC_TIME, nullptr));
}

const char* Platform_GetRegion() {
  return "us";
}

char* Platform_GetEnv(const char* name) {
  if (name == nullptr) return nullptr;
  const char* value = std::getenv(name);
  return value == nullptr ? nullptr : CopyText(value, std::strlen(value));
}
