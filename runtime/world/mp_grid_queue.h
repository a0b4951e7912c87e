// The wave search's queue of cell indices: a ring whose capacity is a power of
// two, 4096 on first use and doubled (queued cells kept in order) when full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MPGrid_Queue {
 public:
  size_t Capacity() const { return m_ring.size(); }
  size_t Size() const { return m_size; }
  bool Empty() const { return m_size == 0; }
  void Reset() { m_head = m_tail = m_size = 0; }
  void Push(int32_t cell) {
    if (m_ring.empty()) m_ring.resize(4096);
    if (m_size == m_ring.size()) Grow();
    m_ring[m_tail] = cell;
    m_tail = (m_tail + 1) & (m_ring.size() - 1);
    ++m_size;
  }
  // Only when not empty.
  int32_t Pop() {
    const int32_t cell = m_ring[m_head];
    m_head = (m_head + 1) & (m_ring.size() - 1);
    --m_size;
    return cell;
  }

 private:
  // Doubles the ring, keeping the queued cells in order from the start.
  void Grow() {
    std::vector<int32_t> bigger(m_ring.size() * 2);
    for (size_t i = 0; i < m_size; ++i) bigger[i] = m_ring[(m_head + i) & (m_ring.size() - 1)];
    m_ring.swap(bigger);
    m_head = 0;
    m_tail = m_size;
  }

  std::vector<int32_t> m_ring;
  size_t m_head = 0, m_tail = 0, m_size = 0;
};
