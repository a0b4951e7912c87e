// The engine's side of the audio library's host tables: sample memory from the
// memory manager, files through stdio, log lines as script warnings (errors and
// warnings) or console text (the rest, see audio_host_log.h), engine mutexes
// and engine threads.
#pragma once

#include <cstddef>

#include "runtime/audio/host/audio_host_log.h"
#include "runtime/audio/host/qkal_host.h"

void* AudioHost_Alloc(size_t size);
void* AudioHost_AllocAligned(size_t alignment, size_t size);
void AudioHost_Free(void* pointer);

QkALResult AudioHost_FileOpen(const char* path, void* context, QkALFileOpened onOpened, QkALFileFailed onFailed);
int AudioHost_FileClose(void* file);
size_t AudioHost_FileRead(void* buffer, size_t size, size_t count, void* file);
int AudioHost_FileSeek(void* file, long offset, int whence);
long AudioHost_FileTell(void* file);


void* AudioHost_MutexCreate();
void AudioHost_MutexDestroy(void* handle);
void AudioHost_MutexLock(void* handle);
void AudioHost_MutexUnlock(void* handle);

bool AudioHost_ThreadCreate(void** outHandle, QkALThreadBody function, void* argument);
void AudioHost_ThreadStopAndJoin(void* handle);
void AudioHost_ThreadSleep(int milliseconds);
bool AudioHost_ThreadShouldStop(void* handle);

void AudioHost_FillFileTable(QkALFileSystemFunctions* table);
// The five tables in the order the front end installs them (allocator, file
// system, logger, mutexes, threads), each install's result handed to `report`
// before the next: a failing table does not stop the others.
void AudioHost_InstallAll(QkALResult (*report)(QkALResult));
