// FFmpeg is loaded when a video needs it, not with the program: a process that
// never plays a video never maps its libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/video/ffmpeg_library.h"

namespace {

bool Mapped(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

}  // namespace

TEST(FFmpegLibrary, LoadedOnFirstUseOnlyAndEveryFunctionFound) {
  const std::string avformat = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  const std::string avcodec = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
  EXPECT_FALSE(Mapped(avformat.c_str())) << "linked into the program";
  EXPECT_FALSE(Mapped(avcodec.c_str())) << "linked into the program";
  std::string error;
  ASSERT_TRUE(FFmpeg_Load(&error)) << error;
  EXPECT_TRUE(Mapped(avformat.c_str()));
#define ORV_FFMPEG_SET(name) EXPECT_NE(reinterpret_cast<void*>(g_FFmpeg.name), nullptr) << #name;
  ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_SET)
#undef ORV_FFMPEG_SET
  // A second call finds them loaded.
  EXPECT_TRUE(FFmpeg_Load(nullptr));
  EXPECT_STREQ(g_FFmpeg.av_get_media_type_string(AVMEDIA_TYPE_VIDEO), "video");
}
