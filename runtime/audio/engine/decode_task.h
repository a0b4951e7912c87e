// The decoding of one streamed or compressed voice: the task owns the voice's
// stream and fills the voice's buffer queue, from which its source plays. The
// engine thread makes tasks and sends them messages; a decode worker runs them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class BufferQueue;
class CompressedAudioStream;
struct SoundRecord;
struct AudioNoise;

class DecodeTask {
 public:
  enum State : int32_t { kNew = 0, kOpening = 1, kDecoding = 2, kFinished = 3, kFailed = 4 };
  enum Message : int32_t { kSetLooping = 0, kSetLoopStart = 1, kSetLoopEnd = 2, kSeek = 3, kStop = 4 };

  // Takes a queue from the engine, names its buffers after the sound, gives it to
  // the voice's source and queues the voice's loop settings and start position.
  // Without an engine the task has no stream and has failed.
  DecodeTask(const SoundRecord* sound, const AudioNoise* voice);
  ~DecodeTask();
  DecodeTask(DecodeTask&&) noexcept;
  DecodeTask& operator=(DecodeTask&&) noexcept;
  DecodeTask(const DecodeTask&) = delete;
  DecodeTask& operator=(const DecodeTask&) = delete;

  void Start();
  void CheckOpen();
  void Update();
  // Applies the pending messages, oldest first, while the stream is playable.
  void ProcessMessages();
  void PostMessage(int32_t kind, double value);

  int32_t GetState() const { return m_state; }
  bool IsFinished() const { return m_state == kFinished || m_state == kFailed; }
  int32_t GetVoiceId() const { return m_voiceId; }
  std::string GetError() const;
  CompressedAudioStream* GetStream() const { return m_stream.get(); }
  BufferQueue* GetQueue() const { return m_queue; }

 private:
  struct PendingMessage {
    int32_t kind;
    double value;
  };
  // One producer pass over the queue's free blocks.
  void Fill();

  std::unique_ptr<CompressedAudioStream> m_stream;
  BufferQueue* m_queue = nullptr;
  int32_t m_state = kNew;
  std::deque<PendingMessage> m_messages;
  int32_t m_voiceId = 0;
};
