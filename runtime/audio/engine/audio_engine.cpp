/*
 * Owns the services that voices share and the single process-wide engine pointer. Creating the
 * engine only constructs it; Init then makes the pools and the file system and sets it running.
 * Decode tasks hold queues and file streams, so the decode pool is torn down before the queue pool
 * and the file system.
 */
#include "runtime/audio/engine/audio_engine.h"

#include "runtime/audio/engine/sync_group.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/stream/buffer_queue_pool.h"

namespace {
AudioEngine* g_AudioEngine = nullptr;

// An engine the library left behind is freed at process exit.
struct EngineAtExit {
  // Does nothing after a normal shutdown, because the pointer is null by then and deleting null
  // has no effect.
  ~EngineAtExit() { AudioEngine_Destroy(); }
} g_EngineAtExit;
}  // namespace

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() {
  for (SyncGroup*& group : m_syncGroups) {
    delete group;
    group = nullptr;
  }
  m_decodePool.reset();
  m_fileSystem.reset();
  m_queuePool.reset();
}

void AudioEngine::Init() {
  m_decodePool.reset();  // its tasks hold queues of the old pool
  m_queuePool = std::make_unique<BufferQueuePool>();
  m_fileSystem = std::make_unique<AudioFileSystem>();
  m_decodePool = std::make_unique<DecodeWorkerPool>(1);
  m_state.store(kRunning);
}

// The sync groups are left alone here and live until the destructor.
void AudioEngine::Shutdown() {
  m_decodePool.reset();
  m_fileSystem.reset();
  m_queuePool.reset();
  m_state.store(kUninitialised);
}

void AudioEngine::Suspend() {
  // The exchange returns the previous state, so repeated calls pause the workers only once.
  if (m_state.exchange(kSuspended) == kSuspended) return;
  if (m_decodePool) m_decodePool->Pause();
}

void AudioEngine::Resume() {
  int32_t expected = kSuspended;
  // Only a suspended engine changes to running; in any other state the call does nothing.
  if (!m_state.compare_exchange_strong(expected, kRunning)) return;
  if (m_decodePool) m_decodePool->Resume();
}

// For example, 20 voices give 20 queues, 50 give 32, 64 give 32 and 128 give 64.
uint64_t AudioEngine_QueuesForVoices(uint64_t voices) {
  if (voices >= 64) return voices / 2;
  if (voices > 32) return 32;
  return voices;
}

void AudioEngine::SetNumVoices(uint64_t count) {
  // The workers stop first because their tasks hold queues of the pool being resized.
  if (m_decodePool) m_decodePool->StopWorkers();
  if (m_queuePool) m_queuePool->Resize(AudioEngine_QueuesForVoices(count));
  if (m_decodePool) m_decodePool->StartWorkers();
  m_voiceCount = count;
}

BufferQueue* AudioEngine::AcquireBufferQueue() {
  if (!m_queuePool) m_queuePool = std::make_unique<BufferQueuePool>();
  return m_queuePool->Acquire();
}

void AudioEngine::PostDecodeTask(DecodeTask&& task) {
  // Without a decode pool the task is not moved from and nothing is queued.
  if (m_decodePool) m_decodePool->AddTask(std::move(task));
}

void AudioEngine::PostDecodeMessage(int32_t voiceId, int32_t message, double value) {
  if (m_decodePool) m_decodePool->PostMessage(voiceId, message, value);
}

int32_t AudioEngine::CreateSyncGroup(int32_t loop) {
  auto* group = new SyncGroup(loop);
  for (size_t i = 0; i < m_syncGroups.size(); ++i) {
    if (m_syncGroups[i]) continue;
    m_syncGroups[i] = group;
    return int32_t(i);
  }
  m_syncGroups.push_back(group);
  return int32_t(m_syncGroups.size() - 1);
}

// Returns null for a negative index, one past the end, or a freed slot.
SyncGroup* AudioEngine::GetSyncGroup(int32_t index) const {
  if (index < 0 || size_t(index) >= m_syncGroups.size()) return nullptr;
  return m_syncGroups[size_t(index)];
}

bool AudioEngine::FreeSyncGroup(int32_t index) {
  SyncGroup* group = GetSyncGroup(index);
  if (!group) return false;
  // The slot is nulled, not erased, so the indices of the other groups stay valid.
  m_syncGroups[size_t(index)] = nullptr;
  delete group;
  return true;
}

void AudioEngine::TickSyncGroups() {
  for (SyncGroup* group : m_syncGroups)
    if (group) group->Update();
}

bool AudioEngine_Create() {
  if (g_AudioEngine) return false;
  g_AudioEngine = new AudioEngine;
  return true;
}

// The pointer stays set while the engine goes: the streams of dropped decode tasks
// close their files through its file system.
void AudioEngine_Destroy() {
  delete g_AudioEngine;
  g_AudioEngine = nullptr;
}

AudioEngine** AudioEngine_GetInstance() { return &g_AudioEngine; }
