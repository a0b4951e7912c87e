/*
 * Chooses a decoder by the data's leading bytes and runs it on the calling thread or as a job. The
 * queue functions share one path: Queue packs the arguments into a heap DecodeJob, and the job
 * manager hands that to RunDecodeJob or DropDecodeJob, which calls the callback and then deletes
 * it. The worker recognises the data afresh, so the queue function used does not fix the decoder;
 * it settles only the flag.
 */
#include "runtime/gfx/image_decode.h"

#include <atomic>

#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/qoif_decode.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct DecodeJob {
  const void* data;
  size_t length;
  bool flag;
  DecodeCallback callback;
  void* user;
};

std::atomic<DecodeJobHook> s_decodeJobHook{nullptr};

void RunDecodeJob(void* user) {
  auto* job = static_cast<DecodeJob*>(user);
  // One load into a local serves both the test and the call, so clearing the hook in between
  // cannot lead to a null call.
  if (DecodeJobHook hook = s_decodeJobHook.load()) hook(job->data, job->length);
  int32_t w = -1;
  int32_t h = -1;
  uint8_t* pixels = Image_Decode(job->data, job->length, &w, &h, job->flag);
  job->callback(pixels, w, h, job->user);
  delete job;
}

// Dropped before it ran: the owner of the data still hears of it, as a failure.
void DropDecodeJob(void* user) {
  auto* job = static_cast<DecodeJob*>(user);
  job->callback(nullptr, -1, -1, job->user);
  delete job;
}

bool Queue(const void* data, size_t length, DecodeCallback callback, void* user, int32_t token, bool flag,
           int64_t* jobId) {
  if (jobId != nullptr) *jobId = -1;
  if (data == nullptr || length == 0 || callback == nullptr || g_pJobManager == nullptr) return false;
  auto* job = new DecodeJob{data, length, flag, callback, user};
  const int64_t id = g_pJobManager->AddJob(RunDecodeJob, DropDecodeJob, job, token, nullptr, 0, false);
  // On refusal the job is deleted here without a callback, so the caller keeps `user` and has to
  // free it, as QueueDecode does with its FileRef.
  if (id < 0) {
    delete job;
    return false;
  }
  if (jobId != nullptr) *jobId = id;
  return true;
}

}  // namespace

uint8_t* Image_Decode(const void* data, size_t length, int32_t* width, int32_t* height, bool flag) {
  switch (Image_Recognise(data, length)) {
    case ImageKind::PNG: return PNG_Decode(data, length, width, height, flag ? 1 : 0);
    case ImageKind::GIF: return ReadGIF(data, length, width, height, flag);
    case ImageKind::JPEG: return ReadJPEG(data, length, width, height);
    case ImageKind::QOIF:
    case ImageKind::QOZ2: return ReadQOIF(data, length, width, height);
    default:
      if (width != nullptr) *width = -1;
      if (height != nullptr) *height = -1;
      return nullptr;
  }
}

void Image_FreePixels(uint8_t* pixels) { MemoryManager::Free(pixels); }

bool PNG_QueueDecode(const void* d, size_t n, DecodeCallback cb, void* u, int32_t t, bool halve, int64_t* job) {
  return Queue(d, n, cb, u, t, halve, job);
}
// The unnamed flag is dropped and false passed on, so data that turns out to be a PNG is not
// halved.
bool JPEG_QueueDecode(const void* d, size_t n, DecodeCallback cb, void* u, int32_t t, bool, int64_t* job) {
  return Queue(d, n, cb, u, t, false, job);
}
bool GIF_QueueDecode(const void* d, size_t n, DecodeCallback cb, void* u, int32_t t, bool fill, int64_t* job) {
  return Queue(d, n, cb, u, t, fill, job);
}
bool QOIF_QueueDecode(const void* d, size_t n, DecodeCallback cb, void* u, int32_t t, bool, int64_t* job) {
  return Queue(d, n, cb, u, t, false, job);
}

void Image_SetDecodeJobHook(DecodeJobHook hook) { s_decodeJobHook = hook; }
