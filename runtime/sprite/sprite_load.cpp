// Sprites loaded at run time: finding the file, decoding it into a slot, and
// the URL loads that finish when the HTTP response arrives.
#include "runtime/sprite/sprite_load.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/data/ds_event_maps.h"
#include "runtime/io/base64.h"
#include "runtime/io/builtins/http_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/http.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"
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


bool Decode(CSprite* s, const std::vector<uint8_t>& bytes, const LoadRequest& r, bool keepAlpha) {
  return s->LoadFromImageData(bytes.data(), bytes.size(), r.frames, (r.flags & 1) != 0, (r.flags & 2) != 0,
                              (r.flags & 4) != 0, r.xOrigin, r.yOrigin, keepAlpha);
}

// Into a new, empty sprite; a damaged payload is refused whole.
bool LoadVector(CSprite* s, const std::vector<uint8_t>& bytes, int32_t xOrigin, int32_t yOrigin) {
  std::string error;
  if (!s->LoadVectorSWF(bytes.data(), bytes.size(), xOrigin, yOrigin, &error)) {
    g_Console->Output("sprite_add: %s\n", error.c_str());
    return false;
  }
  s->kind = SPRITE_KIND_SWF;
  return true;
}

}  // namespace

int32_t Sprite_OnHttpImage(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* mapIndex) {
  const auto* request = static_cast<const HttpRequestContext*>(entry);
  const auto* r = static_cast<const LoadRequest*>(userData);
  if (r == nullptr) return -1;
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "filename", request->url);
  DsMap_AddReal(map, "id", r->sprite);
  DsMap_AddReal(map, "http_status", request->httpStatus);
  DsMap_AddReal(map, "status", request->received > 0 ? 0 : -1);
  *mapIndex = map;
  CSprite* s = Sprite_Get(r->sprite);
  if (request->httpStatus == 200 && request->received > 0 && s != nullptr) {
    const std::vector<uint8_t> bytes(request->data, request->data + request->received);
    const bool keepAlpha = (r->flags & 2) == 0;
    if (!Decode(s, bytes, *r, keepAlpha)) {
      g_Console->Output("Failed to decode data in Sprite_Add %s\n", request->url);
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

}  // namespace

bool Sprite_IsSkeletonPath(const char* path) {
  const size_t n = path != nullptr ? std::strlen(path) : 0;
  return n > 4 && strcasecmp(path + n - 5, ".json") == 0;
}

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
  // A skeleton is placed by its own root: the origin stays 0, 0.
  if (Sprite_IsSkeletonPath(path) && Sprite_Get(index)->LoadSkeletonFile(path)) return index;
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
  if (Sprite_IsSkeletonPath(path)) {
    // Read into a scratch sprite first: a skeleton that does not read leaves
    // the old sprite and the path goes on as an image's.
    CSprite scratch;
    if (scratch.LoadSkeletonFile(path)) {
      CSprite* s = Sprite_Get(index);
      if (s == nullptr) s = Sprite_Put(index, nullptr, nullptr, true);
      const char* keepName = s->name;
      s->Clear();
      s->name = keepName;
      s->index = index;
      s->TakeSkeleton(scratch.skeleton);
      scratch.skeleton = nullptr;
      Sprite_RefreshInstanceBoxes(index);
      return true;
    }
  }
  std::vector<uint8_t> bytes;
  if (ReadImage(path, &bytes) != Read::Ok) return false;
  // Decoded into a scratch sprite first: a damaged image leaves the old frames.
  CSprite scratch;
  if (!Decode(&scratch, bytes, r, !removeBack)) return false;
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) s = Sprite_Put(index, nullptr, nullptr, true);
  s->onDataPages = false;
  s->storedMasks = nullptr;
  s->storedMaskCount = 0;
  // The frames are replaced; the playback speed and its type stay the sprite's.
  s->AssignFrom(scratch);
  Sprite_RefreshInstanceBoxes(index);
  return true;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin) {
  std::vector<uint8_t> bytes;
  return ReadImage(path, &bytes) == Read::Ok && LoadVector(this, bytes, xOrigin, yOrigin);
}

bool CSprite::LoadSkeletonFile(const char* path) {
  CSkeletonSprite* loaded = SkeletonSprite_FromFile(path);
  if (loaded == nullptr) return false;
  TakeSkeleton(loaded);
  return true;
}

void CSprite::TakeSkeleton(CSkeletonSprite* loaded) {
  SkeletonSprite_Free(skeleton);
  skeleton = loaded;
  kind = SPRITE_KIND_SKELETON;
  // Its frames are its animations', never counted.
  frameCount = INT32_MAX;
  float bounds[4];
  if (SkeletonSprite_GetBounds(skeleton, bounds)) {
    // The bounds come from the skeleton's file: any size saturates.
    width = Real_ToInt32(bounds[2] - bounds[0] + 0.5f);
    height = Real_ToInt32(bounds[3] - bounds[1] + 0.5f);
  }
  bboxMode = SPRITE_BBOX_FULL_IMAGE;
  collisionKind = SPRITE_COLLISION_RECT;
  ComputeBoundingBox();
}
