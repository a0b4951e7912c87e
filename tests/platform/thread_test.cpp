/*
 * Exercises the mutex, the read-write lock, the Thread class and the main-thread check with real
 * threads and real time. Thread bodies are plain functions, so their data travels through one void
 * pointer, either the Thread itself or the user data given to Start. Results come back through
 * atomics or are read after a join, and threads from MakeThread are ended with
 * Thread::StopAndDelete. Time limits are wide, so that a busy machine does not fail a test.
 */
#include "runtime/platform/thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/capture_console.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <future>
#include <string>
#include <thread>

#include "runtime/platform/console.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/rwlock.h"
#include "runtime/platform/timing.h"

namespace {

using namespace std::chrono_literals;


// Runs fn on another thread; true when it finished within the limit.
template <class Fn>
bool FinishesWithin(Fn fn, std::chrono::milliseconds limit) {
  // The future of std::async waits for its task when destroyed. This function therefore returns
  // after fn has ended, even when the limit has passed, and what fn captured by reference stays
  // valid for it.
  auto done = std::async(std::launch::async, fn);
  return done.wait_for(limit) == std::future_status::ready;
}

TEST(MutexTest, RecursiveLockNeedsAsManyUnlocks) {
  Mutex mutex("TestMutex");
  EXPECT_TRUE(mutex.Lock());
  EXPECT_TRUE(mutex.Lock());  // the same thread again: no deadlock
  mutex.Unlock();
  // Still held once: another thread cannot take it yet.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    mutex.Lock();
    taken = true;
    mutex.Unlock();
  });
  // Gives the other thread time to reach Lock, where it must block on the one level still held
  // here.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken.load());
  // Has to come before the join, since the other thread cannot finish until the second level is
  // released.
  mutex.Unlock();  // now free
  other.join();
  EXPECT_TRUE(taken.load());
}

