// The picture side of a streamer: reading packets (the sound is decoded as its
// packets go by), pacing frames by the clock, NV12 delivery, seeking and looping.
#include "runtime/video/video_streamer_bookworm.h"

#include <cerrno>

#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/video/ffmpeg_library.h"

namespace {

constexpr size_t kMaxPendingPackets = 16;

int64_t AddSaturated(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// A time in seconds as ticks of a stream's time base, plus the stream's start:
// a script seeks wherever it likes, so both steps saturate.
int64_t Ticks(double seconds, double base, int64_t start) { return AddSaturated(Real_ToInt64(seconds / base), start); }

}  // namespace

bool VideoStreamer_bookworm::FrameRateUsable(int32_t num, int32_t den) {
  if (num <= 0 || den <= 0) return false;
  return double(num) / double(den) <= kMostFramesPerSecond;
}

int64_t VideoStreamer_bookworm::FrameDurationFor(int32_t num, int32_t den) {
  // 25 a second when the stream gives no rate that can pace its frames.
  if (!FrameRateUsable(num, den)) return 40000;
  return int64_t(1000000.0 / (double(num) / double(den)));
}

bool VideoStreamer_bookworm::ReadPackets(double seek) {
  bool videoAligned = false, videoMissed = false, audioAligned = false, audioLate = false;
  while (!m_pending.empty()) {
    const int sent = g_FFmpeg.avcodec_send_packet(m_videoDecoder, m_pending.front());
    if (sent == AVERROR(EAGAIN)) break;
    // A packet the decoder refuses as damaged is dropped: kept at the head it
    // would stop the video for good.
    if (sent < 0) FFmpeg_PrintError("avcodec_send_packet", sent);
    g_FFmpeg.av_packet_free(&m_pending.front());
    m_pending.pop_front();
  }
  while (!m_endOfInput && m_pending.size() < kMaxPendingPackets) {
    AVPacket* packet = g_FFmpeg.av_packet_alloc();
    if (packet == nullptr) return false;
    const int rc = g_FFmpeg.av_read_frame(m_format, packet);
    if (rc < 0) {
      g_FFmpeg.av_packet_free(&packet);
      if (rc == AVERROR(EAGAIN)) return videoAligned && audioAligned;
      // The sound decoder is empty (each packet is decoded as it is sent): its
      // last frames come out now. The picture decoder is drained by NextFrame
      // once it asks for more, since a drain sent while a packet still waits in
      // the decoder's input drops that packet.
      g_FFmpeg.avcodec_send_packet(m_audioDecoder, nullptr);
      DecodeAudio(-1, &audioAligned, &audioLate);
      if (rc == AVERROR_EOF) {
        m_endOfInput = true;
        break;
      }
      FFmpeg_PrintError("av_read_frame", rc);
      return videoAligned && audioAligned;
    }
    if (packet->stream_index == m_videoIndex) {
      const int sent = g_FFmpeg.avcodec_send_packet(m_videoDecoder, packet);
      if (sent == AVERROR(EAGAIN)) {
        m_pending.push_back(packet);  // the decoder takes it on a later call
        packet = nullptr;
      } else if (seek >= 0 && sent == 0 && !videoAligned && !videoMissed) {
        const double base = av_q2d(m_videoStream->time_base);
        const int64_t target = Ticks(seek, base, m_videoStart);
        for (;;) {
          const int r = g_FFmpeg.avcodec_receive_frame(m_videoDecoder, m_videoFrame);
          if (r == AVERROR_EOF) {
            Finish();
            break;
          }
          if (r == AVERROR(EAGAIN)) break;
          if (r < 0) {
            FFmpeg_PrintError("avcodec_receive_frame", r);
            break;
          }
          if (m_videoFrame->pts < target) continue;
          if (double(m_videoFrame->pts) > double(target) + kAlignSlackSeconds / base) {
            g_Console->Output("DEBUG: Tried seeking to video pts %ld (%fs), but wound up on %ld (%fs)\n",
                                   long(target), double(target) * base, long(m_videoFrame->pts),
                                   double(m_videoFrame->pts) * base);
            videoMissed = true;
          } else {
            videoAligned = true;
          }
          m_frameReady = true;
          break;
        }
      }
    } else if (packet->stream_index == m_audioIndex) {
      int64_t target = -1;
      if (seek >= 0 && !audioAligned && !audioLate)
        target = Ticks(seek, av_q2d(m_audioStream->time_base), m_audioStart);
      g_FFmpeg.avcodec_send_packet(m_audioDecoder, packet);
      DecodeAudio(target, &audioAligned, &audioLate);
    }
    g_FFmpeg.av_packet_free(&packet);
  }
  if (seek >= 0) g_Console->Output("video_sync = %d audio_sync = %d\n", int(videoAligned), int(audioAligned));
  return videoAligned && audioAligned;
}

const AVFrame* VideoStreamer_bookworm::NextFrame() {
  if (m_paused) return nullptr;
  const int64_t now = m_clock();
  if (m_nextFrameTime == -1) m_nextFrameTime = now;
  if (now < m_nextFrameTime) return nullptr;
  if (m_frameReady) {
    m_nextFrameTime += m_frameDuration;
    m_frameReady = false;
    return Deliver();
  }
  if (m_finished) return nullptr;
  int count = 0;
  for (;;) {
    ReadPackets(-1);
    if (m_finished) return nullptr;
    const int r = g_FFmpeg.avcodec_receive_frame(m_videoDecoder, m_videoFrame);
    if (r == 0) {
      m_nextFrameTime += m_frameDuration;
      ++count;
      if (m_nextFrameTime <= now) continue;  // late: dropped
      break;
    }
    if (r == AVERROR(EAGAIN)) {
      if (!m_endOfInput || !m_pending.empty() || m_videoDrained) return nullptr;
      m_videoDrained = true;
      g_FFmpeg.avcodec_send_packet(m_videoDecoder, nullptr);
      continue;
    }
    if (r != AVERROR_EOF) {
      FFmpeg_PrintError("avcodec_receive_frame", r);
      return nullptr;
    }
    if (!m_looping) {
      Finish();
      return nullptr;
    }
    SeekTo(0);
    if (!m_frameReady) {
      g_Console->Output("Something went wrong - we couldn't loop the video?!");
      Finish();
      return nullptr;
    }
    m_nextFrameTime = now + m_frameDuration;
    m_frameReady = false;
    break;
  }
  if (count >= 2)
    g_Console->Output("Skipped %d video frames (try calling video_draw() more frequently)\n", count - 1);
  return Deliver();
}

const AVFrame* VideoStreamer_bookworm::Deliver() {
  if (m_videoFrame->format == AV_PIX_FMT_NV12) return m_videoFrame;
  if (m_converted == nullptr) {
    m_converted = g_FFmpeg.av_frame_alloc();
    if (m_converted == nullptr) return nullptr;
    m_converted->format = AV_PIX_FMT_NV12;
    m_converted->width = m_videoFrame->width;
    m_converted->height = m_videoFrame->height;
    // Rows tightly packed: the planes are uploaded without a row length.
    const int rc = g_FFmpeg.av_frame_get_buffer(m_converted, 1);
    if (rc < 0) {
      FFmpeg_PrintError("av_frame_get_buffer", rc);
      g_FFmpeg.av_frame_free(&m_converted);
      return nullptr;
    }
  }
  // The picture is delivered at the first frame's size whatever size later
  // frames have; the scaler reads each frame as the context says, so one made
  // for another size or format is made anew for this one.
  if (m_converter != nullptr && (m_converterWidth != m_videoFrame->width || m_converterHeight != m_videoFrame->height ||
                                 m_converterFormat != m_videoFrame->format)) {
    g_FFmpeg.sws_freeContext(m_converter);
    m_converter = nullptr;
  }
  if (m_converter == nullptr) {
    m_converter = g_FFmpeg.sws_getContext(m_videoFrame->width, m_videoFrame->height, AVPixelFormat(m_videoFrame->format),
                                 m_converted->width, m_converted->height, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
    if (m_converter == nullptr) {
      g_Console->Output("cannot convert video format (sws_getContext() returned NULL)\n");
      return nullptr;
    }
    m_converterWidth = m_videoFrame->width;
    m_converterHeight = m_videoFrame->height;
    m_converterFormat = m_videoFrame->format;
  }
  g_FFmpeg.sws_scale(m_converter, m_videoFrame->data, m_videoFrame->linesize, 0, m_videoFrame->height, m_converted->data,
            m_converted->linesize);
  return m_converted;
}

void VideoStreamer_bookworm::Flush() {
  m_endOfInput = false;
  m_finished = false;
  m_frameReady = false;
  m_videoDrained = false;
  g_FFmpeg.avcodec_flush_buffers(m_videoDecoder);
  g_FFmpeg.avcodec_flush_buffers(m_audioDecoder);
  for (AVPacket* packet : m_pending) g_FFmpeg.av_packet_free(&packet);
  m_pending.clear();
  m_sound->Restart();
}

bool VideoStreamer_bookworm::SeekStream(int32_t index, double seconds) {
  AVStream* stream = m_format->streams[index];
  int64_t ts = Ticks(seconds, av_q2d(stream->time_base), 0);
  if (ts < 0) ts = 0;
  if (stream->duration != AV_NOPTS_VALUE && ts > stream->duration - 1) ts = stream->duration - 1;
  ts = AddSaturated(ts, index == m_videoIndex ? m_videoStart : m_audioStart);
  const int rc = g_FFmpeg.av_seek_frame(m_format, index, ts, AVSEEK_FLAG_BACKWARD);
  if (rc < 0) FFmpeg_PrintError("av_seek_frame", rc);
  return ReadPackets(seconds);
}

void VideoStreamer_bookworm::SeekTo(double seconds) {
  if (seconds < 0) seconds = 0;
  Flush();
  bool synced = SeekStream(m_videoIndex, seconds);
  if (!synced) {
    Flush();
    synced = SeekStream(m_audioIndex, seconds);
  }
  if (!synced) g_Console->Output("video_seek_to: Unable to sync a/v streams, video may be out of sync!\n");
  m_nextFrameTime = -1;
}
