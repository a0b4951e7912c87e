#include "runtime/platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/mutex.h"

namespace {

constexpr const char* kTemporaryMark = ".tmp";

// One temporary name per target and process: writers on two threads take turns,
// and the sweep never meets a temporary file of ours that is still being written.
Mutex& ReplaceMutex() {
  static Mutex* mutex = new Mutex("ReplaceFileMutex");
  return *mutex;
}

std::string TemporaryNameFor(const std::string& path) { return path + kTemporaryMark + std::to_string(::getpid()); }

bool WriteAll(int fd, const char* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(fd, bytes + written, length - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

// Makes the rename itself durable. Some file systems cannot flush a directory;
// the new file is in place by then either way, so this is best effort.
void FlushDirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The process id of a name "<something>.tmp<pid>", or 0 when the name is not ours.
pid_t TemporaryOwner(const char* name) {
  const char* mark = nullptr;
  for (const char* p = std::strstr(name, kTemporaryMark); p != nullptr; p = std::strstr(p + 1, kTemporaryMark)) {
    mark = p;
  }
  if (mark == nullptr || mark == name) return 0;
  const char* p = mark + std::strlen(kTemporaryMark);
  long long pid = 0;
  const char* digits = p;
  // to_string writes no leading zero.
  if (*digits == '0') return 0;
  while (*p >= '0' && *p <= '9' && pid <= 0x7FFFFFFF) pid = pid * 10 + (*p++ - '0');
  if (p == digits || pid <= 0 || pid > 0x7FFFFFFF) return 0;
  return *p == '\0' ? static_cast<pid_t>(pid) : 0;
}

// Ours (nothing of ours is in flight while the sweep holds the lock) or a process
// that has ended. A live process of another user answers EPERM and is kept.
bool NoLiveWriter(pid_t pid) { return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH); }

int ClearIn(const std::string& directory, int depth) {
  // Save areas are shallow; a deeper tree is not ours to walk at start-up.
  if (depth > 32) return 0;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = directory + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      removed += ClearIn(path, depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      const pid_t owner = TemporaryOwner(entry->d_name);
      if (owner != 0 && NoLiveWriter(owner) && ::unlink(path.c_str()) == 0) ++removed;
    }
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

bool File_ReplaceWhole(const char* path, const void* data, size_t length) {
  if (path == nullptr || path[0] == '\0') return false;
  const std::string target = path;
  const std::string temporary = TemporaryNameFor(target);
  MutexGuard guard(ReplaceMutex());
  // A stale temporary of an earlier run is overwritten; a link is never written through.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // A file on the disk before the rename, or a power loss could bring back an
  // empty file in place of both the old and the new one.
  bool ok = WriteAll(fd, static_cast<const char*>(data), length) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) {
    FlushDirectoryOf(target);
    return true;
  }
  ::unlink(temporary.c_str());
  return false;
}

int File_ClearStaleTemporaryFiles(const char* directory) {
  if (directory == nullptr || directory[0] == '\0') return 0;
  std::string root = directory;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  MutexGuard guard(ReplaceMutex());
  return ClearIn(root, 0);
}
