/*
 * Opens a video file through FFmpeg, sets up one picture and one sound decoder, and handles
 * volume, pausing, position and teardown. The constructor either finishes with both streams open
 * or frees what it had made and throws. Decoders, frames and waiting packets belong to the
 * streamer and go in Release(), which the destructor shares with the failure path. Pause, Resume
 * and SetVolume change the sound output and the state kept here together.
 */
#include "runtime/video/video_streamer_bookworm.h"

#include <stdexcept>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/video/ffmpeg_library.h"

namespace {

constexpr int32_t kVideoAsyncEvent = 70;

void PostVideoEnd() { Async_PostEvent(CreateDsMap(1, "type", 0.0, "video_end"), kVideoAsyncEvent); }

const char* MediaName(int type) {
  const char* name = g_FFmpeg.av_get_media_type_string(AVMediaType(type));
  return name != nullptr ? name : "(unknown)";
}

}  // namespace

VideoStreamer_bookworm::VideoStreamer_bookworm(const std::string& path, bool looping, double volume,
                                               std::unique_ptr<VideoSoundOutput> sound)
    : m_path(path),
      m_volume(volume),
      m_looping(looping),
      m_sound(sound != nullptr ? std::move(sound) : std::make_unique<EngineVideoSound>()),
      m_clock(&Timing_GetMicroseconds),
      m_onEnd(&PostVideoEnd) {
  // Has to precede the first g_FFmpeg call. It and the open stand outside the try block, since a
  // failure in either leaves nothing for Release() to free.
  FFmpeg_LoadBookworm();
  // FFmpeg's own notes about damaged input would reach stderr: the console
  // carries what matters.
  g_FFmpeg.av_log_set_level(AV_LOG_FATAL);
  if (g_FFmpeg.avformat_open_input(&m_format, m_path.c_str(), nullptr, nullptr) < 0) {
    m_format = nullptr;
    throw std::runtime_error("Cannot open " + m_path);
  }
  try {
    if (g_FFmpeg.avformat_find_stream_info(m_format, nullptr) < 0) throw std::runtime_error("Cannot read streams of " + m_path);
    // Both streams are required: a file without sound fails here just as one without a picture
    // does.
    OpenStream(AVMEDIA_TYPE_VIDEO, &m_videoIndex, &m_videoDecoder);
    OpenStream(AVMEDIA_TYPE_AUDIO, &m_audioIndex, &m_audioDecoder);
    m_videoStream = m_format->streams[m_videoIndex];
    // An unset start time is the smallest int64_t, which would ruin the subtraction in
    // GetPosition, so it counts as 0.
    m_videoStart = m_videoStream->start_time == AV_NOPTS_VALUE ? 0 : m_videoStream->start_time;
    m_audioStream = m_format->streams[m_audioIndex];
    m_audioStart = m_audioStream->start_time == AV_NOPTS_VALUE ? 0 : m_audioStream->start_time;
    const AVRational rate = m_videoStream->r_frame_rate;
    m_frameDuration = FrameDurationFor(rate.num, rate.den);
    if (!FrameRateUsable(rate.num, rate.den)) {
      g_Console->Output("Video %s gives no usable frame rate (%d/%d): it plays at 25 frames a second\n", m_path.c_str(),
                        rate.num, rate.den);
    }
    m_videoFrame = g_FFmpeg.av_frame_alloc();
    m_audioFrame = g_FFmpeg.av_frame_alloc();
    if (m_videoFrame == nullptr || m_audioFrame == nullptr)
      throw std::runtime_error("Unable to allocate AVFrame structure");
    // A stream without a usable picture size cannot be presented (and would give
    // zero-sized surfaces).
    if (m_videoDecoder->width <= 0 || m_videoDecoder->height <= 0)
      throw std::runtime_error("Video stream of " + m_path + " has no picture size");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the FFmpeg objects have to be freed
    // here.
    Release();
    throw;
  }
}

VideoStreamer_bookworm::~VideoStreamer_bookworm() { Release(); }

