#include "runtime/audio/stream/compressed_audio_stream.h"

#include <algorithm>
#include <climits>
#include <cmath>

void CompressedAudioStream::SetLooping(bool looping) {
  m_looping = looping;
  UpdateEndState();
}

namespace {
// trunc(rate x seconds) in frames; times beyond the frame range saturate (the
// loop rules compare them with the length, which a saturated count keeps), and
// no time is a frame count of 0.
int64_t FramesAt(int32_t rate, double seconds) {
  const double frames = std::trunc(double(rate) * seconds);
  if (!(frames == frames)) return 0;
  if (frames >= 9.2e18) return INT64_MAX;
  if (frames <= -9.2e18) return INT64_MIN;
  return int64_t(frames);
}
}  // namespace

void CompressedAudioStream::SetLoopStart(double seconds) {
  int64_t t = FramesAt(m_info.sampleRate, seconds);
  if (t >= m_length)
    m_loopStart = std::max<int64_t>(m_length - 1, 0);
  else if (t < 0)
    m_loopStart = 0;
  else if (t >= m_loopEnd)
    m_loopStart = std::max<int64_t>(m_loopEnd - 1, 0);
  else
    m_loopStart = t;
  UpdateEndState();
}

void CompressedAudioStream::SetLoopEnd(double seconds) {
  int64_t t = FramesAt(m_info.sampleRate, seconds);
  if (t == 0 || t > m_length)
    m_loopEnd = m_length;
  else if (t < 0)
    m_loopEnd = 1;
  else if (t <= m_loopStart)
    m_loopEnd = std::min(m_loopStart + 1, m_length);
  else
    m_loopEnd = t;
  UpdateEndState();
}

void CompressedAudioStream::UpdateEndState() {
  if (GetState() != kEnded) return;
  if (m_position < m_length || (m_looping && IsInLoop())) m_state.store(kOpen);
}
