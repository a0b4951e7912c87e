// Skeleton sprites loaded across frames (sprite_add_ext of a ".json"): the
// image request fetches the skeleton's atlas and JSON texts as a multi-file
// load owned by a new skeleton, and at the hand-over the skeleton is read from
// them, its pages with it.
#include <string>
#include <utility>
#include <vector>

#include "runtime/gfx/image_request.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/mutex.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"

void SkeletonSprite_LoadAsync(const char* path, int32_t requestId) {
  TextureLoadManager& loader = TextureLoadManager::Get();
  MutexGuard lock(loader.Lock());
  ImageLoadRequest* r = loader.FindRequest(requestId);
  if (r == nullptr) return;
  std::string directory, name;
  if (!Skeleton_SplitPath(path != nullptr ? path : "", &directory, &name)) {
    r->state = kImageFetch;  // nothing to fetch: the request reports so
    return;
  }
  // The texts are raw data to the skeleton reader: nothing to decode.
  r->decode = false;
  ImageLoadRequest_SetFiles(r, new CSkeletonSprite(), directory, {name + ".atlas", name + ".json"});
}

CSkeletonSprite* SkeletonSprite_FinishLoad(ImageLoadRequest* r) {
  auto* skeleton = static_cast<CSkeletonSprite*>(r->owner);
  if (skeleton == nullptr || r->perFileData.size() < 2) return nullptr;
  // The fetched files become the request's texts.
  std::swap(r->atlasData, r->perFileData[0]);
  std::swap(r->jsonData, r->perFileData[1]);
  r->atlasSize = r->perFileSizes[0];
  r->jsonSize = r->perFileSizes[1];
  if (r->atlasData == nullptr || r->jsonData == nullptr) {
    g_Console->Output("Error: %s\n", r->jsonData == nullptr ? "skeleton file missing" : "atlas file missing");
    return nullptr;
  }
  const std::string atlas(reinterpret_cast<const char*>(r->atlasData), r->atlasSize);
  const std::string json(reinterpret_cast<const char*>(r->jsonData), r->jsonSize);
  if (!skeleton->LoadFromText(atlas, json, r->directory) || !skeleton->IsValid()) return nullptr;
  r->owner = nullptr;
  return skeleton;
}
