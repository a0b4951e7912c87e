/*
 * Write fills one buffer while a reader may hold the other. Only the index changes are made under
 * the lock, so the copying itself keeps no reader waiting.
 */
#include "runtime/audio/device/debug_signal_buffer.h"

#include <algorithm>

void DebugSignalBuffer::Write(const AudioBuffer& block) {
  int32_t back;
  {
    QkALLock hold(m_lock);
    back = m_back;
  }
  AudioBuffer& target = m_buffers[back];
  float* out = target.Resize(block.GetChannels(), block.GetFrames());
  // No room for this block: the copy misses it, and the last one stays complete.
  if (out == nullptr) return;
  std::copy(block.GetData(), block.GetData() + long(block.GetChannels()) * block.GetFrames(), out);
  QkALLock hold(m_lock);
  // While the front is held the buffers do not swap: later blocks overwrite the same back buffer
  // until ReleaseFront.
  if (m_front == -1) m_back ^= 1;
}

AudioBuffer* DebugSignalBuffer::AcquireFront() {
  QkALLock hold(m_lock);
  m_front = m_back ^ 1;
  return &m_buffers[m_front];
}

void DebugSignalBuffer::ReleaseFront() {
  QkALLock hold(m_lock);
  m_front = -1;
}

int32_t DebugSignalBuffer::FrontIndex() {
  QkALLock hold(m_lock);
  return m_front;
}
int32_t DebugSignalBuffer::BackIndex() {
  QkALLock hold(m_lock);
  return m_back;
}
