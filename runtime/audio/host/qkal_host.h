// The five tables through which the audio library reaches its host for memory,
// files, log output, mutexes and threads. The host installs them before the library
// starts; a null table selects the library's own defaults (C stdio and calloc,
// pthreads), so the library also runs without a host. An install with a missing
// entry returns NullArgument with a message and keeps the table in force before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/audio/host/qkal_result.h"

using QkALFileOpened = QkALResult (*)(void* file, void* context);
using QkALFileFailed = QkALResult (*)(void* context);

struct QkALAllocatorFunctions {
  void* (*allocate)(size_t size);
  void* (*allocateAligned)(size_t alignment, size_t size);
  void (*free)(void* pointer);
};

struct QkALFileSystemFunctions {
  QkALResult (*open)(const char* path, void* context, QkALFileOpened onOpened, QkALFileFailed onFailed);
  int (*close)(void* file);
  size_t (*read)(void* buffer, size_t itemSize, size_t itemCount, void* file);
  int (*seek)(void* file, long offset, int whence);
  long (*tell)(void* file);
};

struct QkALLoggerFunctions {
  void (*log)(int level, const char* text);
};

struct QkALMutexFunctions {
  void* (*create)();
  void (*destroy)(void* handle);
  void (*lock)(void* handle);
  void (*unlock)(void* handle);
};

using QkALThreadBody = void (*)(void* argument);

struct QkALThreadFunctions {
  bool (*create)(void** outHandle, QkALThreadBody function, void* argument);
  void (*stopAndJoin)(void* handle);
  void (*sleep)(int milliseconds);
  bool (*shouldStop)(void* handle);
};

QkALResult QkAL_SetAllocator(const QkALAllocatorFunctions* table);
QkALResult QkAL_SetFileSystem(const QkALFileSystemFunctions* table);
QkALResult QkAL_SetLogger(const QkALLoggerFunctions* table);
QkALResult QkAL_SetMutexFunctions(const QkALMutexFunctions* table);
QkALResult QkAL_SetThreadFunctions(const QkALThreadFunctions* table);

// The tables in force (the defaults until the host installs its own).
const QkALAllocatorFunctions& QkALHost_Allocator();
const QkALFileSystemFunctions& QkALHost_FileSystem();
const QkALMutexFunctions& QkALHost_Mutexes();
const QkALThreadFunctions& QkALHost_Threads();
// Null until a logger is installed (then the log discards).
const QkALLoggerFunctions* QkALHost_Logger();

// Sample memory of the library: zero-filled, from the installed allocator.
inline void* QkAL_Alloc(size_t size) { return QkALHost_Allocator().allocate(size); }
inline void QkAL_Free(void* pointer) {
  if (pointer) QkALHost_Allocator().free(pointer);
}
