/*
 * Handles the contended side of the lock: a thread marks the state word, sleeps on it in the
 * kernel, and competes again after each wake-up.
 */
#include "runtime/platform/rwlock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

void RWLock::WaitWhile(uint32_t value) {
  // Returns at once when the word no longer holds `value`; callers re-check.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_state), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

// Wakes everyone, as the word does not tell waiting readers from writers.
void RWLock::WakeAll() {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_state), FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr, nullptr, 0);
}

void RWLock::WriteLockSlow() {
  for (;;) {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    if ((s & ~kWaiters) == 0) {
      // Keep the waiters mark: others may still sleep, and our unlock must wake them.
      if (m_state.compare_exchange_weak(s, kWriter | kWaiters, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
        return;
      }
      continue;
    }
    // The mark must be set before sleeping, or the unlocking thread would not know to wake anyone.
    if (!(s & kWaiters) &&
        !m_state.compare_exchange_weak(s, s | kWaiters, std::memory_order_relaxed)) {
      continue;
    }
    WaitWhile(s | kWaiters);
  }
}

void RWLock::ReadLockSlow() {
  for (;;) {
    uint32_t s = m_state.load(std::memory_order_relaxed);
    // Readers also wait behind the mark: with two readers inside and a writer asleep, a third
    // reader queues instead of prolonging the read phase.
    if ((s & (kWriter | kWaiters)) == 0) {
      if (m_state.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
      continue;
    }
    if (!(s & kWaiters) &&
        !m_state.compare_exchange_weak(s, s | kWaiters, std::memory_order_relaxed)) {
      continue;
    }
    WaitWhile(s | kWaiters);
  }
}
