// Marking a runner's temporary directory with its process, and removing those of
// runners that have ended. Everything is reached through directory descriptors
// opened without following links, so that a name swapped for a link between a
// check and a removal leads nowhere outside the directory being emptied.
#include "runtime/platform/temp_directory_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kSuffixLength = 6;  // mkdtemp's XXXXXX
// Deeper trees are left in place: a runner makes none, and each level holds a
// descriptor open.
constexpr int kMaxDepth = 64;
constexpr size_t kBootIdSize = 40;

// Reads a small file into buffer (NUL-terminated); the byte count, -1 on failure.
ssize_t ReadSmallFile(int fd, char* buffer, size_t size) {
  size_t used = 0;
  while (used + 1 < size) {
    const ssize_t n = ::read(fd, buffer + used, size - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    used += size_t(n);
  }
  buffer[used] = '\0';
  return ssize_t(used);
}

// The boot id without its newline; "-" when it cannot be read.
void BootId(char* out, size_t size) {
  std::snprintf(out, size, "-");
  const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char text[kBootIdSize + 8];
  const ssize_t n = ReadSmallFile(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) return;
  text[std::strcspn(text, "\n")] = '\0';
  if (text[0] != '\0') std::snprintf(out, size, "%s", text);
}

enum class Process { Running, Ended, Unknown };

// Reads a process's state letter and start time (field 22 of its stat line).
Process ReadProcess(long pid, char* state, unsigned long long* start) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ESRCH ? Process::Ended : Process::Unknown;
  char text[1024];
  const ssize_t n = ReadSmallFile(fd, text, sizeof text);
  const int error = errno;
  ::close(fd);
  if (n < 0) return error == ESRCH ? Process::Ended : Process::Unknown;
  // The command name (field 2) may hold blanks and parentheses: fields are
  // counted from the last closing parenthesis on.
  const char* p = std::strrchr(text, ')');
  if (p == nullptr) return Process::Unknown;
  ++p;
  for (int field = 3; field <= 22; ++field) {
    while (*p == ' ') ++p;
    if (*p == '\0') return Process::Unknown;
    if (field == 3) *state = *p;
    if (field == 22) {
      char* end = nullptr;
      errno = 0;
      *start = std::strtoull(p, &end, 10);
      return end != p && errno == 0 ? Process::Running : Process::Unknown;
    }
    while (*p != ' ' && *p != '\0') ++p;
  }
  return Process::Unknown;
}

// Whether the process of a mark has ended: gone, a zombie, another process
// given its id since (another start time), or a process of an earlier boot.
bool MarkedProcessEnded(long pid, unsigned long long start, const char* bootId) {
  char boot[kBootIdSize + 8];
  BootId(boot, sizeof boot);
  if (std::strcmp(boot, "-") != 0 && std::strcmp(bootId, "-") != 0 && std::strcmp(boot, bootId) != 0) return true;
  char state = '?';
  unsigned long long started = 0;
  switch (ReadProcess(pid, &state, &started)) {
    case Process::Ended: return true;
    case Process::Unknown: return false;
    case Process::Running: break;
  }
  return state == 'Z' || state == 'X' || started != start;
}

// Whether the directory holds a mark of this user naming a process that ended.
bool HoldsEndedMark(int directory) {
  const int fd = ::openat(directory, kTempDirectoryMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  char text[128];
  const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  const ssize_t n = ours ? ReadSmallFile(fd, text, sizeof text) : -1;
  ::close(fd);
  if (n <= 0) return false;
  long pid = 0;
  unsigned long long start = 0;
  char bootId[kBootIdSize + 1] = {};
  int consumed = 0;
  if (std::sscanf(text, "%ld %llu %40s\n%n", &pid, &start, bootId, &consumed) != 3 || consumed != int(n) ||
      pid <= 0) {
    return false;  // damaged: not ours to judge
  }
  return MarkedProcessEnded(pid, start, bootId);
}

std::vector<std::string> Entries(int directory) {
  std::vector<std::string> names;
  const int copy = ::dup(directory);
  if (copy < 0) return names;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

// Empties a directory depth first; links are removed, never followed.
void RemoveContents(int directory, int depth) {
  for (const std::string& name : Entries(directory)) {
    struct stat st;
    if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      ::unlinkat(directory, name.c_str(), 0);
      continue;
    }
    if (depth < kMaxDepth) {
      const int sub = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        RemoveContents(sub, depth + 1);
        ::close(sub);
      }
    }
    ::unlinkat(directory, name.c_str(), AT_REMOVEDIR);
  }
}

bool HasRunnerName(const char* name, const char* prefix, size_t prefixLength) {
  if (std::strncmp(name, prefix, prefixLength) != 0 || name[prefixLength] != '.') return false;
  const char* suffix = name + prefixLength + 1;
  if (std::strlen(suffix) != kSuffixLength) return false;
  for (const char* c = suffix; *c != '\0'; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
  }
  return true;
}

}  // namespace

bool TempDirectory_Mark(const char* directory) {
  if (directory == nullptr) return false;
  char state = '?';
  unsigned long long start = 0;
  const long pid = long(::getpid());
  if (ReadProcess(pid, &state, &start) != Process::Running) return false;
  char boot[kBootIdSize + 8];
  BootId(boot, sizeof boot);
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%ld %llu %s\n", pid, start, boot);
  if (length <= 0 || size_t(length) >= sizeof line) return false;
  const int dir = ::open(directory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return false;
  const int fd = ::openat(dir, kTempDirectoryMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(dir);
  if (fd < 0) return false;
  const bool written = ::write(fd, line, size_t(length)) == length;
  return ::close(fd) == 0 && written;
}

int TempDirectory_SweepEnded(const char* parent, const char* prefix) {
  if (parent == nullptr || prefix == nullptr || prefix[0] == '\0') return 0;
  const int parentFd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return 0;
  const size_t prefixLength = std::strlen(prefix);
  int removed = 0;
  for (const std::string& name : Entries(parentFd)) {
    if (!HasRunnerName(name.c_str(), prefix, prefixLength)) continue;
    struct stat st;
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    // The directory checked above, not one put in its place since.
    const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    if (same && HoldsEndedMark(fd)) {
      RemoveContents(fd, 0);
      if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    }
    ::close(fd);
  }
  ::close(parentFd);
  return removed;
}
