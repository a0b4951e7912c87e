// FFmpeg, loaded when the first video opens instead of at process start: its
// libraries and the hundred or so they depend on took 30-40 ms of every start-up,
// for games that may never play a video. Video code calls FFmpeg through
// g_FFmpeg, which FFmpeg_Load fills.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

#define ORV_FFMPEG_FUNCTIONS(X)                                                                                       \
  X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_get_media_type_string)        \
  X(av_get_pix_fmt_name) X(av_log_set_level) X(av_packet_alloc) X(av_packet_free) X(av_pix_fmt_desc_get)              \
  X(av_read_frame) X(av_seek_frame) X(av_strerror) X(avcodec_alloc_context3) X(avcodec_find_decoder)                  \
  X(avcodec_flush_buffers) X(avcodec_free_context) X(avcodec_open2) X(avcodec_parameters_to_context)                  \
  X(avcodec_receive_frame) X(avcodec_send_packet) X(avformat_close_input) X(avformat_find_stream_info)                \
  X(avformat_open_input) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free) X(swr_init) X(sws_freeContext)            \
  X(sws_getContext) X(sws_scale)

struct FFmpegLibrary {
#define ORV_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  ORV_FFMPEG_FUNCTIONS(ORV_FFMPEG_POINTER)
#undef ORV_FFMPEG_POINTER
};
extern FFmpegLibrary g_FFmpeg;

// Loads the libraries once (main thread or not: the first call does the work);
// false, with the reason in *error, when one of them or one function is
// missing. Every pointer is set after a true result.
bool FFmpeg_Load(std::string* error);