TEST(MutexTest, SerialisesWriters) {
  Mutex mutex("Counter");
  long counter = 0;
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        MutexGuard guard(mutex);
        // A plain long with a separate read and write, so overlapping threads would lose steps.
        // Four threads of 20000 steps must give exactly 80000.
        counter = counter + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(RWLockTest, WriteModeIsExclusive) {
  static RWLock lock;  // constant-initialised, like the memory manager's
  long counter = 0;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        RWLockWriteGuard guard(lock);
        // fetch_add returns the count before it, so anything but 0 means another thread was
        // inside. The matching fetch_sub runs before the guard releases the lock at the end of the
        // pass.
        if (inside.fetch_add(1) != 0) overlap = true;
        counter = counter + 1;
        inside.fetch_sub(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_EQ(counter, 80000);
}

TEST(RWLockTest, ReadersShareAndKeepWritersOut) {
  RWLock lock;
  lock.Init();
  lock.ReadLock();
  EXPECT_TRUE(FinishesWithin(
      [&] {
        lock.ReadLock();  // a second reader gets in
        lock.Unlock();
      },
      2000ms));
  // Starts as the opposite of what is expected, so the check passes through the value TryWriteLock
  // returned. A plain bool is enough because the join comes before the read.
  bool writerGotIn = true;
  std::thread([&] { writerGotIn = lock.TryWriteLock(); }).join();
  EXPECT_FALSE(writerGotIn);
  lock.Unlock();
  std::thread([&] {
    writerGotIn = lock.TryWriteLock();
    // Released by the thread that took it, which leaves the lock unheld for Destroy.
    if (writerGotIn) lock.Unlock();
  }).join();
  EXPECT_TRUE(writerGotIn);
  lock.Destroy();
}

// passSelf chooses what the body receives: the Thread itself, or the user data given to Start.
Thread* MakeThread(bool passSelf) {
  auto* thread = new Thread;
  thread->passSelf = passSelf;
  thread->terminateMutex = new Mutex("TermMutex");
  return thread;
}

TEST(ThreadTest, BodyPollsTheStopFlagAndStopsWhenAsked) {
  struct State {
    Thread* thread;
    std::atomic<int> passes{0};
    std::atomic<bool> sawSelf{false};
  } state;
  // Set before Start, because the body compares this pointer with the one it receives.
  state.thread = MakeThread(true);
  bool started = state.thread->Start(
      [](void* arg) {
        auto* self = static_cast<Thread*>(arg);
        auto* st = static_cast<State*>(self->userData);
        st->sawSelf = (self == st->thread);
        while (!self->TerminateRequested()) {
          st->passes.fetch_add(1);
          // Waits 2000 microseconds at most, so the stop flag is looked at again even if no wake
          // comes.
          self->WaitForWake(2000);
        }
      },
      &state, "Test Worker Thread");
  ASSERT_TRUE(started);
  EXPECT_TRUE(state.thread->running.load());
  while (state.passes.load() < 3) std::this_thread::sleep_for(1ms);
  // Copied so that the lambda does not go through state. The thread must have stopped before state
  // leaves the stack, as the body uses it until then.
  Thread* thread = state.thread;
  EXPECT_TRUE(FinishesWithin([thread] { Thread::StopAndDelete(thread); }, 5000ms));
  EXPECT_TRUE(state.sawSelf.load());
}

TEST(ThreadTest, UserDataIsPassedWhenNotPassingSelf) {
  Thread* thread = MakeThread(false);
  std::atomic<int> value{0};
  ASSERT_TRUE(thread->Start([](void* arg) { static_cast<std::atomic<int>*>(arg)->store(7); }, &value, "Data"));
  // The Thread object stays readable after Join, and StopAndDelete accepts a thread that has been
  // joined already.
  thread->Join();
  EXPECT_EQ(value.load(), 7);
  EXPECT_FALSE(thread->running.load()) << "running clears when the body returns";
  Thread::StopAndDelete(thread);
}

// A thread that only waits for a wake and records the result.
struct Waiter {
  Thread* thread = MakeThread(true);
  // In microseconds; a negative value waits without limit.
  int64_t timeout = 0;
  int lockLevels = 0;  // wake-lock levels held before the wait
  // In these tests 0 means woken and 1 means timed out; 99 shows that no wait has returned yet.
  std::atomic<int> result{99};
  std::atomic<int64_t> elapsed{0};
  std::atomic<int32_t> depthAfter{-1};

  // Set timeout and lockLevels before this call, since the body reads them without a lock.
  void Start() {
    thread->userData = this;
    ASSERT_TRUE(thread->Start(
        [](void* arg) {
          auto* self = static_cast<Thread*>(arg);
          auto* w = static_cast<Waiter*>(self->userData);
          for (int i = 0; i < w->lockLevels; ++i) self->LockWake();
          int64_t t0 = Timing_GetMicroseconds();
          w->result = self->WaitForWake(w->timeout);
          w->elapsed = Timing_GetMicroseconds() - t0;
          w->depthAfter = self->wakeSignal->depth.load();
        },
        this, "Waiter"));
  }
  // Call after Start and with a long or unlimited time-out: a wait that ended before this loop saw
  // it would leave the loop running.
  void WaitUntilWaiting() {
    while (!thread->waiting.load()) std::this_thread::sleep_for(1ms);
  }
};

TEST(ThreadTest, WaitForWakeTimesOut) {
  Waiter w;
  w.timeout = 200000;  // 0.2 s
  w.Start();
  w.thread->Join();
  EXPECT_EQ(w.result.load(), 1);
  EXPECT_GE(w.elapsed.load(), 195000);
  EXPECT_LT(w.elapsed.load(), 2000000);
  Thread::StopAndDelete(w.thread);
}

TEST(ThreadTest, WakeEndsTheWaitAtOnceEvenWhenTheWaiterHeldTheWakeLock) {
  for (int levels : {0, 1, 2}) {
    SCOPED_TRACE(levels);
    Waiter w;
    w.timeout = 10000000;  // 10 s: a wake must end it long before
    w.lockLevels = levels;
    w.Start();
    w.WaitUntilWaiting();
    // Sent once the thread is known to be waiting. At two levels the wait must give up both, or
    // this wake could not get through.
    w.thread->Wake();
    w.thread->Join();
    EXPECT_EQ(w.result.load(), 0);
    // Half the time-out, so a wait that merely ran out cannot pass.
    EXPECT_LT(w.elapsed.load(), 5000000);
    EXPECT_EQ(w.depthAfter.load(), 0) << "the wake lock is fully released on return";
    Thread::StopAndDelete(w.thread);
  }
}

TEST(ThreadTest, WaitWithoutTimeOutEndsOnWake) {
  Waiter w;
  w.timeout = -1;
  w.Start();
  w.WaitUntilWaiting();
  w.thread->Wake();
  w.thread->Join();
  EXPECT_EQ(w.result.load(), 0);
  Thread::StopAndDelete(w.thread);
}

TEST(ThreadTest, SleepAndHardwareConcurrency) {
  int64_t t0 = Timing_GetMicroseconds();
  Thread::Sleep(20);
  // Sleep takes milliseconds and the clock counts microseconds: 20 ms less 1 ms of tolerance.
  // There is no upper bound, since a sleep may run long.
  EXPECT_GE(Timing_GetMicroseconds() - t0, 19000);
  // The processors the system has online, as it reports them itself.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  ASSERT_GT(online, 0);
  EXPECT_EQ(Thread::HardwareConcurrency(), static_cast<unsigned>(online));
}

TEST(MainThreadMarkerTest, OnlyTheMarkedThreadPasses) {
  CaptureConsole console;
  Thread_MarkMainThread();
  EXPECT_TRUE(Thread_IsMainThread());
  Thread_CheckMainThread("here");
  EXPECT_TRUE(console.text.empty());
  bool otherIsMain = true;
  std::thread([&] {
    otherIsMain = Thread_IsMainThread();
    Thread_CheckMainThread("GC write barrier");
  }).join();
  EXPECT_FALSE(otherIsMain);
  // Compares the whole captured text, so it also shows that the check on the marked thread printed
  // nothing.
  EXPECT_EQ(console.text, "THREAD SAFETY ERROR, this code can only be executed on the main thread:\nGC write barrier\n");
}

}  // namespace
