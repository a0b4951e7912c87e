// Byte ring buffer between the capture thread and the library's audio inputs. At
// most capacity - 1 bytes are held, so equal indices always mean empty; what does
// not fit is dropped.
#pragma once

#include <cstdint>

#include "runtime/audio/host/qkal_sync.h"

class CaptureRingBuffer {
 public:
  explicit CaptureRingBuffer(uint32_t capacity);
  ~CaptureRingBuffer();
  CaptureRingBuffer(const CaptureRingBuffer&) = delete;
  CaptureRingBuffer& operator=(const CaptureRingBuffer&) = delete;

  uint32_t Write(const void* bytes, uint32_t length);
  uint32_t Read(void* destination, uint32_t length);
  uint32_t GetReadable();
  uint32_t GetWritable();

 private:
  uint32_t Stored() const { return (m_capacity + m_write - m_read) % m_capacity; }
  QkALMutex m_lock;
  uint8_t* m_storage;
  uint32_t m_capacity;
  uint32_t m_read = 0;
  uint32_t m_write = 0;
};
