// A stream turns one sound's stored data into blocks of PCM frames: format,
// length, read position, loop region and state (0 closed, 1 opening, 2 open,
// 3 ended, 4 failed). The owner closes (or fails) a stream before deleting it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/audio/stream/audio_stream_info.h"

class AudioDataBuffer;

class CompressedAudioStream {
 public:
  enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kEnded = 3, kFailed = 4 };

  CompressedAudioStream() = default;
  CompressedAudioStream(const void* data, int64_t size) : m_source(const_cast<void*>(data)), m_sourceSize(size) {}
  virtual ~CompressedAudioStream() = default;
  CompressedAudioStream(const CompressedAudioStream&) = delete;
  CompressedAudioStream& operator=(const CompressedAudioStream&) = delete;

  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Fail(const char* text) = 0;
  virtual void Read(AudioDataBuffer* block) = 0;
  virtual void Seek(double seconds) = 0;

  void SetLooping(bool looping);
  void SetLoopStart(double seconds);
  void SetLoopEnd(double seconds);
  int32_t GetState() const { return m_state.load(); }
  bool IsPlayable() const { return GetState() == kOpen || GetState() == kEnded; }
  bool IsInLoop() const { return m_loopStart <= m_position && m_position < m_loopEnd; }
  const std::string& GetError() const { return m_error; }
  void UpdateEndState();

  int64_t GetLength() const { return m_length; }
  int64_t GetPosition() const { return m_position; }
  int64_t GetLoopStart() const { return m_loopStart; }
  int64_t GetLoopEnd() const { return m_loopEnd; }
  bool GetLooping() const { return m_looping; }
  AudioStreamInfo GetStreamInfo() const { return m_info; }

 protected:
  // The WAV header reader sets a stream's frame counts from the data chunk.
  friend class WavReader;
  void* m_source = nullptr;
  int64_t m_sourceSize = 0;
  int64_t m_length = 0;
  int64_t m_memoryCursor = 0;
  int64_t m_position = 0;
  int64_t m_loopStart = 0;
  int64_t m_loopEnd = 0;
  bool m_looping = false;
  AudioStreamInfo m_info;
  // Written by whichever thread completes the open, read by the decoder.
  std::atomic<int32_t> m_state{kClosed};
  std::string m_error;
};
