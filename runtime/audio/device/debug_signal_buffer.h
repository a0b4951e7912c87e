// Double buffer holding a copy of the last mixed blocks for the debug overlay. The
// render thread writes the back buffer; a reader holds the front one, which is
// never written while held.
#pragma once

#include "runtime/audio/host/qkal_sync.h"
#include "runtime/audio/mixer/audio_buffer.h"

class DebugSignalBuffer {
 public:
  void Write(const AudioBuffer& block);
  // The buffer completed last, held until ReleaseFront.
  AudioBuffer* AcquireFront();
  void ReleaseFront();
  int32_t FrontIndex();
  int32_t BackIndex();

 private:
  AudioBuffer m_buffers[2];
  QkALMutex m_lock;
  int32_t m_front = -1;
  int32_t m_back = 0;
};
