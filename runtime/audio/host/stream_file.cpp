/*
 * Forwards opens, reads, seeks and closes of stream files to the file system of the current engine
 * object. The engine is looked up anew on each call, so a handle opened under one engine goes to
 * whichever engine exists later.
 */
#include "runtime/audio/host/stream_file.h"

#include "runtime/audio/engine/audio_engine.h"

namespace {
AudioFileSystem* Files() {
  AudioEngine* engine = *AudioEngine_GetInstance();
  return engine ? engine->GetFileSystem() : nullptr;
}
}  // namespace

QkALResult QkAL_OpenStreamFile(const char* path, void* user, AudioFileOpened onOpened, AudioFileFailed onFailed) {
  AudioFileSystem* files = Files();
  // Without a file system, onFailed runs before this returns and its result becomes the caller's.
  return files ? files->OpenAsync(path, user, onOpened, onFailed) : onFailed(user);
}

size_t AudioStreamFile_Read(void* destination, size_t size, size_t count, AudioFile* file) {
  AudioFileSystem* files = Files();
  return files ? files->Read(file, destination, size, count) : 0;
}
int AudioStreamFile_Seek(AudioFile* file, long offset, int whence) {
  AudioFileSystem* files = Files();
  return files ? files->Seek(file, offset, whence) : -1;
}
int AudioStreamFile_Close(AudioFile* file) {
  AudioFileSystem* files = Files();
  if (!files) return -1;
  files->Close(file);
  return 0;
}
long AudioStreamFile_Tell(AudioFile* file) {
  AudioFileSystem* files = Files();
  return files ? files->Tell(file) : -1;
}
