// sprite_add_ext: images (and skeletons) loaded through the texture loader's
// image requests. The file is read, decoded on a job worker, cut into frames
// trimmed to their pixels, and handed to the sprite on the main thread by the
// loader's pump, which reports the outcome with the Image Loaded event.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/image_request.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/builtins/http_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/http.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"

namespace {

bool IsUrl(const char* path) { return std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0; }

bool HasExtension(const char* path, const char* extension) {
  const size_t n = std::strlen(path), e = std::strlen(extension);
  return n > e && strcasecmp(path + n - e, extension) == 0;
}

void* IdOf(int32_t id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }
int32_t IdFrom(void* user) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(user)); }

void Post(const char* path, int32_t id, int32_t httpStatus, int32_t status) {
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "filename", path);
  DsMap_AddReal(map, "id", id);
  DsMap_AddReal(map, "http_status", httpStatus);
  DsMap_AddReal(map, "status", status);
  Async_PostEvent(map, kSpriteImageLoadedEvent);
}

// Per frame of an image cut into `count` frames side by side: the entry of the
// frame's pixels with any alpha (source on the image, target in the frame), and
// the box over every frame (left, right, top, bottom). A frame without such a
// pixel keeps one pixel at its corner.
void TrimFrames(const uint8_t* rgba, int32_t width, int32_t height, int32_t count, TPageEntry* entries, float box[4]) {
  const int32_t fw = width / count;
  bool any = false;
  for (int32_t k = 0; k < count; ++k) {
    int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = rgba + (size_t(y) * size_t(width) + size_t(k) * size_t(fw)) * 4;
      for (int32_t x = 0; x < fw; ++x) {
        if (row[size_t(x) * 4 + 3] == 0) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    if (right < 0) left = right = top = bottom = 0;
    const auto w = int16_t(right - left + 1), h = int16_t(bottom - top + 1);
    entries[k] = TPageEntry{int16_t(k * fw + left), int16_t(top), w, h, int16_t(left), int16_t(top), w, h,
                            int16_t(fw), int16_t(height), -1};
    if (right < 0 && bottom < 0) continue;
    if (!any) {
      box[0] = float(left), box[1] = float(right), box[2] = float(top), box[3] = float(bottom);
      any = true;
      continue;
    }
    box[0] = std::min(box[0], float(left)), box[1] = std::max(box[1], float(right));
    box[2] = std::min(box[2], float(top)), box[3] = std::max(box[3], float(bottom));
  }
}

// On a job worker: the decoded image becomes the request's frames.
void OnAsyncDecoded(uint8_t* pixels, int32_t width, int32_t height, void* user) {
  TextureLoadManager& loader = TextureLoadManager::Get();
  int32_t count = 1;
  {
    MutexGuard lock(loader.Lock());
    ImageLoadRequest* r = loader.FindRequest(IdFrom(user));
    if (r == nullptr) {
      Image_FreePixels(pixels);
      return;
    }
    r->decodeJob = -1;
    if (pixels == nullptr || width <= 0 || height <= 0) {
      Image_FreePixels(pixels);
      r->state = kImageDecodeFailed;
      return;
    }
    count = std::clamp(std::max(r->frameCount, 1), 1, width);
  }
  // The pixels are scanned outside the lock: nobody else has them.
  auto* entries = static_cast<TPageEntry*>(MemoryManager::Alloc(sizeof(TPageEntry) * size_t(count), __FILE__, __LINE__, true));
  float box[4] = {0, 0, 0, 0};
  if (entries != nullptr) TrimFrames(pixels, width, height, count, entries, box);
  MutexGuard lock(loader.Lock());
  ImageLoadRequest* r = loader.FindRequest(IdFrom(user));
  if (r == nullptr || entries == nullptr) {
    Image_FreePixels(pixels);
    MemoryManager::Free(entries);
    if (r != nullptr) r->state = kImageDecodeFailed;
    return;
  }
  r->entries = entries;
  std::copy(box, box + 4, r->box);
  r->width = width;
  r->height = height;
  r->frameCount = count;
  if (r->prefetch) {
    r->pixels = pixels;
  } else {
    Image_FreePixels(pixels);
  }
  r->state = kImageHandOver;
}

// With the request's data in place: its decode job, by the first bytes.
void StartAsyncDecode(ImageLoadRequest* r) {
  const ImageKind kind = Image_Recognise(r->fileData, r->fileSize);
  bool queued = false;
  const char* failure = nullptr;
  switch (kind) {
    case ImageKind::GIF:
      queued = GIF_QueueDecode(r->fileData, r->fileSize, OnAsyncDecoded, IdOf(r->id), -1, false, &r->decodeJob);
      failure = "sprite_add_ext() - couldn't decompress GIF\n";
      break;
    case ImageKind::PNG:
      queued = PNG_QueueDecode(r->fileData, r->fileSize, OnAsyncDecoded, IdOf(r->id), -1, false, &r->decodeJob);
      failure = "sprite_add_ext() - couldn't decompress PNG\n";
      break;
    case ImageKind::QOIF:
    case ImageKind::QOZ2:
      queued = QOIF_QueueDecode(r->fileData, r->fileSize, OnAsyncDecoded, IdOf(r->id), -1, false, &r->decodeJob);
      failure = "sprite_add_ext() - couldn't decompress QIOF\n";
      break;
    case ImageKind::JPEG:
      queued = JPEG_QueueDecode(r->fileData, r->fileSize, OnAsyncDecoded, IdOf(r->id), -1, false, &r->decodeJob);
      failure = "sprite_add_ext() - couldn't decompress JPEG\n";
      break;
    default:
      r->state = kImageDecodeFailed;
      return;
  }
  if (!queued) {
    g_Console->Output("%s", failure);
    r->state = kImageDecodeFailed;
  }
}

// The fetched file (owned from here on; null and 0 when nothing came).
void OnAsyncFileRead(uint8_t* data, uint32_t size, int32_t id) {
  TextureLoadManager& loader = TextureLoadManager::Get();
  MutexGuard lock(loader.Lock());
  ImageLoadRequest* r = loader.FindRequest(id);
  if (r == nullptr) {
    MemoryManager::Free(data);
    return;
  }
  if (data == nullptr || size == 0) {
    MemoryManager::Free(data);
    r->state = kImageFetchFailed;
    return;
  }
  r->fileData = data;
  r->fileSize = size;
  StartAsyncDecode(r);
}

// The answer to a URL: its body goes to the decoder; the request reports, the
// HTTP layer posts nothing for it.
int32_t OnAsyncHttp(HTTP_REQ_CONTEXT* entry, void* user, int32_t*) {
  const auto* response = static_cast<const HttpRequestContext*>(entry);
  const int32_t id = user != nullptr ? *static_cast<const int32_t*>(user) : -1;
  TextureLoadManager& loader = TextureLoadManager::Get();
  MutexGuard lock(loader.Lock());
  ImageLoadRequest* r = loader.FindRequest(id);
  if (r == nullptr) return -1;
  r->httpStatus = response->httpStatus;
  if (r->targetDeleted) {
    // Deleted while downloading: the request ends as deleted; the body is dropped.
    r->state = kImageTargetDeleted;
    return -1;
  }
  if (response->httpStatus == 200 && response->received > 0 && Sprite_Exists(r->target)) {
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(response->received), __FILE__, __LINE__, false));
    if (copy != nullptr) {
      std::memcpy(copy, response->data, size_t(response->received));
      r->fileData = copy;
      r->fileSize = uint32_t(response->received);
      StartAsyncDecode(r);
      return -1;
    }
  }
  r->state = kImageFetchFailed;
  return -1;
}

