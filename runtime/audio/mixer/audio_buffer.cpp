/*
 * Hands out zeroed sample blocks: Resize sets the size that GetSample and SetSample check against,
 * so until a first Resize succeeds reads give 0 and writes are dropped.
 */
#include "runtime/audio/mixer/audio_buffer.h"

#include <algorithm>
#include <cstring>

#include "runtime/audio/host/qkal_host.h"

AudioBuffer::~AudioBuffer() { QkAL_Free(m_data); }

float* AudioBuffer::Resize(int32_t channels, int32_t frames) {
  channels = std::max(channels, 1);
  frames = std::max(frames, 1);
  // The capacities are compared one by one, not as a product: after 2 x 512, a request for 1 x
  // 1024 reallocates although both need 1024 floats, and the capacity then becomes exactly 1 x
  // 1024.
  if (m_capacityChannels < channels || m_capacityFrames < frames) {
    auto* grown = static_cast<float*>(QkAL_Alloc(sizeof(float) * size_t(channels) * size_t(frames)));
    // No room for the new size: the buffer stays as it was, and says so.
    if (grown == nullptr) return nullptr;
    QkAL_Free(m_data);
    m_data = grown;
    m_capacityChannels = channels;
    m_capacityFrames = frames;
  }
  m_channels = channels;
  m_frames = frames;
  std::memset(m_data, 0, sizeof(float) * size_t(channels) * size_t(frames));
  return m_data;
}

float AudioBuffer::GetSample(int32_t channel, int32_t frame) const {
  if (channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return 0.0f;
  return m_data[channel + frame * m_channels];
}

void AudioBuffer::SetSample(int32_t channel, int32_t frame, float value) {
  if (channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return;
  m_data[channel + frame * m_channels] = value;
}
