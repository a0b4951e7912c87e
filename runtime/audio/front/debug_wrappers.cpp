// The debug overlay's view of the library, in the overlay's own types: the
// captured mix and the sources, through the front end's wrappers.
#include "runtime/debug/overlay/windows/audio_debug.h"

#include "runtime/audio/audio.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/platform/memory_manager.h"

void AudioDebug_SwitchOn() {
  // Not Audio_EngineSetDebugMode: that one also opens the overlay's audio window.
  if (Audio_Guard("Audio_EngineSetDebugMode")) Audio_ReportResult(QkAL_EngineSetDebugMode(1));
}

AudioDebugSignal AudioDebug_AcquireMix() {
  const QkAL_DebugSignal signal = Audio_EngineAcquireDebugSignal();
  return AudioDebugSignal{signal.samples, signal.frames, signal.channels};
}

void AudioDebug_ReleaseMix() { Audio_EngineReleaseDebugSignal(); }

AudioDebugSource* AudioDebug_Sources(int32_t* count) {
  int32_t sources = 0;
  QkAL_DebugSourceInfo* infos = Audio_EngineGetDebugInfo(&sources);
  *count = 0;
  if (infos == nullptr || sources <= 0) {
    delete[] infos;
    return nullptr;
  }
  auto* records = static_cast<AudioDebugSource*>(
      MemoryManager::Alloc(sizeof(AudioDebugSource) * size_t(sources), __FILE__, __LINE__, true));
  if (records != nullptr) {
    for (int32_t i = 0; i < sources; ++i) {
      const QkAL_DebugSourceInfo& s = infos[i];
      records[i] = AudioDebugSource{s.sourceId, s.bufferId,     s.bufferName,   s.syncParent, s.queuedBuffers,
                                    s.gain,     s.sampleOffset, s.progress,     s.state};
    }
    *count = sources;
  }
  delete[] infos;
  return records;
}
