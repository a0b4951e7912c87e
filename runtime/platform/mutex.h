// Named recursive mutex over POSIX threads. The name documents the lock at its
// creation site and is not stored.
#pragma once

#include <pthread.h>

class Mutex {
 public:
  explicit Mutex(const char* name) { Init(name); }
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Same as the constructor, for objects whose storage came from malloc.
  void Init(const char* name);
  // True when the lock was taken. The same thread may take it again.
  bool Lock();
  // Releases one level.
  void Unlock();

 private:
  pthread_mutex_t m_mutex;
};

// Holds a Mutex for a scope.
class MutexGuard {
 public:
  explicit MutexGuard(Mutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~MutexGuard() { m_mutex.Unlock(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  Mutex& m_mutex;
};
