/*
 * Adapts the host's callback-based file table to AudioFile objects. An open packs the caller's
 * callbacks into a heap request that travels through the host as its context pointer; the host
 * callback that runs forwards the outcome and frees the request. Reading, seeking and closing pass
 * the stored handle straight to the table.
 */
#include "runtime/audio/engine/audio_file_system.h"

#include "runtime/audio/engine/audio_engine.h"

namespace {

// Empty until SetHostTable: the library's own table in force is used then.
QkALFileSystemFunctions g_HostTable{};
// The open entry alone decides: a table without it is ignored as a whole.
const QkALFileSystemFunctions& Host() { return g_HostTable.open ? g_HostTable : QkALHost_FileSystem(); }

// Freed by the callback that receives it, so an open must end in a single callback.
struct OpenRequest {
  std::string path;
  void* user;
  AudioFileOpened onOpened;
  AudioFileFailed onFailed;
};

QkALResult OnHostOpened(void* handle, void* context) {
  auto* request = static_cast<OpenRequest*>(context);
  QkALResult result = Failed;
  // With no engine left the caller is not told and the result stays Failed.
  if (*AudioEngine_GetInstance()) {
    auto* file = new AudioFile{request->path, handle};
    result = request->onOpened(file, request->user);
  } else {
    Host().close(handle);  // nobody is left to close it
  }
  delete request;
  return result;
}

QkALResult OnHostFailed(void* context) {
  auto* request = static_cast<OpenRequest*>(context);
  QkALResult result = request->onFailed(request->user);
  delete request;
  return result;
}

}  // namespace

void AudioFileSystem::SetHostTable(const QkALFileSystemFunctions& table) { g_HostTable = table; }

QkALResult AudioFileSystem::OpenAsync(const char* path, void* user, AudioFileOpened onOpened,
                                      AudioFileFailed onFailed) {
  auto* request = new OpenRequest{path, user, onOpened, onFailed};
  return Host().open(path, request, OnHostOpened, OnHostFailed);
}

void AudioFileSystem::Close(AudioFile* file) {
  if (!file) return;
  Host().close(file->handle);
  delete file;
}

size_t AudioFileSystem::Read(AudioFile* file, void* destination, size_t size, size_t count) {
  return Host().read(destination, size, count, file->handle);
}
int AudioFileSystem::Seek(AudioFile* file, long offset, int origin) { return Host().seek(file->handle, offset, origin); }
long AudioFileSystem::Tell(AudioFile* file) { return Host().tell(file->handle); }
