/*
 * Keeps the current token in s_token and shares it through a file named by user and port. The
 * game's side draws and writes it with DebugToken_Create and drops both with DebugToken_Remove;
 * the client's side fetches it with DebugToken_Read. Create and Read both go through
 * OpenDirectory, which has DebugToken_Directory choose or make the directory, and then work
 * relative to the opened descriptor. The proof functions take the token as an argument and use
 * neither s_token nor the file, so both ends compute them the same way.
 */
#include "runtime/debug/debugger_token.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string s_token;
// Set only once the file is completely written, so it can be empty while s_token holds a token.
std::string s_path;

// getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop continues
// from what it already has. On false the buffer may be partly filled.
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

// Keeps the permission bits alone, for the error texts: 0100644 gives "644".
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", unsigned(mode & 0777));
  return text;
}

// A directory (not a link) of this user's that nobody else may enter.
bool Private(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0; }

// The writer and the reader must build the same name: user 1000 on port 6502 gives
// "orvolith-debugger-1000-6502.token".
std::string FileName(int32_t port) {
  return "orvolith-debugger-" + std::to_string(getuid()) + "-" + std::to_string(port) + ".token";
}

// The directory, opened, checked again on what was opened (it cannot be
// swapped between the check and the use); -1 with the reason.
int OpenDirectory(std::string* dir, std::string* error) {
  if (!DebugToken_Directory(dir, error)) return -1;
  const int fd = open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !Private(st)) {
    if (fd >= 0) close(fd);
    *error = *dir + " is not a directory of this user's alone";
    return -1;
  }
  return fd;
}

// Both ends must pass the nonces and endpoints in the same roles, debugger first, or their results
// differ. The label is what separates the game's proof from the debugger's over otherwise equal
// input, so one cannot stand in for the other.
DebugProof Proof(const char* label, const std::string& token, const DebugNonce& debugger, const DebugNonce& game,
                 const DebugEndpoint& debuggerEnd, const DebugEndpoint& gameEnd) {
  // The label's terminating zero is included and marks where it ends; the parts after it have
  // fixed sizes, 32 + 32 + 18 + 18 = 100 bytes, so no lengths are needed between them.
  std::string message(label, std::strlen(label) + 1);
  message.append(reinterpret_cast<const char*>(debugger.data()), debugger.size());
  message.append(reinterpret_cast<const char*>(game.data()), game.size());
  message.append(reinterpret_cast<const char*>(debuggerEnd.data()), debuggerEnd.size());
  message.append(reinterpret_cast<const char*>(gameEnd.data()), gameEnd.size());
  DebugProof proof{};
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), token.data(), int(token.size()), reinterpret_cast<const uint8_t*>(message.data()),
           message.size(), proof.data(), &length) == nullptr ||
      length != proof.size()) {
    // No proof can be made: bytes no other call gives, so nothing matches it.
    static uint8_t s_failures = 0;
    if (!RandomBytes(proof.data(), proof.size())) proof.fill(++s_failures);
  }
  return proof;
}

}  // namespace

namespace {

// The user's home: $HOME when it names one, else the password database's.
std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
  std::string buffer(size_t(size > 0 ? size : 16384), '\0');
  passwd entry {};
  passwd* found = nullptr;
  // A user without an entry is reported as success with found left null, so both are tested. The
  // strings of the entry lie in buffer, and the return copies pw_dir before buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return std::string();
  return found->pw_dir;
}

// Makes the directory and the missing ones above it, each 0700.
bool MakeDirectories(const std::string& path, std::string* error) {
  // The search starts at 1 to skip the root. For "/home/u/.cache" the parts are "/home", "/home/u"
  // and then, with no slash left, the whole path. A part that already exists is accepted whatever
  // it is; the caller checks the last one.
  for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
    const std::string part = at == std::string::npos ? path : path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot make " + part + ": " + std::strerror(errno);
      return false;
    }
    if (at == std::string::npos) return true;
  }
}

}  // namespace

// Without a runtime directory of the user's own, a directory in the user's
// cache directory: a directory of a shared temporary place could be made
// first by another user, who would keep every debugger out for as long as it
// stood, and the user could not even remove it. Nobody else can make one in
// this user's home.
bool DebugToken_Directory(std::string* dir, std::string* error) {
  struct stat st {};
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // lstat does not follow links, so a runtime directory that is itself a link fails Private and
  // the cache directory is used instead.
  if (runtime != nullptr && runtime[0] == '/' && lstat(runtime, &st) == 0 && Private(st)) {
    *dir = runtime;
    return true;
  }
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative path is treated as if the variable were not set.
  std::string base = cache != nullptr && cache[0] == '/' ? cache : std::string();
  if (base.empty()) {
    const std::string home = HomeDirectory();
    if (home.empty()) {
      *error = "this user has no home directory to keep it in";
      return false;
    }
    base = home + "/.cache";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  *dir = base + "/orvolith-debugger";
  if (!MakeDirectories(*dir, error)) return false;
  if (lstat(dir->c_str(), &st) != 0) {
    *error = "cannot look at " + *dir + ": " + std::strerror(errno);
    return false;
  }
  // The user's own directory made with a looser mode (another program's
  // mkdir, a copied home) is closed to others first.
  if (S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) != 0 && chmod(dir->c_str(), 0700) == 0)
    lstat(dir->c_str(), &st);
  if (!Private(st)) {
    *error = *dir + " is not a directory of this user's alone (owner " + std::to_string(st.st_uid) + ", mode " +
             Octal(st.st_mode) + ")";
    return false;
  }
  return true;
}

