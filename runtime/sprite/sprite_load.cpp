// Sprites loaded at run time: finding the file, decoding it into a slot, and
// the URL loads that finish when the HTTP response arrives.
#include "runtime/sprite/sprite_load.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/base64.h"
#include "runtime/io/builtins/http_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/http.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_bitmap.h"
#include "runtime/sprite/vector_shape.h"

namespace {

bool IsUrl(const char* path) { return std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0; }
bool IsDataUri(const char* path) { return std::strncmp(path, "data:", 5) == 0; }

// What a load decodes, with the flags it was asked for.
struct LoadRequest {
  int32_t sprite;
  int32_t frames;
  int32_t xOrigin, yOrigin;
  int32_t flags;  // 1 precise, 2 remove background, 4 smooth, 8 replacing, 16 placeholder when refused
};
constexpr int32_t kLoadPlaceholder = 16;
// Native extensions receive and keep this record: its layout is fixed.
static_assert(sizeof(LoadRequest) == 20);

enum class Read { Ok, Missing, Unreadable };

// The bytes of a data URI (base64 after the first ','), or of the file found in
// the save area, else in the bundle. Names the path rules refuse are missing.
Read ReadImage(const char* path, std::vector<uint8_t>* out) {
  if (IsDataUri(path)) {
    const char* comma = std::strchr(path, ',');
    if (comma == nullptr) return Read::Missing;
    const int length = base64_decoded_length(comma + 1);
    if (length <= 0) return Read::Unreadable;
    out->resize(size_t(length));
    out->resize(base64_decode(comma + 1, out->size(), out->data(), false));
    return Read::Ok;
  }
  char resolved[kLoadSavePathSize];
  const bool inSave = LoadSave_ResolveSavePath(path, resolved, sizeof resolved);
  if (!inSave && !LoadSave_ResolveBundlePath(path, resolved, sizeof resolved)) return Read::Missing;
  size_t size = 0;
  char* bytes = LoadSave_ReadFile(resolved, &size);
  if (bytes == nullptr) return Read::Unreadable;
  out->assign(reinterpret_cast<uint8_t*>(bytes), reinterpret_cast<uint8_t*>(bytes) + size);
  MemoryManager::Free(bytes);
  return Read::Ok;
}

// Vector artwork files: the animation payload form.
bool IsVectorFile(const char* path) {
  const size_t n = std::strlen(path);
  return n > 4 && strcasecmp(path + n - 4, ".qks") == 0;
}

// Skeleton sprites: a ".json" skeleton with its ".atlas" beside it.
bool IsSkeletonFile(const char* path) {
  const size_t n = std::strlen(path);
  return n > 5 && strcasecmp(path + n - 5, ".json") == 0;
}

bool Decode(CSprite* s, const std::vector<uint8_t>& bytes, const LoadRequest& r, bool keepAlpha) {
  return s->LoadFromImageData(bytes.data(), bytes.size(), r.frames, (r.flags & 1) != 0, (r.flags & 2) != 0,
                              (r.flags & 4) != 0, r.xOrigin, r.yOrigin, keepAlpha);
}

// The box of every frame's pixels with a non-zero alpha, though the sprite keeps
// its image's alpha (it is not marked transparent); 0, 0, 0, 0 when none.
void BoxOfOpaquePixels(CSprite* s) {
  float box[4] = {0, 0, 0, 0};
  bool any = false;
  for (const SpriteBitmap& b : s->frameBitmaps) {
    float frame[4];
    SpriteBitmap_OpaqueBounds(b, frame);
    const bool empty = frame[0] == 0 && frame[2] == 0 && frame[1] == 0 && frame[3] == 0 &&
                       (b.Empty() || (b.pixels[0] >> 24) == 0);
    if (empty) continue;
    if (!any) {
      std::copy(frame, frame + 4, box);
      any = true;
      continue;
    }
    box[0] = std::min(box[0], frame[0]), box[1] = std::min(box[1], frame[1]);
    box[2] = std::max(box[2], frame[2]), box[3] = std::max(box[3], frame[3]);
  }
  s->bboxLeft = box[0], s->bboxTop = box[1], s->bboxRight = box[2], s->bboxBottom = box[3];
}

// Into a new, empty sprite; a damaged payload is refused whole.
bool LoadVector(CSprite* s, const std::vector<uint8_t>& bytes, int32_t xOrigin, int32_t yOrigin) {
  std::string error;
  if (!Vector_LoadAnimation(s, bytes.data(), bytes.size(), xOrigin, yOrigin, &error)) {
    g_Console->Output("sprite_add: %s\n", error.c_str());
    return false;
  }
  s->kind = SPRITE_KIND_SWF;
  return true;
}

void PostLoaded(const char* name, int32_t id, int32_t httpStatus, int32_t status) {
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "filename", name);
  DsMap_AddReal(map, "id", id);
  DsMap_AddReal(map, "http_status", httpStatus);
  DsMap_AddReal(map, "status", status);
  Async_PostEvent(map, kSpriteImageLoadedEvent);
}

}  // namespace

