/*
 * Implements the audio library's host tables on the engine's own services and installs them
 * through AudioHost_InstallAll. From then on the library calls in through the table entries and
 * passes objects back as untyped pointers, which are cast without a check to the type that the
 * matching create or open function made. A handle must therefore go back only to functions of the
 * table it came from.
 */
#include "runtime/audio/host/audio_host.h"

#include <cstdio>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/thread.h"

void* AudioHost_Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }
// The table passes the alignment first and the memory manager takes the size first, so the two are
// swapped here.
void* AudioHost_AllocAligned(size_t alignment, size_t size) {
  return MemoryManager::AllocAligned(size, alignment, __FILE__, __LINE__, true);
}
void AudioHost_Free(void* pointer) { MemoryManager::Free(pointer); }

// Exactly one callback runs, before this returns, and its result becomes the result of the open.
// The open file passes to the callback's side, which has to end it through AudioHost_FileClose.
QkALResult AudioHost_FileOpen(const char* path, void* context, QkALFileOpened onOpened, QkALFileFailed onFailed) {
  FILE* file = std::fopen(path, "r");
  return file ? onOpened(file, context) : onFailed(context);
}
int AudioHost_FileClose(void* file) { return std::fclose(static_cast<FILE*>(file)); }
size_t AudioHost_FileRead(void* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
int AudioHost_FileSeek(void* file, long offset, int whence) {
  return std::fseek(static_cast<FILE*>(file), offset, whence);
}
long AudioHost_FileTell(void* file) { return std::ftell(static_cast<FILE*>(file)); }

void* AudioHost_MutexCreate() { return new Mutex(""); }
void AudioHost_MutexDestroy(void* handle) { delete static_cast<Mutex*>(handle); }
void AudioHost_MutexLock(void* handle) { static_cast<Mutex*>(handle)->Lock(); }
void AudioHost_MutexUnlock(void* handle) { static_cast<Mutex*>(handle)->Unlock(); }

namespace {
struct StartRecord {
  QkALThreadBody function;
  void* argument;
};
void AudioHost_ThreadEntry(void* record) {
  // The record is copied and freed before the body runs, so it is not held for the life of the
  // thread.
  StartRecord start = *static_cast<StartRecord*>(record);
  delete static_cast<StartRecord*>(record);
  start.function(start.argument);
}
}  // namespace

// The handle is filled in before the start and keeps its Thread when the start fails, so the
// caller must pass it to AudioHost_ThreadStopAndJoin even after false.
bool AudioHost_ThreadCreate(void** outHandle, QkALThreadBody function, void* argument) {
  auto* record = new StartRecord{function, argument};
  auto* thread = new Thread;
  thread->terminateMutex = new Mutex("TermMutex");
  *outHandle = thread;
  bool started = thread->Start(AudioHost_ThreadEntry, record, "");
  // Normally AudioHost_ThreadEntry frees the record; after a failed start it does not run, so the
  // record is freed here.
  if (!started) delete record;
  return started;
}

// A thread whose start failed has nothing to wake or join: StopAndDelete only
// releases its objects then.
void AudioHost_ThreadStopAndJoin(void* handle) { Thread::StopAndDelete(static_cast<Thread*>(handle)); }
void AudioHost_ThreadSleep(int milliseconds) { Thread::Sleep(milliseconds); }
bool AudioHost_ThreadShouldStop(void* handle) { return static_cast<Thread*>(handle)->TerminateRequested(); }

void AudioHost_FillFileTable(QkALFileSystemFunctions* table) {
  *table = {AudioHost_FileOpen, AudioHost_FileClose, AudioHost_FileRead, AudioHost_FileSeek, AudioHost_FileTell};
}

void AudioHost_InstallAll(QkALResult (*report)(QkALResult)) {
  static const QkALAllocatorFunctions allocator{AudioHost_Alloc, AudioHost_AllocAligned, AudioHost_Free};
  static const QkALLoggerFunctions logger{AudioHost_Log};
  static const QkALMutexFunctions mutexes{AudioHost_MutexCreate, AudioHost_MutexDestroy, AudioHost_MutexLock,
                                          AudioHost_MutexUnlock};
  static const QkALThreadFunctions threads{AudioHost_ThreadCreate, AudioHost_ThreadStopAndJoin, AudioHost_ThreadSleep,
                                           AudioHost_ThreadShouldStop};
  report(QkAL_SetAllocator(&allocator));
  // A local table is enough, since QkAL_SetFileSystem stores a copy of its contents.
  QkALFileSystemFunctions files;
  AudioHost_FillFileTable(&files);
  report(QkAL_SetFileSystem(&files));
  report(QkAL_SetLogger(&logger));
  report(QkAL_SetMutexFunctions(&mutexes));
  report(QkAL_SetThreadFunctions(&threads));
}
