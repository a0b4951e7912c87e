/*
 * Moves bytes through a circular block in at most two copies, one up to the block's end and one
 * from its start. Write, Read and the two counts take the same lock, so one thread can fill the
 * ring while another empties it.
 */
#include "runtime/audio/device/capture_ring_buffer.h"

#include <algorithm>
#include <cstring>

CaptureRingBuffer::CaptureRingBuffer(uint32_t capacity)
    : m_storage(static_cast<uint8_t*>(QkAL_Alloc(std::max(capacity, 1u)))),
      // Without its block the ring holds nothing: one byte of capacity is none to use.
      m_capacity(m_storage != nullptr ? std::max(capacity, 1u) : 1u) {}

CaptureRingBuffer::~CaptureRingBuffer() { QkAL_Free(m_storage); }

uint32_t CaptureRingBuffer::Write(const void* bytes, uint32_t length) {
  QkALLock hold(m_lock);
  if (m_storage == nullptr) return 0;  // its block could not be had: nothing is kept
  uint32_t n = std::min(length, m_capacity - 1 - Stored());
  // With capacity 10, write index 8 and 5 bytes to store, two bytes go to indices 8 and 9, three
  // to 0 to 2, and the index becomes 3.
  uint32_t first = std::min(n, m_capacity - m_write);
  std::memcpy(m_storage + m_write, bytes, first);
  std::memcpy(m_storage, static_cast<const uint8_t*>(bytes) + first, n - first);
  m_write = (m_write + n) % m_capacity;
  return n;
}

uint32_t CaptureRingBuffer::Read(void* destination, uint32_t length) {
  QkALLock hold(m_lock);
  if (m_storage == nullptr) return 0;
  uint32_t n = std::min(length, Stored());
  uint32_t first = std::min(n, m_capacity - m_read);
  std::memcpy(destination, m_storage + m_read, first);
  std::memcpy(static_cast<uint8_t*>(destination) + first, m_storage, n - first);
  m_read = (m_read + n) % m_capacity;
  return n;
}

uint32_t CaptureRingBuffer::GetReadable() {
  QkALLock hold(m_lock);
  return Stored();
}
uint32_t CaptureRingBuffer::GetWritable() {
  QkALLock hold(m_lock);
  // Without a block the capacity is 1, so this is 0.
  return m_capacity - 1 - Stored();
}
