// Reader-writer lock on a single futex word. The engine takes it in write mode on
// every pool operation, so the uncontended paths are one atomic operation each;
// waiting threads sleep in the kernel.
#pragma once

#include <atomic>
#include <cstdint>

class RWLock {
 public:
  // Constant-initialised, so static locks work before any constructor has run
  // (the memory manager is entered from static initialisers).
  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;
  RWLock& operator=(const RWLock&) = delete;

  // Resets the lock to unlocked (for storage from malloc).
  void Init() { m_state.store(0, std::memory_order_relaxed); }

  void WriteLock() {
    uint32_t expected = 0;
    if (!m_state.compare_exchange_strong(expected, kWriter, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
      WriteLockSlow();
    }
  }

  void ReadLock() {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    if ((s & (kWriter | kWaiters)) != 0 ||
        !m_state.compare_exchange_strong(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      ReadLockSlow();
    }
  }

  bool TryWriteLock() {
    uint32_t expected = 0;
    return m_state.compare_exchange_strong(expected, kWriter, std::memory_order_acquire,
                                           std::memory_order_relaxed);
  }

  void Unlock() {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    if (s & kWriter) {
      if (m_state.exchange(0, std::memory_order_release) & kWaiters) WakeAll();
      return;
    }
    uint32_t prev = m_state.fetch_sub(1, std::memory_order_release);
    if ((prev & kReaderMask) == 1 && (prev & kWaiters)) {
      uint32_t waiting = kWaiters;
      // Fails only when a writer took the lock meanwhile; it wakes the rest itself.
      if (m_state.compare_exchange_strong(waiting, 0, std::memory_order_relaxed)) WakeAll();
    }
  }

  void Destroy() {}

 private:
  static constexpr uint32_t kWriter = 1u << 31;
  static constexpr uint32_t kWaiters = 1u << 30;  // someone sleeps: unlock must wake
  static constexpr uint32_t kReaderMask = kWaiters - 1;

  void WriteLockSlow();
  void ReadLockSlow();
  void WaitWhile(uint32_t value);
  void WakeAll();

  // No destructor on purpose: static locks must stay usable by allocations made
  // from other static destructors at exit.
  std::atomic<uint32_t> m_state{0};
};

// Holds a lock in write mode for a scope.
class RWLockWriteGuard {
 public:
  explicit RWLockWriteGuard(RWLock& lock) : m_lock(lock) { m_lock.WriteLock(); }
  ~RWLockWriteGuard() { m_lock.Unlock(); }
  RWLockWriteGuard(const RWLockWriteGuard&) = delete;
  RWLockWriteGuard& operator=(const RWLockWriteGuard&) = delete;

 private:
  RWLock& m_lock;
};
