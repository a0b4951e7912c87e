#include "runtime/audio/stream/compressed_audio_stream.h"

#include <algorithm>

void CompressedAudioStream::SetLooping(bool looping) {
  m_looping = looping;
  UpdateEndState();
}

void CompressedAudioStream::SetLoopStart(double seconds) {
  int64_t t = int64_t(double(m_info.sampleRate) * seconds);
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
  int64_t t = int64_t(double(m_info.sampleRate) * seconds);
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
