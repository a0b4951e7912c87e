// Lock and thread holders through which all library code uses the host's mutex
// and thread tables. Every library lock is recursive (the host tables promise it).
#pragma once

#include <atomic>

#include "runtime/audio/host/qkal_host.h"

class QkALMutex {
 public:
  QkALMutex() : m_handle(QkALHost_Mutexes().create()) {}
  ~QkALMutex() {
    if (m_handle) QkALHost_Mutexes().destroy(m_handle);
  }
  QkALMutex(QkALMutex&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  QkALMutex(const QkALMutex&) = delete;
  QkALMutex& operator=(const QkALMutex&) = delete;

  void Lock() { QkALHost_Mutexes().lock(m_handle); }
  void Unlock() { QkALHost_Mutexes().unlock(m_handle); }

 private:
  void* m_handle;
};

// Holds a QkALMutex for a scope; released on every exit, exceptions included.
class QkALLock {
 public:
  explicit QkALLock(QkALMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
  ~QkALLock() { m_mutex.Unlock(); }
  QkALLock(const QkALLock&) = delete;
  QkALLock& operator=(const QkALLock&) = delete;

 private:
  QkALMutex& m_mutex;
};

class QkALThread {
 public:
  QkALThread() = default;
  ~QkALThread() { Join(); }
  QkALThread(QkALThread&& other) noexcept : m_handle(other.m_handle.exchange(nullptr)) {}
  QkALThread(const QkALThread&) = delete;
  QkALThread& operator=(const QkALThread&) = delete;

  // The thread may poll ShouldStop before the handle is stored: it then reads
  // "go on", which is right for a thread just started.
  void Start(QkALThreadBody function, void* argument) {
    m_handle.store(nullptr);
    void* handle = nullptr;
    QkALHost_Threads().create(&handle, function, argument);
    m_handle.store(handle);
  }
  // Asks the thread to stop, waits for it and empties the holder. The handle stays
  // readable until the thread has ended, since the thread polls it.
  void Join() {
    void* handle = m_handle.load();
    if (!handle) return;
    QkALHost_Threads().stopAndJoin(handle);
    m_handle.store(nullptr);
  }
  void Swap(QkALThread& other) noexcept { m_handle.store(other.m_handle.exchange(m_handle.load())); }
  bool ShouldStop() const {
    void* handle = m_handle.load();
    return handle && QkALHost_Threads().shouldStop(handle);
  }
  bool IsRunning() const { return m_handle.load() != nullptr; }
  static void Sleep(int milliseconds) { QkALHost_Threads().sleep(milliseconds); }

 private:
  std::atomic<void*> m_handle{nullptr};
};
