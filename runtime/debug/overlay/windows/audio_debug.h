// What the audio window reads of the audio library, declared here for the
// overlay below it. The bodies are the audio front end's, over its own
// wrappers (Audio_EngineAcquireDebugSignal and the others), which return at
// once when audio is off or not running.
#pragma once

#include <cstdint>

// The main mix's last output block, interleaved by channel; valid until released.
struct AudioDebugSignal {
  const float* samples = nullptr;
  int32_t frames = 0;
  int32_t channels = 0;
};

// One source of the mixer.
struct AudioDebugSource {
  int32_t sourceId;
  int32_t bufferId;        // -1 without one
  const char* bufferName;  // "none" without a buffer
  int32_t syncSource;      // -1 none
  int32_t queuedBuffers;
  int32_t gain;            // x 65535
  uint32_t position;       // play position in samples
  float progress;          // play position as a fraction
  int32_t state;           // 0 initial, 1 waiting, 2 playing, 3 paused, 4 stopping, 5 stopped
};

// Switches the library's debug mode (the captured mix) on; the overlay's
// settings stay as they are.
void AudioDebug_SwitchOn();
// The captured mix (empty when there is none); released after use.
AudioDebugSignal AudioDebug_AcquireMix();
void AudioDebug_ReleaseMix();
// The sources as a memory-manager array (freed by the caller with
// MemoryManager::Free) and their count; null and 0 when there are none.
AudioDebugSource* AudioDebug_Sources(int32_t* count);
