// The library's host tables, log and last-error text, thread holders, and the
// engine's implementations of the hooks.
#include <atomic>
#include <thread>

#include "audio_fixture.h"
#include "runtime/audio/host/audio_host.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/qkal_sync.h"
#include "runtime/platform/thread.h"
#include "support/capture_console.h"

using namespace audiotest;

namespace {

TEST(HostTables, IncompleteTableIsRefusedAndTheOldOneKept) {
  LogCatcher log;
  static const QkALLoggerFunctions broken{nullptr};
  EXPECT_EQ(QkAL_SetLogger(&broken), NullArgument);
  EXPECT_STREQ(QkAL_GetLastError(), "Required logging function was not supplied\n");
  QkAL_Log(4, "still here\n");
  EXPECT_TRUE(log.Has("4:still here\n"));
  // Only the second of the four entries is null, so one gap is enough for refusal.
  const QkALMutexFunctions mutexes{AudioHost_MutexCreate, nullptr, AudioHost_MutexLock, AudioHost_MutexUnlock};
  EXPECT_EQ(QkAL_SetMutexFunctions(&mutexes), NullArgument);
  EXPECT_STREQ(QkAL_GetLastError(), "Required mutex function was not supplied\n");
  const QkALAllocatorFunctions allocator{nullptr, nullptr, nullptr};
  EXPECT_EQ(QkAL_SetAllocator(&allocator), NullArgument);
  EXPECT_STREQ(QkAL_GetLastError(), "Required allocator function was not supplied\n");
}

TEST(HostTables, LogCutsLongTextsAndPassesPercentSignsAsText) {
  LogCatcher log;
  std::string longText(2000, 'x');
  QkAL_Log(5, "%s", longText.c_str());
  ASSERT_EQ(log.lines.size(), 1u);
  // The catcher stores level, colon and text, so "5:" gives two characters and 1023 of the 2000
  // x's survive the cut.
  EXPECT_EQ(log.lines[0].size(), 2 + 1023u);
  // The console receives a line at once only on the marked main thread; from another thread it
  // would wait for a flush.
  Thread_MarkMainThread();
  CaptureConsole console;
  // Taken as a format string, "% d" would be read as a conversion with no argument behind it, so
  // the text has to come out unchanged.
  AudioHost_Log(4, "100% done\n");
  EXPECT_EQ(console.text, "100% done\n");
}

TEST(HostTables, LinesLoggedOffTheMainThreadWaitForTheAudioTick) {
  Thread_MarkMainThread();
  CaptureConsole console;
  // A device thread's error and notice: neither reaches the script warning or
  // the console from that thread.
  std::thread device([] {
    AudioHost_Log(2, "device lost\n");
    AudioHost_Log(4, "Setting audio channel count to 2\n");
  });
  // Joining first means both lines have been logged before the console is checked, so the empty
  // text is no accident of timing.
  device.join();
  EXPECT_EQ(console.text, "");
  AudioHost_FlushLog();
  EXPECT_NE(console.text.find("Warning! - "), std::string::npos) << console.text;
  EXPECT_NE(console.text.find(" : device lost\n"), std::string::npos) << console.text;
  // The flush keeps the order of logging: the error came first and is printed first.
  EXPECT_LT(console.text.find("device lost"), console.text.find("Setting audio channel count to 2\n"));
  // On the main thread a line is handed on at once.
  console.text.clear();
  AudioHost_Log(5, "create queue 1\n");
  EXPECT_EQ(console.text, "create queue 1\n");
}

TEST(HostTables, DefaultAllocatorClearsAndIgnoresAlignment) {
  QkAL_SetAllocator(nullptr);
  // The alignment is 64 and the size 100, which is why the loop checks 100 bytes for zero.
  auto* p = static_cast<uint8_t*>(QkALHost_Allocator().allocateAligned(64, 100));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  QkAL_Free(p);
}

// Atomic because the worker counts while the test thread polls.
std::atomic<int> g_Rounds{0};
QkALThread* g_Holder = nullptr;

void CountUntilStopped(void*) {
  while (!g_Holder->ShouldStop()) {
    g_Rounds.fetch_add(1);
    QkALThread::Sleep(1);
  }
}

// Runs the same worker on the default thread functions and then on the engine's table, so both
// must honour the stop request in the same way.
TEST(HostThreads, EmptyHolderDoesNothingAndAStartedOneStopsWhenJoined) {
  QkALThread empty;
  EXPECT_FALSE(empty.ShouldStop());
  empty.Join();
  for (bool engine : {false, true}) {
    const QkALThreadFunctions table{AudioHost_ThreadCreate, AudioHost_ThreadStopAndJoin, AudioHost_ThreadSleep,
                                    AudioHost_ThreadShouldStop};
    QkAL_SetThreadFunctions(engine ? &table : nullptr);
    g_Rounds = 0;
    QkALThread thread;
    // Set before Start, because the worker dereferences g_Holder in its first loop test.
    g_Holder = &thread;
    thread.Start(CountUntilStopped, nullptr);
    while (g_Rounds.load() < 3) QkALThread::Sleep(1);
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    // Once Join has returned the worker must be gone, so the count may not move during another
    // five milliseconds.
    int after = g_Rounds.load();
    QkALThread::Sleep(5);
    EXPECT_EQ(g_Rounds.load(), after) << (engine ? "engine threads" : "default threads");
  }
  QkAL_SetThreadFunctions(nullptr);
}

// Two thousand sleeps of nothing: had each slept a millisecond (sleeps are
// never short) they would take two seconds at the least; returning at once
// they take microseconds, so the bound holds however busy the machine.
TEST(HostThreads, SleepOfZeroOrLessReturnsAtOnce) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    QkALThread::Sleep(0);
    QkALThread::Sleep(-5);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
}

TEST(HostFiles, EngineTableOpensThroughTheCallbacks) {
  // Static, so that the lambda below can set it without a capture; a capturing lambda would not
  // convert to a plain function pointer.
  static bool opened = false;
  QkALFileSystemFunctions files;
  AudioHost_FillFileTable(&files);
  // A missing file ends in the second callback, and open passes on what that callback returns.
  QkALResult r = files.open(
      "/nonexistent/file", nullptr, [](void*, void*) { return Ok; }, [](void*) { return Failed; });
  EXPECT_EQ(r, Failed);
  r = files.open(
      "/proc/self/status", nullptr,
      [](void* file, void*) {
        opened = true;
        // The success callback receives the open file and closes it itself before answering.
        AudioHost_FileClose(file);
        return Ok;
      },
      [](void*) { return Failed; });
  EXPECT_EQ(r, Ok);
  EXPECT_TRUE(opened);
}

}  // namespace
