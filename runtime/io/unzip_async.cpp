// Asynchronous extraction: the archive is loaded into a buffer by the
// asynchronous file loader, a worker reads its files into buffers of their own,
// and the main thread enters those in the buffer table and saves each of them
// asynchronously to its full path; the last save to complete posts the result.
// The worker never touches the buffer table, which the main thread may grow at
// any time: it reads the archive through the buffer object it was handed.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_async.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/unzip.h"
#include "runtime/io/zip_archive.h"
#include "runtime/platform/console.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"

namespace {

struct UnzipJob;

struct UnzipFile {
  UnzipJob* job = nullptr;
  std::string path;
  int32_t buffer = -1;  // -1 until the main thread enters the buffer in the table
  IBuffer* bufferObject = nullptr;
};

struct UnzipJob {
  int32_t id = -1;
  std::string zipName;
  std::string directory;
  int32_t zipBuffer = -1;
  IBuffer* zipObject = nullptr;
  std::atomic<int32_t> pending{0};
  int32_t status = 0;
  // Not changed once the saves start: they hold pointers to its entries.
  std::vector<UnzipFile> files;
};

// Our buffer at that index, or null when a script deleted it meanwhile.
IBuffer* Held(int32_t index, IBuffer* object) {
  IBuffer* b = Buffer_Get(index);
  return b != nullptr && b == object ? b : nullptr;
}

void ReleaseReference(IBuffer* b) {
  if (b->useCount <= 0) g_Console->Output("Decrementing buffer ref count to less than zero\n");
  --b->useCount;
}

void ReleaseZipBuffer(UnzipJob* job) {
  if (IBuffer* b = Held(job->zipBuffer, job->zipObject)) {
    ReleaseReference(b);
    Buffer_Delete(job->zipBuffer);
  }
  job->zipObject = nullptr;
}

// The job's names go with it, and every file buffer it still holds (those not
// entered in the table yet are its own alone).
void FreeJob(UnzipJob* job) {
  for (UnzipFile& f : job->files) {
    if (f.buffer < 0) {
      delete f.bufferObject;
    } else if (Held(f.buffer, f.bufferObject) != nullptr) {
      Buffer_Delete(f.buffer);
    }
  }
  delete job;
}

void PostResult(const UnzipJob* job, int32_t status) {
  Async_PostEvent(CreateDsMap(2, "id", double(job->id), nullptr, "status", double(status), nullptr), kEventSaveLoad);
}

// Main thread: the request ends with status -1.
void Fail(void* data) {
  auto* job = static_cast<UnzipJob*>(data);
  PostResult(job, -1);
  ReleaseZipBuffer(job);
  FreeJob(job);
}

// Queues the job; without a job manager it runs at once on the caller.
bool StartJob(JobFunction fn, UnzipJob* job, bool mainThread) {
  if (g_pJobManager == nullptr) {
    fn(job);
    return true;
  }
  return g_pJobManager->AddJob(fn, nullptr, job, -1, nullptr, 0, mainThread) >= 0;
}

// One save less to wait for; the last one posts the result and frees the job.
void SaveDone(UnzipJob* job) {
  if (job->pending.fetch_sub(1) != 1) return;
  PostResult(job, job->status);
  FreeJob(job);
}

int32_t OnFileSaved(HTTP_REQ_CONTEXT* entry, void*, int32_t*) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
  auto* file = c->nodes != nullptr ? static_cast<UnzipFile*>(c->nodes->userData) : nullptr;
  if (file == nullptr) return 0;
  UnzipJob* job = file->job;
  IBuffer* b = Held(file->buffer, file->bufferObject);
  if (c->fileStatus == 0) {
    job->status = -1;
    if (b == nullptr) {
      g_Console->Output("Couldn't write file: %s - buffer %d no longer exists\n", file->path.c_str(), file->buffer);
    } else {
      g_Console->Output("Couldn't write file: %s\n", file->path.c_str());
    }
  } else if (b == nullptr) {
    g_Console->Output("File %s written, but buffer %d no longer exists\n", file->path.c_str(), file->buffer);
  }
  if (b != nullptr) ReleaseReference(b);
  SaveDone(job);
  return 0;
}