int32_t Sprite_OnHttpImage(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* mapIndex) {
  const auto* request = static_cast<const HttpRequestContext*>(entry);
  const auto* r = static_cast<const LoadRequest*>(userData);
  if (r == nullptr) return -1;
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "filename", request->urlText.c_str());
  DsMap_AddReal(map, "id", r->sprite);
  DsMap_AddReal(map, "http_status", request->httpStatus);
  DsMap_AddReal(map, "status", request->received > 0 ? 0 : -1);
  *mapIndex = map;
  CSprite* s = Sprite_Get(r->sprite);
  if (request->httpStatus == 200 && request->received > 0 && s != nullptr) {
    const std::vector<uint8_t> bytes(request->data.begin(), request->data.begin() + request->received);
    const bool keepAlpha = (r->flags & 2) == 0;
    if (!Decode(s, bytes, *r, keepAlpha)) {
      g_Console->Output("Failed to decode data in Sprite_Add %s\n", request->urlText.c_str());
    }
    Sprite_RefreshInstanceBoxes(r->sprite);
  }
  return kSpriteImageLoadedEvent;
}

void Sprite_FreeHttpRecord(HTTP_REQ_CONTEXT* entry) {
  if (entry == nullptr) return;
  delete static_cast<LoadRequest*>(entry->userData);
  entry->userData = nullptr;
}

void* Sprite_NewForExtension(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frames, int32_t flags) {
  const int32_t made = Sprite_New(nullptr);
  if (index != nullptr) *index = made;
  return new LoadRequest{made, frames, xOrigin, yOrigin, flags};
}

namespace {

// As Sprite_OnHttpImage, with the stand-in picture when the server answers
// anything but 200.
int32_t OnHttpImageOrPlaceholder(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* mapIndex) {
  const int32_t kind = Sprite_OnHttpImage(entry, userData, mapIndex);
  const auto* r = static_cast<const LoadRequest*>(userData);
  if (r != nullptr && static_cast<const HttpRequestContext*>(entry)->httpStatus != 200) {
    Sprite_MakePlaceholder(r->sprite);
  }
  return kind;
}

void StartUrl(const char* url, const LoadRequest& r) {
  g_HttpInUse = true;
  HTTP_Get(url, (r.flags & kLoadPlaceholder) != 0 ? OnHttpImageOrPlaceholder : Sprite_OnHttpImage,
           Sprite_FreeHttpRecord, new LoadRequest(r), Http_ConnectTimeout());
}

// The answer to a sprite_add_ext URL: the event tells how the sprite came out,
// as for files (0 built, -3 the sprite went meanwhile, -4 no image came back,
// -5 undecodable).
int32_t OnExtHttp(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* mapIndex) {
  const auto* request = static_cast<const HttpRequestContext*>(entry);
  const auto* r = static_cast<const LoadRequest*>(userData);
  if (r == nullptr) return -1;
  CSprite* s = Sprite_Get(r->sprite);
  int32_t status = -4;
  if (s == nullptr) {
    status = -3;
  } else if (request->httpStatus == 200 && request->received > 0) {
    const std::vector<uint8_t> bytes(request->data.begin(), request->data.begin() + request->received);
    status = Decode(s, bytes, *r, true) ? 0 : -5;
    if (status == 0) BoxOfOpaquePixels(s);
    Sprite_RefreshInstanceBoxes(r->sprite);
  }
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "filename", request->urlText.c_str());
  DsMap_AddReal(map, "id", r->sprite);
  DsMap_AddReal(map, "http_status", request->httpStatus);
  DsMap_AddReal(map, "status", status);
  *mapIndex = map;
  return kSpriteImageLoadedEvent;
}

}  // namespace

