/*
 * Carries an image request through its states, from creation to the report of its outcome.
 * StepOnce holds the transitions, and Step calls it once or loops over it. In the waiting states a
 * step changes nothing: the creator or a job has to store the next state. The hand-over asks
 * g_ImageRequestHooks and picks an end state, which the following step reports unless the request
 * was cancelled. Destroy frees what the request still owns.
 */
#include "runtime/gfx/image_request.h"

#include <cstring>

#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_request_files.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/input/async_queue.h"
#include "runtime/platform/memory_manager.h"

ImageRequestHooks g_ImageRequestHooks;

namespace {

constexpr int32_t kImageLoadedEvent = 60;

void Report(const ImageLoadRequest* r, int32_t status) {
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "filename", r->fileName != nullptr ? r->fileName : "");
  DsMap_AddReal(map, "id", r->target);
  DsMap_AddReal(map, "http_status", r->httpStatus);
  DsMap_AddReal(map, "status", status);
  Async_PostEvent(map, kImageLoadedEvent);
}

// The status a failed state reports.
int32_t StatusOf(int32_t state) {
  switch (state) {
    case kImageNoTarget: return -3;
    case kImageFetchFailed: return -4;
    case kImageDecodeFailed: return -5;
    default: return -6;
  }
}

// One step; true when the request ended well so far.
bool StepOnce(ImageLoadRequest* r, bool async) {
  switch (r->state.load()) {
    case kImageNew:
      // Moved on before queueing, so that a further step does not queue the request twice.
      r->state = kImageWaiting;
      if (async) TextureLoadManager::Get().QueueImage(r);
      return true;
    case kImageWaiting:
    case kImageFetching:
    case kImageDecoding:
      return true;  // the creator or a job moves it on
    case kImageFetch:
      ImageRequest_Fetch(r);
      return true;
    case kImageDecode:
      ImageRequest_Decode(r);
      return true;
    case kImageHandOver: {
      const ImageRequestHooks& hooks = g_ImageRequestHooks;
      // Cancelling wins over a deleted target: with both set the request ends without an event.
      if (r->cancelled) {
        r->state = kImageCancelled;
      } else if (r->targetDeleted) {
        r->state = kImageTargetDeleted;
      } else if (hooks.targetExists == nullptr || !hooks.targetExists(r->target)) {
        r->state = kImageNoTarget;
      } else if (hooks.handOver != nullptr && hooks.handOver(r)) {
        r->state = kImageTaken;
      } else {
        r->state = kImageRefused;
      }
      return true;
    }
    case kImageTaken:
      Report(r, 0);
      r->handedOver = true;
      r->state = kImageFinished;
      return true;
    case kImageTargetDeleted:
      Report(r, -2);
      r->state = kImageFinished;
      return true;
    case kImageCancelled:
      r->state = kImageFinished;
      return true;
    case kImageNoTarget:
    case kImageFetchFailed:
    case kImageDecodeFailed:
    case kImageRefused:
      // Reported here and not in kImageFailed, which only returns false once more before
      // finishing, so the event is posted once.
      Report(r, StatusOf(r->state.load()));
      r->state = kImageFailed;
      return false;
    case kImageFailed:
      r->state = kImageFinished;
      return false;
    default:
      return r->state.load() == kImageFinished;
  }
}

}  // namespace

ImageLoadRequest* ImageLoadRequest::Init(const char* fileName, int32_t target, int32_t frameCount, int32_t option1,
                                         int32_t option2, bool decode) {
  auto* r = new ImageLoadRequest();
  r->id = TextureLoadManager::Get().NextImageId();
  r->target = target;
  r->frameCount = frameCount > 0 ? frameCount : 0;
  r->option1 = option1;
  r->option2 = option2;
  r->decode = decode;
  const char* name = fileName != nullptr ? fileName : "";
  // The extra byte holds the terminator. If the allocation fails the name stays null, and Report
  // sends an empty string instead.
  r->fileName = static_cast<char*>(MemoryManager::Alloc(std::strlen(name) + 1, __FILE__, __LINE__, false));
  if (r->fileName != nullptr) std::strcpy(r->fileName, name);
  return r;
}

bool ImageLoadRequest::Step(ImageLoadRequest* r, bool async) {
  if (async) return StepOnce(r, true);
  // Synchronously only the states the loader itself moves on are run through.
  auto waiting = [r] {
    const int32_t state = r->state.load();
    return state == kImageWaiting || state == kImageFetching || state == kImageDecoding;
  };
  bool ok = true;
  // The bound leaves room for the longest run: without a job manager, a refused multi-file load
  // takes five steps (fetch, decode, hand-over, refused, failed) to reach kImageFinished.
  for (int guard = 0; guard < 8 && r->state.load() != kImageFinished && !waiting(); ++guard) {
    // StepOnce stands first so that it still runs after a failure; with `ok` in front, the loop
    // would never get from kImageFailed to kImageFinished.
    ok = StepOnce(r, false) && ok;
  }
  return ok;
}

void ImageLoadRequest::Destroy(ImageLoadRequest* r) {
  if (r == nullptr) return;
  MemoryManager::Free(r->fileName);
  MemoryManager::Free(r->fileData);
  Image_FreePixels(r->pixels);
  MemoryManager::Free(r->entries);
  // Frees the file bytes that decode jobs read, so none of those jobs may still be running.
  ImageRequest_FreeFiles(r);
  // A target that took the owner cleared it.
  if (r->owner != nullptr && g_ImageRequestHooks.destroyOwner != nullptr) g_ImageRequestHooks.destroyOwner(r->owner);
  delete r;
}
