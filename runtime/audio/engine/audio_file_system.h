// Files of the audio library's streams, opened and read through the host's file
// table. An open is continuation-style: the host calls back (at once or later,
// from any thread) with the file or with a failure.
#pragma once

#include <string>

#include "runtime/audio/host/qkal_host.h"

struct AudioFile {
  std::string path;
  void* handle = nullptr;
};

using AudioFileOpened = QkALResult (*)(AudioFile* file, void* user);
using AudioFileFailed = QkALResult (*)(void* user);

class AudioFileSystem {
 public:
  // Process-wide: installed by QkAL_SetFileSystem, before any engine exists.
  static void SetHostTable(const QkALFileSystemFunctions& table);

  QkALResult OpenAsync(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed);
  void Close(AudioFile* file);
  size_t Read(AudioFile* file, void* destination, size_t size, size_t count);
  int Seek(AudioFile* file, long offset, int origin);
  long Tell(AudioFile* file);

  // No stream is shared: every stream creation makes its own.
  int FindStream(const char*) { return -1; }
};