// Main thread: every file's buffer saved to its full path, whole.
void WriteFiles(void* data) {
  auto* job = static_cast<UnzipJob*>(data);
  ReleaseZipBuffer(job);
  if (job->files.empty()) {
    // Nothing to write: no save would ever complete, so the result goes now.
    PostResult(job, job->status);
    FreeJob(job);
    return;
  }
  // One extra count, given back at the end, keeps the job while the saves are queued.
  job->pending = int32_t(job->files.size()) + 1;
  for (UnzipFile& f : job->files) {
    if (f.bufferObject != nullptr) {
      IBuffer* made = f.bufferObject;
      f.buffer = Buffer_Adopt(made);  // the table deletes the object when it has no slot
      f.bufferObject = f.buffer >= 0 ? made : nullptr;
      if (f.bufferObject == nullptr) {
        g_Console->Output("Couldn't allocate buffer for file %s in zip %s\n", f.path.c_str(), job->zipName.c_str());
      } else {
        ++f.bufferObject->useCount;
      }
    }
    // The save area's own path: no async folder in between.
    if (f.buffer < 0 || Buffer_SaveAsync(f.buffer, f.path.c_str(), 0, -1, OnFileSaved, &f, 0, false, "") < 0) {
      job->status = -1;
      if (IBuffer* b = Held(f.buffer, f.bufferObject)) ReleaseReference(b);
      SaveDone(job);
    }
  }
  SaveDone(job);
}

// Worker: each file's bytes become a buffer object of its own, entered in the
// table later by the main thread. An empty file is saved too (as zip_unzip
// writes it), from an empty buffer.
bool KeepFile(void* context, const std::string& path, std::vector<uint8_t>& bytes) {
  auto* job = static_cast<UnzipJob*>(context);
  UnzipFile file;
  file.job = job;
  file.path = path;
  if (bytes.empty()) {
    file.bufferObject = Buffer_NewObject(0, BUFFER_FIXED, 1);
  } else if (void* copy = MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false)) {
    std::memcpy(copy, bytes.data(), bytes.size());
    // The buffer owns the copy from here.
    file.bufferObject = Buffer_NewObject(0, BUFFER_FIXED, 1);
    file.bufferObject->InitFromMemory(copy, int32_t(bytes.size()), BUFFER_FIXED, 1, true);
    file.bufferObject->usedSize = file.bufferObject->size;
  }
  if (file.bufferObject == nullptr) {
    g_Console->Output("Couldn't allocate buffer for file %s in zip %s\n", path.c_str(), job->zipName.c_str());
  }
  job->files.push_back(std::move(file));
  return true;
}

// Worker: the archive bytes stay in the zip buffer, whose raised use count
// keeps scripts from deleting it meanwhile.
void ReadFiles(void* data) {
  auto* job = static_cast<UnzipJob*>(data);
  IBuffer* b = job->zipObject;
  ZipArchive* archive = b != nullptr && b->usedSize > 0 ? ZipArchive_OpenBuffer(b, 0, nullptr, nullptr) : nullptr;
  if (archive == nullptr) {
    g_Console->Output("Unable to open %s for decompression\n", job->zipName.c_str());
    if (!StartJob(Fail, job, true)) Fail(job);
    return;
  }
  int32_t failures = 0;
  // Directory entries are made here, as zip_unzip makes them.
  Unzip_Walk(archive, job->directory.c_str(), true, KeepFile, job, &failures);
  ZipArchive_Free(archive);
  // An entry that could not be read is a file that will not be written.
  if (failures > 0) job->status = -1;
  if (!StartJob(WriteFiles, job, true)) {
    g_Console->Output("Unable to start job to write files from zip %s\n", job->zipName.c_str());
    if (!StartJob(Fail, job, true)) Fail(job);
  }
}

// Main thread: the archive's bytes are in the zip buffer, or the load failed.
int32_t OnArchiveLoaded(HTTP_REQ_CONTEXT* entry, void*, int32_t*) {
  auto* c = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(entry);
  auto* job = c->nodes != nullptr ? static_cast<UnzipJob*>(c->nodes->userData) : nullptr;
  if (job == nullptr) return 0;
  if (c->fileStatus == 0) {
    if (Held(job->zipBuffer, job->zipObject) == nullptr) {
      g_Console->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n", job->zipName.c_str(),
                        job->zipBuffer);
    } else {
      g_Console->Output("Couldn't load zip file: %s\n", job->zipName.c_str());
    }
    Fail(job);
    return 0;
  }
  job->id = c->id;
  if (!StartJob(ReadFiles, job, false)) Fail(job);
  return 0;
}

}  // namespace

int32_t Unzip_Async(const char* archivePath, const char* directory) {
  if (Buffer_InAsyncGroup()) {
    Code_Error("zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    return -1;
  }
  auto* job = new UnzipJob;
  job->zipName = archivePath != nullptr ? archivePath : "";
  job->directory = directory != nullptr ? directory : "";
  job->zipBuffer = Buffer_Create(0, BUFFER_GROW, 1);
  job->zipObject = Buffer_Get(job->zipBuffer);
  job->id = job->zipObject == nullptr
                ? -1
                : Buffer_LoadAsync(job->zipBuffer, job->zipName.c_str(), 0, -1, OnArchiveLoaded, job, 0, false, nullptr);
  if (job->id < 0) {
    if (job->zipObject != nullptr) Buffer_Delete(job->zipBuffer);
    delete job;
    return -1;
  }
  return job->id;
}
