// Asynchronous extraction: the archive is loaded into a buffer by the
// asynchronous file loader, extracted by a worker job, and the result is posted
// from the main thread, where the buffer is given back.
#include <string>

#include "runtime/data/buffer_async.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/unzip.h"
#include "runtime/io/zip_archive.h"
#include "runtime/platform/console.h"
#include "runtime/platform/job_manager.h"
#include "runtime/script/code_error.h"

namespace {

struct UnzipRequest {
  int32_t id = -1;
  int32_t buffer = -1;
  IBuffer* bufferObject = nullptr;
  std::string archivePath;
  std::string directory;
  int32_t status = 0;
};

void RunJob(JobFunction fn, UnzipRequest* request, bool mainThread) {
  if (g_pJobManager == nullptr || g_pJobManager->AddJob(fn, nullptr, request, -1, nullptr, 0, mainThread) < 0)
    fn(request);
}

// Main thread: the event, and the buffer deleted once no load holds it.
void Finish(void* data) {
  auto* request = static_cast<UnzipRequest*>(data);
  if (IBuffer* b = Buffer_Get(request->buffer); b != nullptr && b == request->bufferObject) {
    if (--b->useCount <= 0) Buffer_Delete(request->buffer);
  }
  Async_PostEvent(CreateDsMap(2, "id", double(request->id), nullptr, "status", double(request->status), nullptr),
                  kEventSaveLoad);
  delete request;
}

// Worker: the archive bytes stay in the buffer, whose raised use count keeps
// scripts from deleting it meanwhile.
void Extract(void* data) {
  auto* request = static_cast<UnzipRequest*>(data);
  IBuffer* b = Buffer_Get(request->buffer);
  ZipArchive* archive = b != nullptr && b == request->bufferObject && b->usedSize > 0
                            ? ZipArchive_OpenBuffer(b, 0, nullptr, nullptr)
                            : nullptr;
  if (archive == nullptr) {
    g_Console->Output("Unable to open %s for decompression\n", request->archivePath.c_str());
    request->status = -1;
  } else {
    int32_t failures = 0;
    Unzip_Extract(archive, request->directory.c_str(), &failures);
    ZipArchive_Free(archive);
    if (failures > 0) request->status = -1;
  }
  RunJob(Finish, request, true);
}

int32_t OnArchiveLoaded(HTTP_REQ_CONTEXT* entry, void*, int32_t*) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
  auto* request = c->nodes != nullptr ? static_cast<UnzipRequest*>(c->nodes->userData) : nullptr;
  if (request == nullptr) return 0;
  if (c->fileStatus == 0) {
    g_Console->Output("Unable to open %s for decompression\n", request->archivePath.c_str());
    request->status = -1;
    Finish(request);
    return 0;
  }
  RunJob(Extract, request, false);
  return 0;
}

}  // namespace

int32_t Unzip_Async(const char* archivePath, const char* directory) {
  if (Buffer_InAsyncGroup()) {
    Code_Error("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return -1;
  }
  auto* request = new UnzipRequest;
  request->archivePath = archivePath != nullptr ? archivePath : "";
  request->directory = directory != nullptr ? directory : "";
  request->buffer = Buffer_Create(0, BUFFER_GROW, 1);
  request->bufferObject = Buffer_Get(request->buffer);
  request->id = request->bufferObject == nullptr
                    ? -1
                    : Buffer_LoadAsync(request->buffer, request->archivePath.c_str(), 0, -1, OnArchiveLoaded, request,
                                       0, false, nullptr);
  if (request->id < 0) {
    if (request->bufferObject != nullptr) Buffer_Delete(request->buffer);
    delete request;
    return -1;
  }
  return request->id;
}