void VideoStreamer_bookworm::OpenStream(int type, int32_t* index, AVCodecContext** context) {
  const int found = g_FFmpeg.av_find_best_stream(m_format, AVMediaType(type), -1, -1, nullptr, 0);
  if (found < 0) throw std::runtime_error(std::string("Could not find ") + MediaName(type) + " stream in " + m_path);
  AVStream* stream = m_format->streams[found];
  const AVCodec* decoder = g_FFmpeg.avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) throw std::runtime_error(std::string("Could not find ") + MediaName(type) + " codec for " + m_path);
  *context = g_FFmpeg.avcodec_alloc_context3(decoder);
  if (*context == nullptr) throw std::runtime_error(std::string("Could not allocate ") + MediaName(type) + " codec context");
  if (g_FFmpeg.avcodec_parameters_to_context(*context, stream->codecpar) < 0)
    throw std::runtime_error(std::string("Could not copy ") + MediaName(type) + " codec paramters to decoder context");
  // Both fields are set before avcodec_open2, as the decoder may ask for a format from then on.
  // GetFormat finds the streamer through opaque, so the object must stay at its address.
  if (type == AVMEDIA_TYPE_VIDEO) {
    (*context)->opaque = this;
    (*context)->get_format = [](AVCodecContext* c, const AVPixelFormat* offered) {
      return AVPixelFormat(GetFormat(c, reinterpret_cast<const int*>(offered)));
    };
  }
  const int rc = g_FFmpeg.avcodec_open2(*context, decoder, nullptr);
  if (rc < 0) {
    char text[256] = {};
    g_FFmpeg.av_strerror(rc, text, sizeof text);
    throw std::runtime_error(std::string("Could not initialize ") + MediaName(type) + " decoder: " + text);
  }
  *index = found;
}

// Picks NV12 if it is anywhere in the list, otherwise the first format not flagged as hardware. An
// offer of a hardware format, then YUV420P, then the closing -1 yields YUV420P, after a warning.
int VideoStreamer_bookworm::GetFormat(AVCodecContext* context, const int* offered) {
  const auto* self = static_cast<const VideoStreamer_bookworm*>(context->opaque);
  int software = -1;  // frames in memory: hardware surfaces are never set up here
  for (const int* f = offered; *f != -1; ++f) {
    if (*f == AV_PIX_FMT_NV12) return AV_PIX_FMT_NV12;
    const AVPixFmtDescriptor* d = g_FFmpeg.av_pix_fmt_desc_get(AVPixelFormat(*f));
    if (software == -1 && d != nullptr && (d->flags & AV_PIX_FMT_FLAG_HWACCEL) == 0) software = *f;
  }
  const char* name = g_FFmpeg.av_get_pix_fmt_name(AV_PIX_FMT_NV12);
  g_Console->Output("Warning: %s cannot decode directly to %s - falling back to converting in software\n",
                    self->m_path.c_str(), name != nullptr ? name : "(unknown)");
  return software != -1 ? software : offered[0];
}

void VideoStreamer_bookworm::Release() {
  m_sound.reset();
  g_FFmpeg.swr_free(&m_resampler);
  g_FFmpeg.av_frame_free(&m_audioFrame);
  // av_packet_free clears only the loop's copy of the pointer, so the deque holds dead pointers
  // until clear().
  for (AVPacket* packet : m_pending) g_FFmpeg.av_packet_free(&packet);
  m_pending.clear();
  g_FFmpeg.av_frame_free(&m_converted);
  g_FFmpeg.sws_freeContext(m_converter);
  // sws_freeContext takes the pointer by value, while the other free calls here null theirs;
  // clearing it by hand lets Release() run twice.
  m_converter = nullptr;
  g_FFmpeg.av_frame_free(&m_videoFrame);
  g_FFmpeg.avcodec_free_context(&m_audioDecoder);
  g_FFmpeg.avcodec_free_context(&m_videoDecoder);
  if (m_format != nullptr) g_FFmpeg.avformat_close_input(&m_format);
}

int32_t VideoStreamer_bookworm::GetWidth() const { return m_videoDecoder->width; }
int32_t VideoStreamer_bookworm::GetHeight() const { return m_videoDecoder->height; }

double VideoStreamer_bookworm::GetDuration() const {
  if (m_videoIndex == -1 || m_videoStream->duration == AV_NOPTS_VALUE) return -1.0;
  return av_q2d(m_videoStream->time_base) * double(m_videoStream->duration);
}

double VideoStreamer_bookworm::GetPosition() const {
  if (m_videoIndex == -1 || m_videoFrame == nullptr || m_videoFrame->pts == AV_NOPTS_VALUE) return -1.0;
  // With a time base of 1/12800, a start of 12800 and a pts of 38400 this is 25600 / 12800 = 2
  // seconds.
  return double(m_videoFrame->pts - m_videoStart) * av_q2d(m_videoStream->time_base);
}

void VideoStreamer_bookworm::SetVolume(double volume) {
  // Kept so that a later Resume can hand the same volume to the sound output.
  m_volume = volume;
  m_sound->SetGain(volume);
}

void VideoStreamer_bookworm::Pause() {
  m_sound->Pause();
  m_paused = true;
}

void VideoStreamer_bookworm::Resume() {
  // Without this check a Resume on a running video would reset its frame timer.
  if (!m_paused) return;
  m_nextFrameTime = -1;  // the picture restarts its timer at the next draw
  m_paused = false;
  m_sound->Resume(m_volume);
}

void VideoStreamer_bookworm::Finish() {
  // Set before the hook runs, so that IsFinished() is already true when the end is announced.
  m_finished = true;
  if (m_onEnd != nullptr) m_onEnd();
}