int32_t Sprite_Add(const char* path, int32_t frames, bool precise, bool removeBack, bool smooth, bool extra,
                   int32_t xOrigin, int32_t yOrigin, bool placeholder) {
  if (path == nullptr) return -1;
  const int32_t index = Sprite_New(nullptr);
  const LoadRequest r{index, frames, xOrigin, yOrigin,
                      int32_t(precise) | int32_t(removeBack) << 1 | int32_t(smooth) << 2 | int32_t(extra) << 3 |
                          (placeholder ? kLoadPlaceholder : 0)};
  if (IsUrl(path)) {
    StartUrl(path, r);
    return index;
  }
  if (IsSkeletonFile(path)) {
    CSprite* s = Sprite_Get(index);
    s->skeleton = SkeletonSprite_FromFile(path);
    if (s->skeleton == nullptr) {
      Sprite_TakeBack(index);
      return -1;
    }
    s->kind = SPRITE_KIND_SKELETON;
    s->collisionKind = SPRITE_COLLISION_SKELETON;
    s->originX = xOrigin;
    s->originY = yOrigin;
    return index;
  }
  std::vector<uint8_t> bytes;
  bool built = ReadImage(path, &bytes) == Read::Ok;
  if (built && !IsDataUri(path) && IsVectorFile(path)) {
    built = LoadVector(Sprite_Get(index), bytes, xOrigin, yOrigin);
  } else if (built) {
    built = Decode(Sprite_Get(index), bytes, r, !removeBack);
  }
  if (!built) {
    Sprite_TakeBack(index);
    return -1;
  }
  return index;
}

bool Sprite_Replace(int32_t index, const char* path, int32_t frames, bool precise, bool removeBack, bool smooth,
                    bool extra, int32_t xOrigin, int32_t yOrigin) {
  if (path == nullptr || index < 0 || index >= Sprite_Count()) return false;
  const LoadRequest r{index, frames, xOrigin, yOrigin,
                      int32_t(precise) | int32_t(removeBack) << 1 | int32_t(smooth) << 2 | int32_t(extra) << 3};
  if (IsUrl(path)) {
    if (Sprite_Get(index) == nullptr) Sprite_Put(index, nullptr, nullptr, true);
    StartUrl(path, r);
    return false;
  }
  std::vector<uint8_t> bytes;
  if (ReadImage(path, &bytes) != Read::Ok) return false;
  // Decoded into a scratch sprite first: a damaged image leaves the old frames.
  CSprite scratch;
  if (!Decode(&scratch, bytes, r, !removeBack)) return false;
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) s = Sprite_Put(index, nullptr, nullptr, true);
  s->fromGameData = false;
  s->storedMasks = nullptr;
  s->storedMaskCount = 0;
  s->AssignFrom(scratch);
  s->playbackSpeed = scratch.playbackSpeed;
  Sprite_RefreshInstanceBoxes(index);
  return true;
}

int32_t Sprite_AddExt(const char* path, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch) {
  if (path == nullptr) return -1;
  const int32_t index = Sprite_New(nullptr);
  const LoadRequest r{index, frames < 1 ? 1 : frames, xOrigin, yOrigin, 0};
  if (IsUrl(path)) {
    g_HttpInUse = true;
    HTTP_Get(path, OnExtHttp, Sprite_FreeHttpRecord, new LoadRequest(r), Http_ConnectTimeout());
    return index;
  }
  if (IsSkeletonFile(path)) {
    SkeletonSprite_LoadAsync(path, index, xOrigin, yOrigin);
    return index;
  }
  std::vector<uint8_t> bytes;
  // Data URIs are not taken here: only files and URLs.
  const Read read = IsDataUri(path) ? Read::Missing : ReadImage(path, &bytes);
  if (read != Read::Ok) {
    PostLoaded(path, -1, 0, read == Read::Missing ? -3 : -4);
    Sprite_TakeBack(index);
    return -1;
  }
  CSprite* s = Sprite_Get(index);
  const bool vector = IsVectorFile(path);
  const bool built = vector ? LoadVector(s, bytes, xOrigin, yOrigin) : Decode(s, bytes, r, true);
  if (built) s->preload = prefetch;
  if (built && !vector) BoxOfOpaquePixels(s);
  PostLoaded(path, index, 200, built ? 0 : -5);
  return index;
}

void Sprite_FinishSkeletonLoad(int32_t index, const char* path, CSkeletonSprite* skeleton, int32_t xOrigin,
                               int32_t yOrigin, int32_t status) {
  CSprite* s = Sprite_Get(index);
  if (status == 0 && (s == nullptr || s->kind != SPRITE_KIND_BITMAP || s->frameCount != 0)) status = -3;
  if (status != 0) {
    SkeletonSprite_Free(skeleton);
    // Nothing came to a slot that is still empty: it goes back as a failed file load's does.
    if (status == -3 && s != nullptr && s->kind == SPRITE_KIND_BITMAP && s->frameCount == 0) {
      Sprite_TakeBack(index);
      PostLoaded(path, -1, 0, -3);
      return;
    }
    PostLoaded(path, index, 200, status);
    return;
  }
  s->skeleton = skeleton;
  s->kind = SPRITE_KIND_SKELETON;
  s->collisionKind = SPRITE_COLLISION_SKELETON;
  s->originX = xOrigin;
  s->originY = yOrigin;
  Sprite_RefreshInstanceBoxes(index);
  PostLoaded(path, index, 200, 0);
}
