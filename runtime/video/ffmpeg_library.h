// FFmpeg's five libraries, opened when the first video opens instead of at
// process start: they and the hundred or so they depend on took 30-40 ms of
// every start-up, for games that may never play a video.
//
// Four generations are known, each a set of five library files and the
// functions taken from them: three of other systems (oracular, noble and
// focal, libavcodec 61, 60 and 58) and Debian 12's (bookworm, libavcodec 59).
// A set is loaded at most once per process and never unloaded. Only the
// Debian set's structures are known to this build: its functions go into
// g_FFmpeg, which the video code calls.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

// The five libraries of a set, in the order they are opened.
enum FFmpegLibrary : int32_t { kAvcodec, kAvformat, kAvutil, kSwscale, kSwresample, kFFmpegLibraryCount };

struct FFmpegSymbol {
  FFmpegLibrary library;
  const char* name;
};

struct FFmpegLibrarySet {
  const char* files[kFFmpegLibraryCount];  // avcodec, avformat, avutil, swscale, swresample
  std::vector<FFmpegSymbol> symbols;       // in the order they are taken
};

extern const FFmpegLibrarySet kFFmpegOracular;
extern const FFmpegLibrarySet kFFmpegNoble;
extern const FFmpegLibrarySet kFFmpegFocal;
extern const FFmpegLibrarySet kFFmpegBookworm;

// Opens the set's files in order and takes every symbol in order, their
// addresses going to *addresses (same order). Throws std::runtime_error with
// "Cannot load avcodec - video playback not available" or "Cannot find symbol
// <name> in <library> - video playback not available"; the libraries opened
// before a failure stay open.
void FFmpeg_LoadSet(const FFmpegLibrarySet& set, std::vector<void*>* addresses);

// What the video code calls, by library; the Debian set takes these.
#define ORV_FFMPEG_FUNCTIONS(X)                                                                                      \
  X(kAvcodec, av_packet_alloc) X(kAvcodec, av_packet_free) X(kAvcodec, avcodec_alloc_context3)                       \
  X(kAvcodec, avcodec_find_decoder) X(kAvcodec, avcodec_flush_buffers) X(kAvcodec, avcodec_free_context)             \
  X(kAvcodec, avcodec_open2) X(kAvcodec, avcodec_parameters_to_context) X(kAvcodec, avcodec_receive_frame)           \
  X(kAvcodec, avcodec_send_packet) X(kAvformat, av_find_best_stream) X(kAvformat, av_read_frame)                     \
  X(kAvformat, av_seek_frame) X(kAvformat, avformat_close_input) X(kAvformat, avformat_find_stream_info)             \
  X(kAvformat, avformat_open_input) X(kAvutil, av_frame_alloc) X(kAvutil, av_frame_free)                             \
  X(kAvutil, av_frame_get_buffer) X(kAvutil, av_get_media_type_string) X(kAvutil, av_get_pix_fmt_name)               \
  X(kAvutil, av_log_set_level) X(kAvutil, av_pix_fmt_desc_get) X(kAvutil, av_strerror)                               \
  X(kSwresample, swr_alloc_set_opts2) X(kSwresample, swr_convert) X(kSwresample, swr_free)                           \
  X(kSwresample, swr_init) X(kSwscale, sws_freeContext) X(kSwscale, sws_getContext) X(kSwscale, sws_scale)

struct FFmpegFunctions {
#define ORV_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_POINTER)
#undef ORV_FFMPEG_POINTER
};
extern FFmpegFunctions g_FFmpeg;

// "what: <the library's text for rc>" on the console.
void FFmpeg_PrintError(const char* what, int rc);

// Loads the Debian set once (a failed load is tried again at the next call)
// and fills g_FFmpeg; throws as FFmpeg_LoadSet.
void FFmpeg_LoadBookworm();
