// FFmpeg is loaded when a video needs it, not with the program: a process that
// never plays a video never maps its libraries. Each generation's set is
// checked file by file and symbol by symbol, with the message naming what is
// missing.
#include "runtime/video/ffmpeg_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

bool Mapped(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

std::string LoadError(const FFmpegLibrarySet& set) {
  std::vector<void*> addresses;
  try {
    FFmpeg_LoadSet(set, &addresses);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

}  // namespace

TEST(FFmpegLibrary, DebiansSetIsLoadedOnFirstUseOnlyWithEveryFunction) {
  const char* avformat = kFFmpegBookworm.files[kAvformat];
  // Until a video test of this process loaded the set, nothing has mapped it.
  if (g_FFmpeg.av_get_media_type_string == nullptr) {
    EXPECT_FALSE(Mapped(avformat)) << "linked into the program";
    EXPECT_FALSE(Mapped(kFFmpegBookworm.files[kAvcodec])) << "linked into the program";
  }
  FFmpeg_LoadBookworm();
  EXPECT_TRUE(Mapped(avformat));
#define ORV_FFMPEG_SET(library, name) EXPECT_NE(reinterpret_cast<void*>(g_FFmpeg.name), nullptr) << #name;
  ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_SET)
#undef ORV_FFMPEG_SET
  FFmpeg_LoadBookworm();  // found loaded
  EXPECT_STREQ(g_FFmpeg.av_get_media_type_string(AVMEDIA_TYPE_VIDEO), "video");
}

TEST(FFmpegLibrary, EachSetNamesTheFirstFileOrSymbolItLacks) {
  // Debian 12 packages none of the other systems' generations.
  for (const FFmpegLibrarySet* set : {&kFFmpegOracular, &kFFmpegNoble, &kFFmpegFocal}) {
    EXPECT_EQ(LoadError(*set), "Cannot load avcodec - video playback not available") << set->files[kAvcodec];
  }
  EXPECT_EQ(kFFmpegOracular.symbols.size(), 31u);
  EXPECT_EQ(kFFmpegNoble.symbols.size(), 31u);
  EXPECT_EQ(kFFmpegFocal.symbols.size(), 28u);
  // Debian's files, but a symbol of swscale present and one of avcodec not.
  FFmpegLibrarySet lacking = kFFmpegBookworm;
  lacking.symbols = {{kSwscale, "sws_scale"}, {kAvcodec, "av_no_such_function"}};
  EXPECT_EQ(LoadError(lacking), "Cannot find symbol av_no_such_function in avcodec - video playback not available");
  FFmpegLibrarySet missingFile = kFFmpegBookworm;
  missingFile.files[kSwscale] = "libswscale.so.0";
  EXPECT_EQ(LoadError(missingFile), "Cannot load swscale - video playback not available");
}