// Asking for the path can create the directory as well, but not the file.
std::string DebugToken_Path(int32_t port) {
  std::string dir, error;
  if (!DebugToken_Directory(&dir, &error)) return std::string();
  return dir + "/" + FileName(port);
}

bool DebugToken_Create(int32_t port, std::string* error) {
  // The file of an earlier Create goes first: s_path remembers one file only, and a call with
  // another port would otherwise leave the old one behind.
  DebugToken_Remove();
  uint8_t bytes[kDebugTokenChars / 2];
  if (!RandomBytes(bytes, sizeof bytes)) {
    // No token can be drawn: nobody can log in, which is the safe way to fail.
    s_token.assign(kDebugTokenChars, '?');
    *error = "no random bytes to draw it from";
    return false;
  }
  static const char kHex[] = "0123456789abcdef";
  s_token.clear();
  // High half first: the byte 0xA7 becomes "a7".
  for (uint8_t b : bytes) {
    s_token += kHex[b >> 4];
    s_token += kHex[b & 15];
  }
  std::string dir;
  const int dirFd = OpenDirectory(&dir, error);
  if (dirFd < 0) return false;
  const std::string name = FileName(port);
  // O_EXCL makes the open fail on an existing file instead of reusing it, since a reused file
  // would keep its old mode and not get 0600.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dirFd, name.c_str(), flags, 0600);
  // Only this user can have left a file here: an earlier run's.
  if (fd < 0 && errno == EEXIST && unlinkat(dirFd, name.c_str(), 0) == 0) fd = openat(dirFd, name.c_str(), flags, 0600);
  if (fd < 0) {
    *error = "cannot write " + dir + "/" + name + ": " + std::strerror(errno);
    close(dirFd);
    return false;
  }
  const std::string line = s_token + "\n";
  // A short write counts as a failure, and the file is then removed so that no reader finds part
  // of a token.
  const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
  close(fd);
  if (!written) {
    unlinkat(dirFd, name.c_str(), 0);
    close(dirFd);
    *error = "cannot write " + dir + "/" + name;
    return false;
  }
  close(dirFd);
  s_path = dir + "/" + name;
  return true;
}

// The reference is to the live string: a later Create or Remove changes what it reads.
const std::string& DebugToken_Current() { return s_token; }

void DebugToken_Remove() {
  if (!s_path.empty()) unlink(s_path.c_str());
  s_path.clear();
  s_token.clear();
}

bool DebugToken_Read(int32_t port, std::string* token, std::string* error) {
  std::string dir;
  const int dirFd = OpenDirectory(&dir, error);
  if (dirFd < 0) {
    *error = "no debugger token can be read: " + *error;
    return false;
  }
  const std::string path = dir + "/" + FileName(port);
  // O_NONBLOCK keeps the open from waiting if the name belongs to a pipe; the regular-file check
  // below then refuses it.
  const int fd = openat(dirFd, FileName(port).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Saved at once, because close may change errno before the message is made.
  const int openError = errno;
  close(dirFd);
  if (fd < 0) {
    *error = openError == ENOENT ? "no debugger token in " + path + " (is the game running with its debugger link on port " +
                                       std::to_string(port) + "?)"
                                 : "the debugger token " + path + " cannot be opened: " + std::strerror(openError);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    *error = "the debugger token file " + path + " is not this user's own or others may read it (owner " +
             std::to_string(st.st_uid) + ", mode " + Octal(st.st_mode) + "): refused";
    close(fd);
    return false;
  }
  // Room for 64 characters, the newline and a closing zero; the read takes at most 65 bytes, and
  // the newline is not passed on.
  char text[kDebugTokenChars + 2] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  // This also catches a failed read, which gives -1.
  if (n < kDebugTokenChars) {
    *error = "the debugger token in " + path + " is cut short";
    return false;
  }
  token->assign(text, size_t(kDebugTokenChars));
  return true;
}

bool DebugToken_Nonce(DebugNonce* nonce) { return RandomBytes(nonce->data(), nonce->size()); }

DebugEndpoint DebugToken_Endpoint(const sockaddr_storage& address) {
  DebugEndpoint end{};
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    std::memcpy(end.data(), &v6.sin6_addr, 16);
    std::memcpy(end.data() + 16, &v6.sin6_port, 2);
  } else if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    end[10] = 0xFF;
    end[11] = 0xFF;
    std::memcpy(end.data() + 12, &v4.sin_addr, 4);
    std::memcpy(end.data() + 16, &v4.sin_port, 2);
  }
  return end;
}

DebugProof DebugToken_GameProof(const std::string& token, const DebugNonce& debugger, const DebugNonce& game,
                                const DebugEndpoint& debuggerEnd, const DebugEndpoint& gameEnd) {
  return Proof("orvolith debugger link: the game", token, debugger, game, debuggerEnd, gameEnd);
}

DebugProof DebugToken_DebuggerProof(const std::string& token, const DebugNonce& debugger, const DebugNonce& game,
                                    const DebugEndpoint& debuggerEnd, const DebugEndpoint& gameEnd) {
  return Proof("orvolith debugger link: the debugger", token, debugger, game, debuggerEnd, gameEnd);
}

// Both pointers must have kDebugProofBytes readable bytes. Differing bits are gathered over the
// whole length, with no early exit.
bool DebugToken_SameProof(const uint8_t* a, const uint8_t* b) {
  uint8_t differs = 0;
  for (int32_t i = 0; i < kDebugProofBytes; i++) differs |= uint8_t(a[i] ^ b[i]);
  return differs == 0;
}
