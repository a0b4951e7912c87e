// The sound side of a streamer: decoded audio frames are trimmed to a seek
// target, resampled to 44100 Hz stereo 16-bit and queued in chunks.
#include "runtime/video/video_streamer_bookworm.h"

#include <algorithm>
#include <cerrno>

#include "runtime/platform/console.h"
#include "runtime/video/ffmpeg_library.h"

namespace {

// Two seconds of output per converted frame at most.
constexpr int32_t kBlockFrames = 88200;

// Zero stands for any layout not described by a native mask; the resampler check compares the
// channel count as well, so mono and stereo without a mask still differ.
uint64_t LayoutMask(const AVChannelLayout& layout) {
  if (layout.order == AV_CHANNEL_ORDER_NATIVE) return layout.u.mask;
  return 0;
}

}  // namespace

// Empties the decoder, returning when it wants another packet or has ended. The target is in ticks
// of the audio stream, negative when not seeking. The caller keeps both flags across packets: once
// either is set, later frames are queued whole.
void VideoStreamer_bookworm::DecodeAudio(int64_t target, bool* aligned, bool* late) {
  for (;;) {
    const int r = g_FFmpeg.avcodec_receive_frame(m_audioDecoder, m_audioFrame);
    if (r == AVERROR_EOF || r == AVERROR(EAGAIN)) return;
    if (r != 0) {
      FFmpeg_PrintError("avcodec_receive_frame", r);
      return;
    }
    AVFrame* frame = m_audioFrame;
    double skip = 0.0;
    if (target >= 0 && !*aligned && !*late) {
      const double base = av_q2d(m_audioStream->time_base);
      const int64_t pts = frame->pts;
      const int64_t end = pts + frame->pkt_duration;
      // With a 1/48000 time base, target 10000 and frames of 1024 ticks, the frame at 8192 ends at
      // 9216 and is passed over. The next ends at 10240, so it is kept with a skip of 784 ticks,
      // about 0.016 s.
      if (end <= target) continue;  // wholly before the target: never heard
      // A frame starting just after the target, within the slack, counts as aligned and loses
      // nothing. One beyond that sets late but is still queued.
      if (pts <= target) {
        skip = double(target - pts) * base;
        *aligned = true;
      } else if (double(pts) <= double(target) + kAlignSlackSeconds / base) {
        *aligned = true;
      } else {
        g_Console->Output("DEBUG: Tried seeking to audio pts %ld (%fs), but wound up on %ld (%fs)\n",
                               long(target), double(target) * base, long(pts), double(pts) * base);
        *late = true;
      }
    }
    const uint64_t mask = LayoutMask(frame->ch_layout);
    const bool reuse = m_resampler != nullptr && m_resamplerFormat == frame->format && m_resamplerLayout == mask &&
                       m_resamplerChannels == frame->ch_layout.nb_channels && m_resamplerRate == frame->sample_rate;
    if (!reuse) {
      g_FFmpeg.swr_free(&m_resampler);
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      if (g_FFmpeg.swr_alloc_set_opts2(&m_resampler, &stereo, AV_SAMPLE_FMT_S16, kVideoSoundRate, &frame->ch_layout,
                              AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr) != 0) {
        g_Console->Output("Unable to set up m_audio_resample_ctx\n");
        g_Console->Output("Dropped %d audio samples!\n", frame->nb_samples);
        // Leaves the pointer null, so the reuse test fails for the next frame and the setup is
        // tried again; only this frame is lost.
        g_FFmpeg.swr_free(&m_resampler);
        continue;
      }
      const int rc = g_FFmpeg.swr_init(m_resampler);
      if (rc != 0) {
        FFmpeg_PrintError("swr_init", rc);
        g_Console->Output("Dropped %d audio samples!\n", frame->nb_samples);
        g_FFmpeg.swr_free(&m_resampler);
        continue;
      }
      m_resamplerFormat = frame->format;
      m_resamplerLayout = mask;
      m_resamplerChannels = frame->ch_layout.nb_channels;
      m_resamplerRate = frame->sample_rate;
    }
    if (m_soundBlock == nullptr) m_soundBlock = std::make_unique<uint8_t[]>(size_t(kBlockFrames) * kVideoSoundFrameBytes);
    uint8_t* out[1] = {m_soundBlock.get()};
    // Returns samples per channel, not bytes: 1024 samples at 48000 Hz become about 940 at 44100
    // Hz. The output is interleaved, hence the single plane in out.
    const int n = g_FFmpeg.swr_convert(m_resampler, out, kBlockFrames, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    if (n < 0) {
      FFmpeg_PrintError("swr_convert", n);
      g_Console->Output("Dropped %d audio samples!\n", frame->nb_samples);
      continue;
    }
    QueueSound(n, skip);
  }
}

bool VideoStreamer_bookworm::QueueSound(int32_t samples, double skipSeconds) {
  int32_t queued = m_sound->QueuedChunks();
  if (queued == 0) g_Console->Output("Possible audio buffer underflow - did the sound stutter?\n");
  const int32_t bytes = samples * kVideoSoundFrameBytes;
  int32_t position = VideoSound_SkipBytes(skipSeconds, samples);
  // The ring's fill level is read once and then counted here, one per chunk, so the loop stops at
  // the ring size or the end of the block.
  while (queued < kVideoSoundRingSize && position < bytes) {
    ++queued;
    const int32_t chunk = std::min(bytes - position, kVideoSoundChunkBytes);
    m_sound->QueueChunk(m_soundBlock.get() + position, chunk, m_paused, m_volume);
    position += chunk;
  }
  if (position < bytes) {
    // Two 16-bit channels take 4 bytes, so 400 bytes left over are reported as 100 samples.
    g_Console->Output("Dropped %u audio samples (queue full)!\n", unsigned((bytes - position) / 4));
    return false;
  }
  return true;
}
