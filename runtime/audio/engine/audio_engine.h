// The audio library's engine object: what voices share beyond the AL layer (the
// voice count, the buffer-queue pool streamed voices borrow, the decode workers,
// the file system streams open files through, the sync-group slots), the run state
// that suspending changes, and the copy of the mixed output kept for the debug
// overlay. One per process; the library makes it at start-up and frees it at
// shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/audio/device/debug_signal_buffer.h"
#include "runtime/audio/engine/audio_file_system.h"
#include "runtime/audio/engine/decode_worker_pool.h"

class AudioBuffer;
class BufferQueue;
class BufferQueuePool;
class SyncGroup;

class AudioEngine {
 public:
  enum State : int32_t { kUninitialised = 0, kSuspended = 1, kRunning = 2 };

  AudioEngine();
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Makes the queue pool, file system and decode pool (replacing any) and runs.
  void Init();
  // Frees the decode pool, file system and queue pool; uninitialised.
  void Shutdown();
  void Suspend();
  void Resume();
  bool IsSuspended() const { return m_state.load() == kSuspended; }
  int32_t GetState() const { return m_state.load(); }

  uint64_t GetNumVoices() const { return m_voiceCount; }
  // Replaces the workers (their tasks are dropped) and resizes the queue pool.
  void SetNumVoices(uint64_t count);
  BufferQueue* AcquireBufferQueue();
  BufferQueuePool* GetBufferQueuePool() { return m_queuePool.get(); }
  DecodeWorkerPool* GetDecodePool() { return m_decodePool.get(); }
  void PostDecodeTask(DecodeTask&& task);
  // Messages: 0 looping (0 or 1), 1 loop start, 2 loop end, 3 seek (seconds), 4 stop.
  void PostDecodeMessage(int32_t voiceId, int32_t message, double value);
  AudioFileSystem* GetFileSystem() { return m_fileSystem.get(); }

  // Sync groups by slot; a free slot is null and is reused first.
  int32_t CreateSyncGroup(int32_t loop);
  // The slot, or one shared empty slot for an index that names none.
  SyncGroup* GetSyncGroup(int32_t index) const;
  bool FreeSyncGroup(int32_t index);
  void TickSyncGroups();
  const std::vector<SyncGroup*>& GetSyncGroups() const { return m_syncGroups; }

  bool GetDebugMode() const { return m_debugMode.load(); }
  void SetDebugMode(bool on) { m_debugMode.store(on); }
  void WriteDebugSignal(const AudioBuffer& block) { m_capture.Write(block); }
  AudioBuffer* AcquireDebugSignal() { return m_capture.AcquireFront(); }
  void ReleaseDebugSignal() { m_capture.ReleaseFront(); }

 private:
  uint64_t m_voiceCount = 128;
  std::unique_ptr<BufferQueuePool> m_queuePool;
  std::unique_ptr<DecodeWorkerPool> m_decodePool;
  std::unique_ptr<AudioFileSystem> m_fileSystem;
  std::vector<SyncGroup*> m_syncGroups;
  std::atomic<int32_t> m_state{kUninitialised};
  DebugSignalBuffer m_capture;
  std::atomic<bool> m_debugMode{false};
};

// True when it made the engine; false (nothing changed) when one exists.
bool AudioEngine_Create();
void AudioEngine_Destroy();
// The address of the process-wide engine pointer (null inside without an engine).
AudioEngine** AudioEngine_GetInstance();
// Queue-pool size for a voice count: all of them up to 32, then 32, then half.
uint64_t AudioEngine_QueuesForVoices(uint64_t voices);
