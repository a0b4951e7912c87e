/*
 * Wraps a pthread with a wake signal, a polled stop request and a main-thread check. Start builds
 * the signal and then the thread, whose entry ThreadMain runs the body and clears running at its
 * end. WaitForWake and Wake meet on the waiting flag, which both change under the wake mutex.
 * StopAndDelete joins before it frees anything, since the body may use the signal and the
 * terminate mutex up to its end.
 */
#include "runtime/platform/thread.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "runtime/platform/console.h"
#include "runtime/platform/mutex.h"

namespace {
// Each thread starts with its own zero, so a thread counts as main once it has itself called
// Thread_MarkMainThread.
thread_local uint32_t t_mainThreadMarker = 0;
constexpr uint32_t kMainThreadMarker = 0x1337c0de;
}  // namespace

void Thread_MarkMainThread() { t_mainThreadMarker = kMainThreadMarker; }

bool Thread_IsMainThread() { return t_mainThreadMarker == kMainThreadMarker; }

void Thread_CheckMainThread(const char* text) {
  if (Thread_IsMainThread()) return;
  g_Console->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n",
                    text ? text : "");
}

void* Thread::ThreadMain(void* arg) {
  auto* self = static_cast<Thread*>(arg);
  // passSelf is read here on the new thread, so the owner must set it before Start.
  self->function(self->passSelf ? self : self->userData);
  self->running.store(false);
  return nullptr;
}

bool Thread::Start(ThreadFunction fn, void* data, const char* name, bool) {
  function = fn;
  userData = data;
  // Set before the thread exists: a short body could otherwise clear the flag first and have it
  // set again after its end.
  running.store(true);

  // The signal exists before the body runs: a fresh worker may wait for a wake at once.
  wakeSignal = new ThreadWakeSignal;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (pthread_mutex_init(&wakeSignal->mutex, &attr) != 0)
    g_Console->Output("Error creating thread wake mutex\n");
  pthread_mutexattr_destroy(&attr);
  // Deadlines are on the real-time clock (the condition variable's default).
  if (pthread_cond_init(&wakeSignal->cond, nullptr) != 0)
    g_Console->Output("Error creating thread wake condition variable\n");
  wakeSignal->depth.store(0);

  createResult = pthread_create(&handle, nullptr, &Thread::ThreadMain, this);
  // On failure the wake signal stays allocated until FreeWakeSignal or StopAndDelete.
  if (createResult != 0) {
    running.store(false);
    return false;
  }
  m_joinable = true;
  if (name) {
    // Linux refuses names over 16 bytes with the NUL, and strncpy adds no NUL when it fills the
    // space: "AudioStreamingWorker" becomes "AudioStreamingW".
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(handle, shortName);
  }
  return true;
}

void Thread::Join() {
  if (!m_joinable) return;
  pthread_join(handle, nullptr);
  m_joinable = false;
}

void Thread::LockWake() {
  pthread_mutex_lock(&wakeSignal->mutex);
  wakeSignal->depth.fetch_add(1);
}

void Thread::UnlockWake() {
  wakeSignal->depth.fetch_sub(1);
  pthread_mutex_unlock(&wakeSignal->mutex);
}

int Thread::WaitForWake(int64_t timeoutMicroseconds) {
  LockWake();
  // The wait must release the mutex completely, even when the caller held it.
  while (wakeSignal->depth.load() > 1) UnlockWake();
  waiting.store(1);
  timespec deadline{};
  if (timeoutMicroseconds >= 0) {
    clock_gettime(CLOCK_REALTIME, &deadline);
    // Carries whole seconds out of the nanoseconds, which must stay below 1000000000. With tv_nsec
    // at 800000000 and a time-out of 1500000, ns is 1300000000: tv_sec grows by 1 + 1 and tv_nsec
    // becomes 300000000.
    int64_t ns = deadline.tv_nsec + (timeoutMicroseconds % 1000000) * 1000;
    deadline.tv_sec += time_t(timeoutMicroseconds / 1000000 + ns / 1000000000);
    deadline.tv_nsec = long(ns % 1000000000);
  }
  // Wake clears the waiting flag; a return with it still set is spurious.
  int rc = 0;
  while (rc == 0 && waiting.load()) {
    rc = timeoutMicroseconds < 0 ? pthread_cond_wait(&wakeSignal->cond, &wakeSignal->mutex)
                                 : pthread_cond_timedwait(&wakeSignal->cond, &wakeSignal->mutex, &deadline);
  }
  waiting.store(0);
  UnlockWake();
  if (rc == 0) return 0;
  return rc == ETIMEDOUT ? 1 : -1;
}

void Thread::Wake() {
  LockWake();
  // The waiter cannot read the flag before UnlockWake releases the mutex, so it finds it cleared
  // although the signal goes out first.
  if (waiting.load()) {
    pthread_cond_signal(&wakeSignal->cond);
    waiting.store(0);
  }
  UnlockWake();
}

void Thread::FreeWakeSignal() {
  if (!wakeSignal) return;
  pthread_cond_destroy(&wakeSignal->cond);
  pthread_mutex_destroy(&wakeSignal->mutex);
  delete wakeSignal;
  wakeSignal = nullptr;
}

void Thread::RequestTerminate() {
  if (terminateMutex) terminateMutex->Lock();
  terminateRequested = true;
  if (terminateMutex) terminateMutex->Unlock();
}

bool Thread::TerminateRequested() {
  if (terminateMutex) terminateMutex->Lock();
  bool requested = terminateRequested;
  if (terminateMutex) terminateMutex->Unlock();
  return requested;
}

void Thread::StopAndDelete(Thread* thread) {
  if (!thread) return;
  if (thread->wakeSignal) thread->Wake();
  thread->RequestTerminate();
  // Blocks until the body returns, so the body has to poll TerminateRequested and leave.
  thread->Join();
  thread->FreeWakeSignal();
  delete thread->terminateMutex;
  delete thread;
}

void Thread::Sleep(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec ts{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left into ts, so the retry sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

unsigned Thread::HardwareConcurrency() {
  unsigned n = std::thread::hardware_concurrency();
  // The library answers 0 when it cannot tell; the result here is at least 1.
  if (n == 0) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    n = online > 0 ? unsigned(online) : 1;
  }
  return n;
}
