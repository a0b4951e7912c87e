#include "runtime/audio/stream/buffer_queue_pool.h"

#include "runtime/audio/stream/buffer_queue.h"

BufferQueuePool::BufferQueuePool() {
  for (int i = 0; i < kInitialQueues; ++i) {
    auto* q = new BufferQueue(this);
    m_all.push_back(q);
    m_free.push_back(q);
  }
}

BufferQueuePool::~BufferQueuePool() {
  for (BufferQueue* q : m_all) delete q;
}

BufferQueue* BufferQueuePool::Acquire() {
  {
    QkALLock hold(m_lock);
    if (!m_free.empty()) {
      BufferQueue* q = m_free.front();
      m_free.pop_front();
      return q;
    }
  }
  auto* q = new BufferQueue(this);  // made outside the lock: it makes AL buffers
  QkALLock hold(m_lock);
  m_all.push_back(q);
  return q;
}

void BufferQueuePool::Release(BufferQueue* queue) {
  queue->Reset();
  QkALLock hold(m_lock);
  m_free.push_back(queue);
}

// A queue whose voice stopped before its decoder finished keeps flag 4; handing it
// to a new voice unreset would give that voice no data, so every queue is reset.
// The queues are reset outside the pool's lock (a queue's lock is never taken
// under it).
void BufferQueuePool::Resize(size_t count) {
  std::vector<BufferQueue*> kept;
  {
    QkALLock hold(m_lock);
    m_free.clear();
    while (m_all.size() > count) {
      delete m_all.back();
      m_all.pop_back();
    }
    kept = m_all;
  }
  while (kept.size() < count) kept.push_back(new BufferQueue(this));
  for (BufferQueue* q : kept) q->Reset();
  QkALLock hold(m_lock);
  m_all = kept;
  m_free.assign(kept.begin(), kept.end());
}

size_t BufferQueuePool::FreeCount() {
  QkALLock hold(m_lock);
  return m_free.size();
}
size_t BufferQueuePool::OwnedCount() {
  QkALLock hold(m_lock);
  return m_all.size();
}
