// Engine threads. Every engine thread is a Thread: it carries a wake signal so a
// sleeping worker can be woken, and a terminate-requested flag guarded by its owner's
// "TermMutex" that the thread body polls. The main thread is recognised by a
// thread-local marker.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

class Mutex;

using ThreadFunction = void (*)(void* arg);

// The wake signal: a recursive mutex, its condition variable and how many levels of
// the mutex the thread holds.
struct ThreadWakeSignal {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  std::atomic<int32_t> depth{0};
};

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread running function(passSelf ? this : userData). The name labels
  // the thread for debuggers (first 15 characters); flag is accepted and unused.
  // False when the thread could not be created (running stays false).
  bool Start(ThreadFunction function, void* userData, const char* name, bool flag = false);
  void Join();

  void LockWake();
  void UnlockWake();
  // Waits for Wake: 0 when woken, 1 on time-out, -1 on another error. A negative
  // time-out (microseconds) waits for ever. The wake lock is not held on return,
  // however many levels the caller held before.
  int WaitForWake(int64_t timeoutMicroseconds);
  // Wakes the thread when it is waiting; a wake sent while it is not is lost.
  void Wake();
  void FreeWakeSignal();

  // The terminate request, read and written under the terminate mutex.
  void RequestTerminate();
  bool TerminateRequested();

  // The owner's whole stop sequence: wake, request terminate, join, free the wake
  // signal, delete the terminate mutex and the thread.
  static void StopAndDelete(Thread* thread);

  static void Sleep(int milliseconds);
  static unsigned HardwareConcurrency();

  pthread_t handle{};
  int32_t createResult = 0;
  bool terminateRequested = false;
  std::atomic<bool> running{false};
  bool passSelf = false;
  void* userData = nullptr;
  ThreadFunction function = nullptr;
  Mutex* terminateMutex = nullptr;  // "TermMutex", created by the owner before Start
  std::atomic<int32_t> waiting{0};
  ThreadWakeSignal* wakeSignal = nullptr;

 private:
  static void* ThreadMain(void* self);
  bool m_joinable = false;
};

// Main-thread marker (0x1337c0de in the thread-local word of the main thread).
void Thread_MarkMainThread();
bool Thread_IsMainThread();
// On any other thread prints "THREAD SAFETY ERROR, ..." with the text; does not stop.
void Thread_CheckMainThread(const char* text);
