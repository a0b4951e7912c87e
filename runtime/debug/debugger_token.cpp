#include "runtime/debug/debugger_token.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/net/kws_framing.h"

namespace {

std::string s_token;
std::string s_path;

bool RandomBytes(uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(out + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

// Only our own regular file may be replaced; anything else under the name
// (another user's file, a link) stays, and no token file is written.
int CreateOwnFile(const std::string& path) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path.c_str(), flags, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) return -1;
  if (unlink(path.c_str()) != 0) return -1;
  return open(path.c_str(), flags, 0600);
}

}  // namespace

std::string DebugToken_Path(int32_t port) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path = dir != nullptr && dir[0] == '/' ? dir : "/tmp";
  return path + "/orvolith-debugger-" + std::to_string(getuid()) + "-" + std::to_string(port) + ".token";
}

bool DebugToken_Create(int32_t port) {
  DebugToken_Remove();
  uint8_t bytes[kDebugTokenChars / 2];
  if (!RandomBytes(bytes, sizeof bytes)) {
    // No token can be drawn: nobody can log in, which is the safe way to fail.
    s_token.assign(kDebugTokenChars, '?');
    return false;
  }
  static const char kHex[] = "0123456789abcdef";
  s_token.clear();
  for (uint8_t b : bytes) {
    s_token += kHex[b >> 4];
    s_token += kHex[b & 15];
  }
  const std::string path = DebugToken_Path(port);
  const int fd = CreateOwnFile(path);
  if (fd < 0) return false;
  const std::string line = s_token + "\n";
  const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
  close(fd);
  if (!written) {
    unlink(path.c_str());
    return false;
  }
  s_path = path;
  return true;
}

const std::string& DebugToken_Current() { return s_token; }

bool DebugToken_Matches(const uint8_t* packet, int32_t length) {
  if (s_token.size() != size_t(kDebugTokenChars) || length < 16 + kDebugTokenChars) return false;
  if (Kws_ReadU32(packet + 12) != kDebugCmdLogIn) return false;
  // Compared in full whatever differs, so the time taken tells nothing.
  uint8_t differs = 0;
  for (int32_t i = 0; i < kDebugTokenChars; i++) differs |= uint8_t(packet[16 + i] ^ uint8_t(s_token[size_t(i)]));
  return differs == 0;
}

void DebugToken_Remove() {
  if (!s_path.empty()) unlink(s_path.c_str());
  s_path.clear();
  s_token.clear();
}

bool DebugToken_Read(int32_t port, std::string* token, std::string* error) {
  const std::string path = DebugToken_Path(port);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = "no debugger token in " + path + " (is the game running with its debugger link on port " +
             std::to_string(port) + "?)";
    return false;
  }
  char text[kDebugTokenChars + 2] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n < kDebugTokenChars) {
    *error = "the debugger token in " + path + " is cut short";
    return false;
  }
  token->assign(text, size_t(kDebugTokenChars));
  return true;
}
