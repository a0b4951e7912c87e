// Image requests: a sprite (or a skeleton sprite) loaded across frames. The
// creator (the sprite or skeleton loader) fetches and decodes its file off the
// main thread and moves the request on; the texture loader's pump hands the
// result to the target sprite on the main thread and reports the outcome with
// the "Image Loaded" event (60): "filename", "id", "http_status" and "status".
//
// Statuses: 0 the sprite took the images, -2 the sprite was deleted meanwhile,
// -3 nothing to load or no target left, -4 fetching failed, -5 decoding failed,
// -6 the sprite refused the images. A cancelled request reports nothing.
#pragma once

#include <atomic>
#include <cstdint>

struct TPageEntry;

// Image request states.
enum : int32_t {
  kImageNew = 0,
  kImageWaiting = 1,  // the creator fetches and decodes; it moves the request on
  kImageHandOver = 6,
  kImageTaken = 7,
  kImageTargetDeleted = 8,
  kImageCancelled = 9,
  kImageFailed = 10,
  kImageFinished = 11,
  kImageNoTarget = 12,
  kImageFetchFailed = 13,
  kImageDecodeFailed = 14,
  kImageRefused = 15,
};

struct ImageLoadRequest {
  int32_t id = 0;
  int32_t target = -1;      // the sprite the images go to
  int32_t frameCount = 0;   // 0 when asked for 0 or fewer
  int32_t option1 = 0, option2 = 0;  // the creator's (sprite loads: the origin)
  bool decode = false;
  bool prefetch = false;    // keep the decoded pixels to upload at once
  char* fileName = nullptr;
  uint8_t* fileData = nullptr;  // the fetched file, until a texture takes it
  uint32_t fileSize = 0;
  // What the decode made: the image, one entry per frame trimmed to its pixels,
  // and the box over all of them (left, right, top, bottom).
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  TPageEntry* entries = nullptr;
  float box[4] = {0, 0, 0, 0};
  int64_t decodeJob = -1;  // while the file decodes on a worker
  int32_t httpStatus = 200;
  void* owner = nullptr;   // multi-file loads: what the files belong to (a skeleton load)
  std::atomic<int32_t> state{kImageNew};
  bool cancelled = false;
  bool targetDeleted = false;
  bool handedOver = false;
  ImageLoadRequest* next = nullptr;
  ImageLoadRequest* prev = nullptr;

  // A new request with the next image-request id (the name copied).
  static ImageLoadRequest* Init(const char* fileName, int32_t target, int32_t frameCount, int32_t option1,
                                int32_t option2, bool decode);
  // Advances the state machine: one step when asynchronous (the first queues
  // the request), to the end otherwise. False once it finished without success.
  static bool Step(ImageLoadRequest* request, bool asynchronous);
  // Frees what the request still owns (a target that took a result cleared it).
  static void Destroy(ImageLoadRequest* request);
};

// What the area of the target provides (installed by the sprite loader).
struct ImageRequestHooks {
  bool (*targetExists)(int32_t target) = nullptr;
  // The target takes the request's results (clearing what it keeps: the file
  // data, pixels, owner); false when it refuses them.
  bool (*handOver)(ImageLoadRequest* request) = nullptr;
  // Frees a multi-file load's owner that was not handed over.
  void (*destroyOwner)(void* owner) = nullptr;
};
extern ImageRequestHooks g_ImageRequestHooks;
