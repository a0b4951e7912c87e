// The streamer classes in the order the video builtins try them. The three
// generations of other systems are bound by their library files and symbols
// only: their structures are laid out otherwise than the headers this build
// reads, so a set that loads still cannot open a file here.
#include <stdexcept>
#include <string>

#include "runtime/video/ffmpeg_library.h"
#include "runtime/video/video_streamer.h"
#include "runtime/video/video_streamer_bookworm.h"

namespace {

// Loads the set once per process (a failed load is tried again next time).
template <const FFmpegLibrarySet& Set>
std::unique_ptr<VideoStreamer> OtherSystem(const std::string&, int32_t, bool, double) {
  static bool loaded = false;
  if (!loaded) {
    std::vector<void*> addresses;
    FFmpeg_LoadSet(Set, &addresses);
    loaded = true;
  }
  throw std::runtime_error(std::string("Cannot read the structures of ") + Set.files[kAvcodec] +
                           " - video playback not available");
}

std::unique_ptr<VideoStreamer> Bookworm(const std::string& path, int32_t, bool looping, double volume) {
  return std::make_unique<VideoStreamer_bookworm>(path, looping, volume);
}

}  // namespace

const std::vector<VideoStreamerClass>& VideoStreamer_Classes() {
  static const std::vector<VideoStreamerClass> classes = {
      {"VideoStreamer_oracular", &OtherSystem<kFFmpegOracular>},
      {"VideoStreamer_noble", &OtherSystem<kFFmpegNoble>},
      {"VideoStreamer_focal", &OtherSystem<kFFmpegFocal>},
      {"VideoStreamer_bookworm", &Bookworm},
  };
  return classes;
}
