/*
 * Passes two sample blocks back and forth between a decoder and the source playing them. A filled
 * block goes from AcquireFreeBuffer through SubmitBuffer to PopReadyBuffer, and ReturnBufferById
 * frees it again; ReturnFreeBuffer takes back one that was not submitted. A block in a caller's
 * hands is on neither list. Once either side is done, no more blocks are handed out, and when both
 * are, the queue returns to its pool.
 */
#include "runtime/audio/stream/buffer_queue.h"

#include <algorithm>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/host/al_error_check.h"
#include "runtime/audio/stream/buffer_queue_pool.h"

namespace {
constexpr const char* kFile = "QkAL/src/BufferQueue";
}

BufferQueue::BufferQueue(BufferQueuePool* pool)
    : m_pool(pool), m_memory(static_cast<uint8_t*>(QkAL_Alloc(2 * kBlockBytes))) {
  int32_t ids[2] = {0, 0};
  qkalGenBuffers(2, ids);
  Audio_CheckALError("Generating buffers", kFile, "BufferQueue", 12);
  for (int i = 0; i < 2; ++i) {
    if (m_memory == nullptr) {
      // Without its memory the queue hands out no block: nothing decodes into it.
      m_blocks[i] = AudioDataBuffer(nullptr, 0, ids[i]);
      continue;
    }
    m_blocks[i] = AudioDataBuffer(m_memory + i * kBlockBytes, kBlockBytes, ids[i]);
    m_free.push_back(&m_blocks[i]);
  }
}

BufferQueue::~BufferQueue() {
  int32_t ids[2] = {m_blocks[0].GetBufferId(), m_blocks[1].GetBufferId()};
  qkalDeleteBuffers(2, ids);
  Audio_CheckALError("Deleting buffers", kFile, "~BufferQueue", 34);
  QkAL_Free(m_memory);
}

AudioDataBuffer* BufferQueue::AcquireFreeBuffer() {
  QkALLock hold(m_lock);
  // IsClosed takes the same lock again through GetFlags, so the mutex has to be recursive.
  if (m_free.empty() || IsClosed()) return nullptr;
  AudioDataBuffer* block = m_free.front();
  m_free.pop_front();
  return block;
}

void BufferQueue::SubmitBuffer(AudioDataBuffer* block) {
  QkALLock hold(m_lock);
  // A block finished after either side closed goes straight back to the free list, so it is never
  // queued for playing.
  if (IsClosed()) {
    block->Reset();
    m_free.push_back(block);
  } else {
    m_ready.push_back(block);
  }
}

void BufferQueue::ReturnFreeBuffer(AudioDataBuffer* block) {
  QkALLock hold(m_lock);
  block->Reset();
  m_free.push_back(block);
}

AudioDataBuffer* BufferQueue::PopReadyBuffer() {
  QkALLock hold(m_lock);
  if (m_ready.empty()) return nullptr;
  AudioDataBuffer* block = m_ready.front();
  m_ready.pop_front();
  return block;
}

// Finds the block by its AL buffer id; an unknown id changes nothing. The block must not be on a
// list already, as duplicates are not checked.
void BufferQueue::ReturnBufferById(int32_t bufferId) {
  QkALLock hold(m_lock);
  for (AudioDataBuffer& block : m_blocks) {
    if (block.GetBufferId() != bufferId) continue;
    block.Reset();
    m_free.push_back(&block);
    return;
  }
}

void BufferQueue::RecycleReadyBuffers() {
  QkALLock hold(m_lock);
  while (!m_ready.empty()) {
    AudioDataBuffer* block = m_ready.front();
    m_ready.pop_front();
    block->Reset();
    m_free.push_back(block);
  }
}

int32_t BufferQueue::GetFlags() const {
  QkALLock hold(m_lock);
  return m_flags;
}

void BufferQueue::SetFlags(int32_t bits) {
  QkALLock hold(m_lock);
  // From flags 2, setting 4 gives 6 and releases the queue; setting 4 again while they are still 6
  // does not. Release resets the queue under this same lock, which clears the flags.
  bool wasReleased = (m_flags & (kDecoderDone | kConsumerDone)) == (kDecoderDone | kConsumerDone);
  m_flags |= bits;
  bool released = (m_flags & (kDecoderDone | kConsumerDone)) == (kDecoderDone | kConsumerDone);
  // Only the bit that completes the pair hands the queue back, so it goes back once.
  if (released && !wasReleased && m_pool) m_pool->Release(this);
}

void BufferQueue::ClearEndOfData() {
  QkALLock hold(m_lock);
  m_flags &= ~kEndOfData;
}

bool BufferQueue::IsClosed() const { return (GetFlags() & (kDecoderDone | kConsumerDone)) != 0; }

void BufferQueue::NameBuffers(const char* name) {
  for (AudioDataBuffer& block : m_blocks) qkalBufferSetName(block.GetBufferId(), name);
}

// Rebuilds the free list from both blocks, wherever they were, so no caller may still hold one.
void BufferQueue::Reset() {
  QkALLock hold(m_lock);
  m_free.clear();
  m_ready.clear();
  for (AudioDataBuffer& block : m_blocks) {
    block.Reset();
    if (m_memory != nullptr) m_free.push_back(&block);
  }
  m_flags = 0;
}

std::deque<AudioDataBuffer*> BufferQueue::FreeList() const {
  QkALLock hold(m_lock);
  return m_free;
}
std::deque<AudioDataBuffer*> BufferQueue::ReadyList() const {
  QkALLock hold(m_lock);
  return m_ready;
}
