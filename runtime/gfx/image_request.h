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
#include <string>
#include <vector>

struct TPageEntry;

// Image request states.
enum : int32_t {
  kImageNew = 0,
  kImageWaiting = 1,  // the creator fetches and decodes; it moves the request on
  // Multi-file loads: the files are fetched, waited for, decoded when asked for
  // and waited for again.
  kImageFetch = 2,
  kImageFetching = 3,
  kImageDecode = 4,
  kImageDecoding = 5,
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
  // Multi-file loads: the folder of the files, the texts a skeleton is read
  // from, the files (paths as fetched) and, per file, its bytes and, once
  // decoded, its pixels and size. Callbacks of other threads write a file's
  // entries under the loader's mutex; `pending` counts fetches outstanding.
  std::string directory;
  uint8_t* atlasData = nullptr;
  uint32_t atlasSize = 0;
  uint8_t* jsonData = nullptr;
  uint32_t jsonSize = 0;
  std::vector<std::string> fileNames;
  int32_t fileCount = 0;
  std::vector<uint8_t*> perFileData;
  std::vector<uint32_t> perFileSizes;
  std::vector<uint8_t*> perFilePixels;
  std::vector<int32_t> perFileWidths, perFileHeights;
  std::vector<int64_t> perFileJobs;  // the decode jobs, while they may read the files
  std::atomic<int32_t> pending{0};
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

// A multi-file load of these files (directory + name each) for the owner, moved
// on to its fetch; the request owns the owner until it is handed over.
void ImageLoadRequest_SetFiles(ImageLoadRequest* request, void* owner, const std::string& directory,
                               const std::vector<std::string>& names);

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
