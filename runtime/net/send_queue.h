// What a stream socket could not send at once. A script's sends never wait for
// the peer: what the system does not take now waits here, in order, and goes
// as the peer reads. The bytes live in one block from the memory manager; a
// refused allocation is answered, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>

class SendQueue {
 public:
  SendQueue() = default;
  ~SendQueue();
  SendQueue(const SendQueue&) = delete;
  SendQueue& operator=(const SendQueue&) = delete;

  size_t Held() const { return m_end - m_start; }
  bool Empty() const { return m_end == m_start; }
  // Keeps the bytes behind what waits; false (nothing kept) when memory is refused.
  bool Append(const uint8_t* bytes, size_t count);
  // Sends what the descriptor takes now without waiting: the bytes that went,
  // or -1 when the socket failed (what waits is dropped then).
  int64_t Drain(int descriptor, int flags);
  void Clear();

 private:
  uint8_t* m_bytes = nullptr;
  size_t m_capacity = 0;
  size_t m_start = 0;  // the first byte still to go
  size_t m_end = 0;
};
