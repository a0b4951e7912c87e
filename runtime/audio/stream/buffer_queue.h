// The hand-over point between a stream's decoder and the source that plays it:
// two 16 KiB sample blocks, each bound to its own AL buffer, circulate between a
// free list (the decoder fills) and a ready list (the source queues). Flags: 1 end
// of data, 2 decoder done, 4 consumer done; with 2 and 4 set the queue goes back to
// its pool. Every operation holds the queue's (recursive) lock.
#pragma once

#include <cstdint>
#include <deque>

#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/host/qkal_sync.h"

class BufferQueuePool;
struct SoundRecord;

class BufferQueue {
 public:
  static constexpr uint32_t kBlockBytes = 16384;
  static constexpr int32_t kEndOfData = 1, kDecoderDone = 2, kConsumerDone = 4;

  explicit BufferQueue(BufferQueuePool* pool);
  ~BufferQueue();
  BufferQueue(const BufferQueue&) = delete;
  BufferQueue& operator=(const BufferQueue&) = delete;

  AudioDataBuffer* AcquireFreeBuffer();
  void SubmitBuffer(AudioDataBuffer* block);
  void ReturnFreeBuffer(AudioDataBuffer* block);
  AudioDataBuffer* PopReadyBuffer();
  void ReturnBufferById(int32_t bufferId);
  void RecycleReadyBuffers();
  int32_t GetFlags() const;
  void SetFlags(int32_t bits);
  void ClearEndOfData();
  bool IsClosed() const;
  void NameBuffers(const char* name);
  void Reset();

  // For inspection: the blocks on each list, front first.
  std::deque<AudioDataBuffer*> FreeList() const;
  std::deque<AudioDataBuffer*> ReadyList() const;
  AudioDataBuffer* Block(int i) { return &m_blocks[i]; }

 private:
  BufferQueuePool* m_pool;
  uint8_t* m_memory;
  std::deque<AudioDataBuffer*> m_free;
  std::deque<AudioDataBuffer*> m_ready;
  AudioDataBuffer m_blocks[2];
  mutable QkALMutex m_lock;
  int32_t m_flags = 0;
};
