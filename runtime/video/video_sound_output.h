// Where a video's decoded sound goes: 44100 Hz stereo signed 16-bit chunks of at
// most kVideoSoundChunkBytes, queued in order and played by one voice. The engine
// output plays them through an audio play queue over a ring of 64 buffers; tests
// put a recorder in its place.
#pragma once

#include <cstdint>

constexpr int32_t kVideoSoundRate = 44100;
constexpr int32_t kVideoSoundFrameBytes = 4;  // stereo, 16-bit
constexpr int32_t kVideoSoundChunkBytes = 4096;
constexpr int32_t kVideoSoundRingSize = 64;

// Where in a block of `frames` decoded sound frames playing starts when the
// first skipSeconds of it lie before a seek target: a byte offset within the
// block, the whole block when the skip reaches past it.
int32_t VideoSound_SkipBytes(double skipSeconds, int32_t frames);

class VideoSoundOutput {
 public:
  virtual ~VideoSoundOutput() = default;
  // Chunks queued and not yet played; 0 before the first chunk.
  virtual int32_t QueuedChunks() = 0;
  // Queues one chunk (at most kVideoSoundChunkBytes); unless paused, starts the
  // voice at `gain` when none plays.
  virtual void QueueChunk(const uint8_t* bytes, int32_t length, bool paused, double gain) = 0;
  // Changes the gain of the playing voice, if any.
  virtual void SetGain(double gain) = 0;
  // Stops the voice; what is queued stays.
  virtual void Pause() = 0;
  // Starts the voice again when something is queued and none plays.
  virtual void Resume(double gain) = 0;
  // Stops the voice and drops everything queued (a seek).
  virtual void Restart() = 0;
};

// The engine's play queue (created on the first chunk) and its voice.
class EngineVideoSound final : public VideoSoundOutput {
 public:
  EngineVideoSound() = default;
  ~EngineVideoSound() override;
  EngineVideoSound(const EngineVideoSound&) = delete;
  EngineVideoSound& operator=(const EngineVideoSound&) = delete;

  int32_t QueuedChunks() override;
  void QueueChunk(const uint8_t* bytes, int32_t length, bool paused, double gain) override;
  void SetGain(double gain) override;
  void Pause() override;
  void Resume(double gain) override;
  void Restart() override;

  int32_t QueueId() const { return m_queue; }
  int32_t VoiceId() const { return m_voice; }

 private:
  bool VoicePlaying() const;
  void StartVoice(double gain);
  bool EnsureQueue();

  int32_t m_queue = -1;
  int32_t m_buffers[kVideoSoundRingSize] = {};
  int32_t m_nextBuffer = 0;
  bool m_buffersMade = false;  // kept across a seek's new queue
  int32_t m_voice = -1;
};