void FreeAsyncHttpRecord(HTTP_REQ_CONTEXT* entry) {
  if (entry == nullptr) return;
  delete static_cast<int32_t*>(entry->userData);
  entry->userData = nullptr;
}

// The bytes of a file found in the save area, else in the bundle; null when
// neither has it (or it reads as nothing).
uint8_t* ReadResolved(const char* resolved, uint32_t* size) {
  size_t n = 0;
  char* bytes = LoadSave_ReadFile(resolved, &n);
  if (bytes != nullptr && (n == 0 || n > 0xFFFFFFFFu)) {
    MemoryManager::Free(bytes);
    bytes = nullptr;
  }
  *size = bytes != nullptr ? uint32_t(n) : 0;
  return reinterpret_cast<uint8_t*>(bytes);
}

ImageLoadRequest* NewRequest(const char* name, int32_t index, int32_t frames, int32_t xOrigin, int32_t yOrigin,
                             bool prefetch) {
  ImageLoadRequest* r = ImageLoadRequest::Init(name, index, std::max(frames, 1), xOrigin, yOrigin, false);
  r->prefetch = prefetch;
  ImageLoadRequest::Step(r, true);  // queued
  return r;
}

}  // namespace

bool Sprite_RequestAsyncLoad(int32_t index, const char* path, const char* resolved, int32_t frames, int32_t xOrigin,
                             int32_t yOrigin, bool prefetch) {
  ImageLoadRequest* r = NewRequest(path, index, frames, xOrigin, yOrigin, prefetch);
  if (Sprite_IsSkeletonPath(path)) {
    // The skeleton loader reads the skeleton, its atlas and pages on a worker.
    SkeletonSprite_LoadAsync(path, r->id);
    return true;
  }
  uint32_t size = 0;
  uint8_t* data = ReadResolved(resolved, &size);
  OnAsyncFileRead(data, size, r->id);
  return true;
}

