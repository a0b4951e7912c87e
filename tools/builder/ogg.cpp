/*
 * Encodes WAV data to Ogg by running an external program, and measures the length of Ogg Vorbis
 * data without decoding it. EncodeOgg hands the input over in one temporary file and reads the
 * result from another; both are removed when it returns, on failure too. OggDuration works on
 * bytes in memory alone and needs no encoder.
 */
#include "tools/builder/ogg.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// POSIX leaves it to the program to declare this; the encoder inherits the environment through it.
extern char** environ;

namespace orvbuild {

namespace {

uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool Exists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// A temporary file that goes with its holder.
struct TempFile {
  explicit TempFile(const char* suffix) {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/orv-ogg-XXXXXX" + suffix;
    // mkstemps fills in the X's in place and creates the file, which reserves the name. An empty
    // path marks failure.
    int fd = mkstemps(path.data(), int(std::strlen(suffix)));
    if (fd >= 0) close(fd);
    else path.clear();
  }
  ~TempFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
  std::string path;
};

}  // namespace

bool IsOgg(const std::vector<uint8_t>& data) { return data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0; }

std::string OggEncoderPath() {
  // A non-empty variable wins, then an encoder beside the running executable, then the built-in
  // fallback.
  if (const char* env = std::getenv("ORV_OGGENC"); env && *env) return env;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    // readlink adds no terminator, so the length has to come from n.
    std::string dir(self, size_t(n));
    dir.erase(dir.find_last_of('/') + 1);
    if (Exists(dir + "orvolith-oggenc")) return dir + "orvolith-oggenc";
  }
#ifdef ORV_OGGENC_PATH
  return ORV_OGGENC_PATH;
#else
  return "orvolith-oggenc";
#endif
}

bool EncodeOgg(const std::vector<uint8_t>& wav, float quality, uint32_t serial, std::vector<uint8_t>& ogg,
               std::string& error) {
  TempFile in(".wav"), out(".ogg");
  if (in.path.empty() || out.path.empty()) {
    error = "cannot make a temporary file for the Ogg encoder";
    return false;
  }
  // The unnamed stream closes at the end of this statement, so the data is written out before the
  // encoder starts.
  std::ofstream(in.path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  // Named strings, because argv only points into them and they must live until the spawn.
  const std::string tool = OggEncoderPath(), q = std::to_string(quality), s = std::to_string(serial);
  const char* argv[] = {tool.c_str(), "--quality", q.c_str(), "--serial", s.c_str(), in.path.c_str(), out.path.c_str(),
                        nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    error = "cannot run the Ogg encoder " + tool;
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // Death by a signal counts as failure too, not just a non-zero exit status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the Ogg encoder " + tool + " failed";
    return false;
  }
  std::ifstream result(out.path, std::ios::binary);
  ogg.assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
  if (!IsOgg(ogg)) {
    error = "the Ogg encoder wrote no Ogg stream";
    return false;
  }
  return true;
}

bool OggDuration(const std::vector<uint8_t>& ogg, double& seconds, std::string& error) {
  uint32_t rate = 0;
  uint64_t granule = 0;
  bool haveGranule = false;
  size_t pos = 0;
  // Walks page by page: a 27-byte header, a table of segment lengths, then the body. Segments of
  // 255 and 45 make a body of 300 and a page of 27 + 2 + 300 = 329 bytes. An incomplete page ends
  // the walk, keeping what was found.
  while (pos + 27 <= ogg.size() && std::memcmp(&ogg[pos], "OggS", 4) == 0) {
    const uint8_t* page = &ogg[pos];
    const size_t segments = page[26];
    if (pos + 27 + segments > ogg.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[27 + i];
    const uint8_t* data = page + 27 + segments;
    if (pos + 27 + segments + body > ogg.size()) break;
    if (rate == 0 && body >= 16 && data[0] == 1 && std::memcmp(data + 1, "vorbis", 6) == 0) rate = Get32(data + 12);
    const uint64_t g = Get64(page + 6);
    // All ones means that no packet ends on this page, so it carries no position.
    if (g != ~uint64_t(0)) {
      granule = g;
      haveGranule = true;
    }
    pos += 27 + segments + body;
  }
  if (rate == 0 || !haveGranule) {
    error = "not an Ogg Vorbis stream (no identification header or no position)";
    return false;
  }
  // The last position is a sample count: 441000 at 44100 Hz is 10 seconds.
  seconds = double(granule) / double(rate);
  return true;
}

}  // namespace orvbuild
