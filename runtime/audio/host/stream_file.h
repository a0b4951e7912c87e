// Opening and reading the files of streamed sounds through the engine object's file
// system. Without an engine an open fails at once, a read gives 0 and the other
// calls -1.
#pragma once

#include <cstddef>

#include "runtime/audio/engine/audio_file_system.h"

QkALResult QkAL_OpenStreamFile(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed);
size_t AudioStreamFile_Read(void* destination, size_t size, size_t count, AudioFile* file);
int AudioStreamFile_Seek(AudioFile* file, long offset, int whence);
int AudioStreamFile_Close(AudioFile* file);
long AudioStreamFile_Tell(AudioFile* file);