int32_t Sprite_AddExt(const char* path, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch) {
  if (path == nullptr) return -1;
  const int32_t index = Sprite_New(nullptr);
  if (IsUrl(path)) {
    ImageLoadRequest* r = NewRequest(path, index, frames, xOrigin, yOrigin, prefetch);
    g_HttpInUse = true;
    HTTP_Get(path, OnAsyncHttp, FreeAsyncHttpRecord, new int32_t(r->id), Http_ConnectTimeout());
    return index;
  }
  // Files only: a data URI is found nowhere.
  char resolved[kLoadSavePathSize];
  const bool found = std::strncmp(path, "data:", 5) != 0 &&
                     (LoadSave_ResolveSavePath(path, resolved, sizeof resolved) ||
                      LoadSave_ResolveBundlePath(path, resolved, sizeof resolved));
  int32_t status = -3;
  if (found && HasExtension(resolved, ".qks")) {
    // Vector artwork is read at once; its event follows all the same, as every
    // sprite_add_ext's does.
    CSprite* s = Sprite_Get(index);
    status = s != nullptr && s->LoadVectorFile(resolved, xOrigin, yOrigin) ? 0 : -4;
    if (status == 0) Post(path, index, 200, 0);
  } else if (found) {
    status = Sprite_RequestAsyncLoad(index, path, resolved, frames, xOrigin, yOrigin, prefetch) ? 0 : -4;
  }
  if (status == 0) return index;
  Post(path, -1, 0, status);
  Sprite_TakeBack(index);
  return -1;
}

bool Sprite_ImageTargetExists(int32_t target) { return Sprite_Exists(target); }

bool Sprite_FinishAsyncLoad(ImageLoadRequest* r) {
  CSprite* s = Sprite_Get(r->target);
  if (s == nullptr) return false;
  // A skeleton whose texts are missing or do not read is refused.
  CSkeletonSprite* skeleton = r->owner != nullptr ? SkeletonSprite_FinishLoad(r) : nullptr;
  if (r->owner != nullptr && skeleton == nullptr) return false;
  const char* keepName = s->name;
  const int32_t keepIndex = s->index;
  s->Clear();
  s->name = keepName;
  s->index = keepIndex;
  if (skeleton != nullptr) {
    // A skeleton keeps the cleared origin: it is placed by its own root.
    s->TakeSkeleton(skeleton);
  } else {
    s->originX = r->option1;
    s->originY = r->option2;
    s->transparent = false;
    s->smooth = false;
    s->frameCount = std::max(r->frameCount, 1);
    s->width = std::max(r->width / s->frameCount, 1);
    s->height = r->height;
    s->bboxMode = SPRITE_BBOX_AUTOMATIC;
    s->preload = true;
    s->collisionKind = SPRITE_COLLISION_RECT;
    // One texture of the whole image, from the file's bytes (the texture takes
    // them); pixels decoded ahead go up at once.
    int32_t texture = -1;
    if (r->fileData != nullptr) {
      texture = GR_Texture_CreateFromFile(r->fileData, int32_t(r->fileSize));
      r->fileData = nullptr;
      r->fileSize = 0;
    }
    if (r->pixels != nullptr && texture >= 0 && GR_D3D_Running()) {
      if (Texture* t = GR_Texture_GetDevice(texture)) t->EnsureUploadedWith(r->pixels, r->width, r->height);
    }
    s->frameTextures.assign(1, texture);
    s->TakeOwnedEntries(r->entries, s->frameCount, texture);
    s->ComputeBoundingRadius();
    s->bboxLeft = r->box[0], s->bboxRight = r->box[1], s->bboxTop = r->box[2], s->bboxBottom = r->box[3];
  }
  Sprite_RefreshInstanceBoxes(r->target);
  return true;
}
