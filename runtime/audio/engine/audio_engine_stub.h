// Stub until the audio engine lands: the engine object with only what the mixer,
// devices and streams use (its file system, debug mode and the debug copy of the
// output). The engine's own issue replaces this file with the whole object.
#pragma once

#include "runtime/audio/device/debug_signal_buffer.h"
#include "runtime/audio/engine/audio_file_system.h"

class AudioBuffer;

class AudioEngine {
 public:
  AudioFileSystem* GetFileSystem() { return &m_fileSystem; }
  bool GetDebugMode() const { return m_debugMode; }
  void SetDebugMode(bool on) { m_debugMode = on; }
  void WriteDebugSignal(const AudioBuffer& block) { m_capture.Write(block); }
  AudioBuffer* AcquireDebugSignal() { return m_capture.AcquireFront(); }
  void ReleaseDebugSignal() { m_capture.ReleaseFront(); }

 private:
  AudioFileSystem m_fileSystem;
  DebugSignalBuffer m_capture;
  bool m_debugMode = false;
};

bool AudioEngine_Create();
void AudioEngine_Destroy();
// The address of the process-wide engine pointer (null inside without an engine).
AudioEngine** AudioEngine_GetInstance();
