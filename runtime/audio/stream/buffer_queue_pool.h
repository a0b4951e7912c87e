// Recycled buffer queues for streamed voices, so that starting one allocates no
// sample memory. Lock order: a queue's lock, then the pool's.
#pragma once

#include <deque>
#include <vector>

#include "runtime/audio/host/qkal_sync.h"

class BufferQueue;

class BufferQueuePool {
 public:
  static constexpr int kInitialQueues = 64;

  BufferQueuePool();
  ~BufferQueuePool();
  BufferQueuePool(const BufferQueuePool&) = delete;
  BufferQueuePool& operator=(const BufferQueuePool&) = delete;

  BufferQueue* Acquire();
  void Release(BufferQueue* queue);
  // Keeps exactly count queues, every one of them reset and free.
  void Resize(size_t count);

  size_t FreeCount();
  size_t OwnedCount();

 private:
  std::deque<BufferQueue*> m_free;
  std::vector<BufferQueue*> m_all;
  QkALMutex m_lock;
};
