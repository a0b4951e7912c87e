/*
 * Keeps one process-wide engine: creation refuses a second, and destruction nulls the pointer so
 * creation can succeed again.
 */
#include "runtime/audio/engine/audio_engine_stub.h"

namespace {
AudioEngine* g_AudioEngine = nullptr;
}

bool AudioEngine_Create() {
  if (g_AudioEngine) return false;
  g_AudioEngine = new AudioEngine;
  return true;
}

void AudioEngine_Destroy() {
  delete g_AudioEngine;
  g_AudioEngine = nullptr;
}

AudioEngine** AudioEngine_GetInstance() { return &g_AudioEngine; }
