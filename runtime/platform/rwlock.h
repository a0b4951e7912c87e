// Reader-writer lock over POSIX threads. The engine takes it in write mode only, as an
// exclusive lock; read mode exists for callers that want shared readers.
#pragma once

#include <pthread.h>

class RWLock {
 public:
  // Constant-initialised, so static locks work before any constructor has run
  // (the memory manager is entered from static initialisers).
  constexpr RWLock() = default;
  RWLock(const RWLock&) = delete;
  RWLock& operator=(const RWLock&) = delete;

  // Re-initialises the lock with default attributes (for storage from malloc).
  void Init() { pthread_rwlock_init(&m_lock, nullptr); }
  void WriteLock() { pthread_rwlock_wrlock(&m_lock); }
  void ReadLock() { pthread_rwlock_rdlock(&m_lock); }
  bool TryWriteLock() { return pthread_rwlock_trywrlock(&m_lock) == 0; }
  void Unlock() { pthread_rwlock_unlock(&m_lock); }
  void Destroy() { pthread_rwlock_destroy(&m_lock); }

 private:
  // No destructor on purpose: static locks must stay usable by allocations made
  // from other static destructors at exit.
  pthread_rwlock_t m_lock = PTHREAD_RWLOCK_INITIALIZER;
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
