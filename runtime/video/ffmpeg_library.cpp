#include "runtime/video/ffmpeg_library.h"

#include <dlfcn.h>

#include <mutex>

FFmpegLibrary g_FFmpeg;

namespace {

#define ORV_FFMPEG_TEXT(x) #x
#define ORV_FFMPEG_SONAME(base, major) "lib" base ".so." ORV_FFMPEG_TEXT(major)

// The major versions the headers describe: a library of another major version
// has another layout of its structures.
const char* const kLibraries[] = {
    ORV_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    ORV_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    ORV_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    ORV_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    ORV_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
constexpr int kLibraryCount = int(sizeof kLibraries / sizeof kLibraries[0]);

std::once_flag s_once;
bool s_loaded = false;
std::string s_error;

void* Find(void* const* handles, const char* name) {
  for (int i = 0; i < kLibraryCount; ++i) {
    if (void* symbol = dlsym(handles[i], name)) return symbol;
  }
  return nullptr;
}

void LoadOnce() {
  void* handles[kLibraryCount] = {};
  for (int i = 0; i < kLibraryCount; ++i) {
    handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
    if (handles[i] == nullptr) {
      const char* reason = dlerror();
      s_error = std::string("cannot load ") + kLibraries[i] + ": " + (reason != nullptr ? reason : "unknown error");
      return;
    }
  }
  FFmpegLibrary loaded;
#define ORV_FFMPEG_RESOLVE(name)                                                       \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(Find(handles, #name));        \
  if (loaded.name == nullptr) {                                                        \
    s_error = "the FFmpeg libraries have no function " #name;                          \
    return;                                                                            \
  }
  ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_RESOLVE)
#undef ORV_FFMPEG_RESOLVE
  // The libraries stay loaded until the process ends: decoders may still hold
  // their code when a video is closed.
  g_FFmpeg = loaded;
  s_loaded = true;
}

}  // namespace

bool FFmpeg_Load(std::string* error) {
  std::call_once(s_once, LoadOnce);
  if (!s_loaded && error != nullptr) *error = s_error;
  return s_loaded;
}
