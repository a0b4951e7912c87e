// Test helper: short clips made by the ffmpeg program from its generated sources
// into a private directory: 64 x 48 at 10 frames a second, red for the first
// half second and blue for the second, with a 440 Hz stereo tone at 48000 Hz.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace videotest {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int64_t kFrameMicros = 100000;

// BT.601 limited-range NV12 values of the two colours.
struct Yuv {
  int y, u, v;
};
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};

inline bool RunFfmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Clips {
 public:
  Clips() : m_dir("orv_video") {}

  // The red-then-blue clip with its tone; empty when ffmpeg failed.
  std::string WithSound() {
    const std::string path = m_dir.Path() + "/clip.mov";
    const bool ok = RunFfmpeg(
        "-f lavfi -i color=c=red:s=64x48:r=10:d=0.5 -f lavfi -i color=c=blue:s=64x48:r=10:d=0.5 "
        "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
        "-filter_complex '[0:v][1:v]concat=n=2:v=1:a=0[v]' -map '[v]' -map 2:a "
        "-c:v mpeg4 -g 5 -q:v 2 -c:a pcm_s16le -ac 2 '" + path + "'");
    return ok ? path : std::string();
  }

  std::string PictureOnly() {
    const std::string path = m_dir.Path() + "/silent.mov";
    const bool ok = RunFfmpeg("-f lavfi -i color=c=red:s=64x48:r=10:d=0.3 -c:v mpeg4 -an '" + path + "'");
    return ok ? path : std::string();
  }

  // Red for half a second at one size, then blue for half a second at
  // another, with the tone: two transport streams one after the other, whose
  // picture changes size where the second starts. Empty when ffmpeg failed.
  std::string ChangingSize(int w1, int h1, int w2, int h2) {
    const std::string a = m_dir.Path() + "/first.ts", b = m_dir.Path() + "/second.ts";
    const auto part = [](const char* colour, int w, int h, const char* offset, const std::string& out) {
      return RunFfmpeg(std::string("-f lavfi -i color=c=") + colour + ":s=" + std::to_string(w) + "x" +
                       std::to_string(h) + ":r=10:d=0.5 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.5 "
                       "-c:v mpeg2video -g 5 -q:v 2 -c:a mp2 -ac 2 -output_ts_offset " + offset + " '" + out + "'");
    };
    if (!part("red", w1, h1, "0", a) || !part("blue", w2, h2, "0.5", b)) return std::string();
    return Write("changing.ts", ReadAll(a) + ReadAll(b));
  }

  // A file of the given bytes.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = m_dir.Path() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  const std::string& Dir() const { return m_dir.Path(); }

 private:
  TempDir m_dir;
};

}  // namespace videotest
