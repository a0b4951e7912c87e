/*
 * Finds FFmpeg's functions at run time with dlopen and dlsym, so the program itself need not be
 * linked to the libraries. Each library set pairs five file names with a list of symbols;
 * FFmpeg_LoadSet turns such a set into a list of addresses in the same order. FFmpeg_LoadBookworm
 * then assigns those addresses by position to the typed pointers in g_FFmpeg. Until that has
 * succeeded the pointers are null, so nothing may be called through them.
 */
#include "runtime/video/ffmpeg_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "runtime/platform/console.h"

FFmpegFunctions g_FFmpeg;

// Needs a loaded g_FFmpeg, as the error text itself comes from the library.
void FFmpeg_PrintError(const char* what, int rc) {
  char text[256] = {};
  g_FFmpeg.av_strerror(rc, text, sizeof text);
  g_Console->Output("%s: %s\n", what, text);
}

namespace {

const char* const kLibraryNames[kFFmpegLibraryCount] = {"avcodec", "avformat", "avutil", "swscale", "swresample"};

// The symbols the three generations of other systems take, in order; focal
// has no av_channel_layout_uninit and sets its resampler up with masks.
std::vector<FFmpegSymbol> OtherSystemSymbols(bool focal) {
  std::vector<FFmpegSymbol> out = {
      {kAvcodec, "av_packet_alloc"},
      {kAvcodec, "av_packet_unref"},
      {kAvcodec, "avcodec_alloc_context3"},
      {kAvcodec, "avcodec_find_decoder"},
      {kAvcodec, "avcodec_flush_buffers"},
      {kAvcodec, "avcodec_free_context"},
      {kAvcodec, "avcodec_open2"},
      {kAvcodec, "avcodec_parameters_to_context"},
      {kAvcodec, "avcodec_receive_frame"},
      {kAvcodec, "avcodec_send_packet"},
      {kAvformat, "av_find_best_stream"},
      {kAvformat, "av_read_frame"},
      {kAvformat, "av_seek_frame"},
      {kAvformat, "avformat_close_input"},
      {kAvformat, "avformat_open_input"},
  };
  // These rows go in the middle because order counts: av_frame_alloc is at index 18 with them and
  // at 15 for focal.
  if (!focal) {
    out.insert(out.end(), {{kAvutil, "av_channel_layout_compare"},
                           {kAvutil, "av_channel_layout_copy"},
                           {kAvutil, "av_channel_layout_uninit"}});
  }
  out.insert(out.end(), {{kAvutil, "av_frame_alloc"},
                         {kAvutil, "av_frame_free"},
                         {kAvutil, "av_frame_get_buffer"},
                         {kAvutil, "av_get_media_type_string"},
                         {kAvutil, "av_get_pix_fmt_name"},
                         {kAvutil, "av_strerror"},
                         {kSwresample, focal ? "swr_alloc_set_opts" : "swr_alloc_set_opts2"},
                         {kSwresample, "swr_convert"},
                         {kSwresample, "swr_free"},
                         {kSwresample, "swr_init"},
                         {kSwscale, "sws_freeContext"},
                         {kSwscale, "sws_getContext"},
                         {kSwscale, "sws_scale"}});
  return out;
}

// Expands the same macro list that declares the pointers, so a function added there is also looked
// up here; a row becomes, for example, {kAvcodec, "av_read_frame"} with its own library and name.
std::vector<FFmpegSymbol> BookwormSymbols() {
  return {
#define ORV_FFMPEG_ROW(library, name) {library, #name},
      ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_ROW)
#undef ORV_FFMPEG_ROW
  };
}

}  // namespace

// The extern declaration in the header gives these const objects external linkage; without it each
// would be private to this source.
const FFmpegLibrarySet kFFmpegOracular = {
    {"libavcodec.so.61", "libavformat.so.61", "libavutil.so.59", "libswscale.so.8", "libswresample.so.5"},
    OtherSystemSymbols(false)};
const FFmpegLibrarySet kFFmpegNoble = {
    {"libavcodec.so.60", "libavformat.so.60", "libavutil.so.58", "libswscale.so.7", "libswresample.so.4"},
    OtherSystemSymbols(false)};
const FFmpegLibrarySet kFFmpegFocal = {
    {"libavcodec.so.58", "libavformat.so.58", "libavutil.so.56", "libswscale.so.5", "libswresample.so.3"},
    OtherSystemSymbols(true)};
// The files of the generation whose headers this build reads (Debian 12:
// libavcodec.so.59, libavformat.so.59, libavutil.so.57, libswscale.so.6,
// libswresample.so.4): a library of another major version lays its structures
// out otherwise.
#define ORV_FFMPEG_TEXT(x) #x
// The extra macro step makes the preprocessor replace the version macro by its number before #
// quotes it. With major 59, "lib" "avcodec" ".so." "59" join into libavcodec.so.59; using #
// directly here would quote the macro's name.
#define ORV_FFMPEG_SONAME(base, major) "lib" base ".so." ORV_FFMPEG_TEXT(major)
const FFmpegLibrarySet kFFmpegBookworm = {
    {ORV_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), ORV_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
     ORV_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), ORV_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
     ORV_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR)},
    BookwormSymbols()};

void FFmpeg_LoadSet(const FFmpegLibrarySet& set, std::vector<void*>* addresses) {
  void* handles[kFFmpegLibraryCount] = {};
  for (int32_t i = 0; i < kFFmpegLibraryCount; ++i) {
    // RTLD_NOW makes unresolved function references fail here, not at the first call in the middle
    // of a video.
    handles[i] = dlopen(set.files[i], RTLD_NOW);
    if (handles[i] == nullptr) {
      throw std::runtime_error(std::string("Cannot load ") + kLibraryNames[i] + " - video playback not available");
    }
  }
  // Reached only with all five libraries open: a failed open leaves the caller's list untouched,
  // while a missing symbol leaves it partly filled.
  addresses->clear();
  for (const FFmpegSymbol& symbol : set.symbols) {
    void* address = dlsym(handles[symbol.library], symbol.name);
    if (address == nullptr) {
      throw std::runtime_error(std::string("Cannot find symbol ") + symbol.name + " in " +
                               kLibraryNames[symbol.library] + " - video playback not available");
    }
    addresses->push_back(address);
  }
}

void FFmpeg_LoadBookworm() {
  static bool loaded = false;
  if (loaded) return;
  std::vector<void*> addresses;
  FFmpeg_LoadSet(kFFmpegBookworm, &addresses);
  FFmpegFunctions functions;
  // The position is the only link between an address and its pointer, so this expansion must walk
  // the same list, in the same order, as BookwormSymbols.
  size_t next = 0;
#define ORV_FFMPEG_TAKE(library, name) functions.name = reinterpret_cast<decltype(functions.name)>(addresses[next++]);
  ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_TAKE)
#undef ORV_FFMPEG_TAKE
  g_FFmpeg = functions;
  // Set last, and g_FFmpeg is filled from a local copy, so a throw above leaves both unchanged and
  // the next call starts again.
  loaded = true;
}
