/*
 * Keeps the host tables in force as process-wide globals and supplies the defaults they fall back
 * on. A setter checks a table's entries first and then copies it, so the caller's struct need not
 * outlive the call. The getters give access to the globals themselves, so a later install shows
 * through a reference taken earlier. Memory, files, mutexes and threads made through one table
 * must also be released through it, which is why installs belong before the library's first use.
 */
#include "runtime/audio/host/qkal_host.h"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "runtime/audio/engine/audio_file_system.h"
#include "runtime/audio/host/qkal_log.h"

namespace {

// Library defaults: the C library's memory and stdio, pthreads.
void* DefaultAlloc(size_t size) { return std::calloc(size, 1); }
void* DefaultAllocAligned(size_t, size_t size) { return std::calloc(size, 1); }
void DefaultFree(void* p) { std::free(p); }

QkALResult DefaultOpen(const char* path, void* context, QkALFileOpened onOpened, QkALFileFailed onFailed) {
  FILE* file = std::fopen(path, "rb");
  return file ? onOpened(file, context) : onFailed(context);
}
int DefaultClose(void* file) { return std::fclose(static_cast<FILE*>(file)); }
size_t DefaultRead(void* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
int DefaultSeek(void* file, long offset, int whence) { return std::fseek(static_cast<FILE*>(file), offset, whence); }
long DefaultTell(void* file) { return std::ftell(static_cast<FILE*>(file)); }

void DefaultLog(int, const char* text) { std::printf("%s", text); }

void* DefaultMutexCreate() {
  auto* m = new pthread_mutex_t;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so a thread that already holds the lock can take it again instead of blocking on
  // itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
  return m;
}
void DefaultMutexDestroy(void* handle) {
  auto* m = static_cast<pthread_mutex_t*>(handle);
  if (!m) return;
  pthread_mutex_destroy(m);
  delete m;
}
void DefaultMutexLock(void* handle) {
  int rc = pthread_mutex_lock(static_cast<pthread_mutex_t*>(handle));
  // Throwing keeps the caller from going on without the lock. When it leaves the QkALLock
  // constructor, that object's destructor does not run, so no unlock follows.
  if (rc != 0) throw std::system_error(rc, std::system_category(), "audio mutex lock");
}
void DefaultMutexUnlock(void* handle) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(handle)); }

// Shared by the creator and the running thread: one side raises stop while the other polls it,
// hence the atomic. joinable stays false when pthread_create failed, and then there is no thread
// to join.
struct DefaultThread {
  pthread_t thread{};
  bool joinable = false;
  std::atomic<int> stop{0};
  QkALThreadBody function = nullptr;
  void* argument = nullptr;
};
void* DefaultThreadMain(void* self) {
  auto* t = static_cast<DefaultThread*>(self);
  t->function(t->argument);
  return nullptr;
}
bool DefaultThreadCreate(void** out, QkALThreadBody function, void* argument) {
  auto* t = new DefaultThread;
  t->function = function;
  t->argument = argument;
  // function and argument are set before this, since the new thread may read them at once. The
  // object is handed out even on failure and still has to go through DefaultThreadStopAndJoin to
  // be freed.
  t->joinable = pthread_create(&t->thread, nullptr, DefaultThreadMain, t) == 0;
  *out = t;
  return t->joinable;
}
void DefaultThreadStopAndJoin(void* handle) {
  auto* t = static_cast<DefaultThread*>(handle);
  if (!t) return;
  if (t->joinable) {
    // The flag is raised before the join, as a body that loops until told to stop would otherwise
    // never end. The delete waits for the join, as the thread may still poll this object.
    t->stop.exchange(1);
    pthread_join(t->thread, nullptr);
  }
  delete t;
}
void DefaultThreadSleep(int milliseconds) {
  if (milliseconds <= 0) return;
  // For example, 1500 ms becomes 1 s and 500 * 1000000 = 500000000 ns; the remainder keeps the
  // second field below one full second, as nanosleep requires.
  timespec ts{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
  // nanosleep writes the time left back into ts, so a sleep cut short by a signal goes on for the
  // remainder only.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
bool DefaultThreadShouldStop(void* handle) {
  return handle && static_cast<DefaultThread*>(handle)->stop.load() != 0;
}

constexpr QkALAllocatorFunctions kDefaultAllocator{DefaultAlloc, DefaultAllocAligned, DefaultFree};
constexpr QkALFileSystemFunctions kDefaultFiles{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
constexpr QkALLoggerFunctions kDefaultLogger{DefaultLog};
constexpr QkALMutexFunctions kDefaultMutexes{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock,
                                             DefaultMutexUnlock};
constexpr QkALThreadFunctions kDefaultThreads{DefaultThreadCreate, DefaultThreadStopAndJoin, DefaultThreadSleep,
                                              DefaultThreadShouldStop};

// Until the host installs a table the library works on its defaults, except the
// log, which discards until a logger is installed.
QkALAllocatorFunctions g_Allocator = kDefaultAllocator;
QkALFileSystemFunctions g_Files = kDefaultFiles;
QkALLoggerFunctions g_Logger{};
bool g_LoggerInstalled = false;
QkALMutexFunctions g_Mutexes = kDefaultMutexes;
QkALThreadFunctions g_Threads = kDefaultThreads;

QkALResult Missing(const char* what) {
  return QkAL_SetLastError(NullArgument, "Required %s function was not supplied\n", what);
}

}  // namespace

QkALResult QkAL_SetAllocator(const QkALAllocatorFunctions* table) {
  if (!table) {
    g_Allocator = kDefaultAllocator;
    return Ok;
  }
  if (!table->allocate || !table->allocateAligned || !table->free) return Missing("allocator");
  g_Allocator = *table;
  return Ok;
}

QkALResult QkAL_SetFileSystem(const QkALFileSystemFunctions* table) {
  if (table && (!table->open || !table->close || !table->read || !table->seek || !table->tell))
    return Missing("filesystem");
  g_Files = table ? *table : kDefaultFiles;
  // The file system layer is handed the table too, and after a null argument it gets the defaults,
  // so both follow the same choice.
  AudioFileSystem::SetHostTable(g_Files);
  return Ok;
}

QkALResult QkAL_SetLogger(const QkALLoggerFunctions* table) {
  if (table && !table->log) return Missing("logging");
  g_Logger = table ? *table : kDefaultLogger;
  // Set for a null table too: that selects printf output, whereas never calling this function
  // leaves the log discarding.
  g_LoggerInstalled = true;
  return Ok;
}

QkALResult QkAL_SetMutexFunctions(const QkALMutexFunctions* table) {
  if (table && (!table->create || !table->destroy || !table->lock || !table->unlock)) return Missing("mutex");
  g_Mutexes = table ? *table : kDefaultMutexes;
  return Ok;
}

QkALResult QkAL_SetThreadFunctions(const QkALThreadFunctions* table) {
  if (table && (!table->create || !table->stopAndJoin || !table->sleep || !table->shouldStop))
    return Missing("thread");
  g_Threads = table ? *table : kDefaultThreads;
  return Ok;
}

const QkALAllocatorFunctions& QkALHost_Allocator() { return g_Allocator; }
const QkALFileSystemFunctions& QkALHost_FileSystem() { return g_Files; }
const QkALMutexFunctions& QkALHost_Mutexes() { return g_Mutexes; }
const QkALThreadFunctions& QkALHost_Threads() { return g_Threads; }
const QkALLoggerFunctions* QkALHost_Logger() { return g_LoggerInstalled ? &g_Logger : nullptr; }
