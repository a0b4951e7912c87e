/*
 * Feeds decoded video sound to the engine's audio as chunks in a play queue that one voice plays.
 * The first QueueChunk creates the queue and a ring of buffers; each chunk is copied into the next
 * buffer of the ring, and the voice starts if none is playing and the video is not paused. Restart
 * swaps the queue for a new one but keeps the buffers, which live until the destructor.
 */
#include "runtime/video/video_sound_output.h"

#include <algorithm>
#include <cstring>

#include "runtime/audio/front/audio_play.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/real_to_int.h"

namespace {

constexpr int32_t kQueueFormatS16 = 4;
constexpr int32_t kQueueStereo = 1;
constexpr int32_t kFastBuffer = 3;
constexpr double kVoicePriority = 10.0;

}  // namespace

// Half a second is 22050 frames: in a block of 30000 frames that gives byte 88200, in a block of
// 1024 it is cut to 1024 frames, byte 4096.
int32_t VideoSound_SkipBytes(double skipSeconds, int32_t frames) {
  if (frames <= 0) return 0;
  const int64_t skip = skipSeconds > 0 ? Real_ToInt64(skipSeconds * kVideoSoundRate) : 0;
  return int32_t(std::min<int64_t>(skip, frames)) * kVideoSoundFrameBytes;
}

EngineVideoSound::~EngineVideoSound() {
  if (VoicePlaying()) Audio_SoundStop(m_voice);
  if (m_queue != -1) Audio_QueueFree(m_queue);
  m_queue = -1;
  if (m_buffersMade)
    for (int32_t id : m_buffers) Buffer_Delete(id);
}

bool EngineVideoSound::VoicePlaying() const { return m_voice != -1 && Audio_SoundIsPlaying(m_voice); }

void EngineVideoSound::StartVoice(double gain) {
  AudioPlayParams params;
  params.sound = m_queue;
  params.priority = kVoicePriority;
  params.loop = false;
  params.gain = gain;
  m_voice = Audio_SoundPlay(params);
}

bool EngineVideoSound::EnsureQueue() {
  if (m_queue != -1) return true;
  m_queue = Audio_QueueCreate(kQueueFormatS16, kVideoSoundRate, kQueueStereo, false);
  if (m_queue == -1) return false;  // no audio system: the sound is dropped
  if (!m_buffersMade) {
    for (int32_t& id : m_buffers) id = Buffer_Create(kVideoSoundChunkBytes, kFastBuffer, 1);
    m_buffersMade = true;
    m_nextBuffer = 0;
  }
  return true;
}

int32_t EngineVideoSound::QueuedChunks() { return m_queue == -1 ? 0 : Audio_QueueGetNumBuffers(m_queue); }

void EngineVideoSound::QueueChunk(const uint8_t* bytes, int32_t length, bool paused, double gain) {
  if (!EnsureQueue()) return;
  const int32_t id = m_buffers[m_nextBuffer];
  // The mask wraps the index because the ring size is a power of two: 63 + 1 = 64, and 64 & 63 =
  // 0. A buffer comes round again after 64 chunks, so callers keep QueuedChunks() below that.
  m_nextBuffer = (m_nextBuffer + 1) & (kVideoSoundRingSize - 1);
  IBuffer* buffer = Buffer_Get(id);
  if (buffer == nullptr || buffer->Data() == nullptr) return;
  const int32_t n = std::min(length, int32_t(buffer->size));
  std::memcpy(buffer->Data(), bytes, size_t(n));
  buffer->usedSize = uint32_t(n);  // the queue checks offset + length against it
  Audio_QueueBuffer(m_queue, id, 0, n);
  if (!paused && !VoicePlaying()) StartVoice(gain);
}

void EngineVideoSound::SetGain(double gain) {
  if (VoicePlaying()) Audio_SoundSetGain(m_voice, 1, float(gain));
}

// The voice is paused, not stopped: stopping a queue's voice releases the
// buffers still waiting in it, and the sound would skip ahead on resume.
void EngineVideoSound::Pause() {
  if (VoicePlaying() && !Audio_SoundIsPaused(m_voice)) Audio_SoundPause(m_voice);
}

void EngineVideoSound::Resume(double gain) {
  if (m_voice != -1 && Audio_SoundIsPaused(m_voice)) {
    Audio_SoundSetGain(m_voice, 1, float(gain));
    Audio_SoundResume(m_voice);
    return;
  }
  // Serves chunks queued while paused, for which QueueChunk started no voice.
  if (m_queue != -1 && !VoicePlaying()) StartVoice(gain);
}

void EngineVideoSound::Restart() {
  if (VoicePlaying()) Audio_SoundStop(m_voice);
  m_voice = -1;
  if (m_queue != -1) {
    Audio_QueueFree(m_queue);
    // If this fails, m_queue is -1 and EnsureQueue tries again at the next chunk, without making
    // the buffers a second time.
    m_queue = Audio_QueueCreate(kQueueFormatS16, kVideoSoundRate, kQueueStereo, false);
  }
}
