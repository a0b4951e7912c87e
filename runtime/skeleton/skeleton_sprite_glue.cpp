// What sprites and instances reach of skeletons (declared with the sprite, as
// sprites sit below this area): making, drawing and freeing skeleton sprites
// and the poses instances keep.
#include "runtime/skeleton/skeleton_draw.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"

CSkeletonSprite* SkeletonSprite_FromEmbedded(const CSprite* sprite, const uint8_t* data, size_t size,
                                             int32_t jsonLength, int32_t atlasLength, int32_t pageCount) {
  auto* skeleton = new CSkeletonSprite();
  if (!skeleton->LoadEmbedded(data, size, jsonLength, atlasLength, pageCount, sprite) || !skeleton->IsValid()) {
    delete skeleton;
    return nullptr;
  }
  return skeleton;
}

CSkeletonSprite* SkeletonSprite_FromFile(const char* path) {
  auto* skeleton = new CSkeletonSprite();
  if (!skeleton->LoadFromFile(path) || !skeleton->IsValid()) {
    delete skeleton;
    return nullptr;
  }
  return skeleton;
}

void SkeletonSprite_Free(CSkeletonSprite* skeleton) { delete skeleton; }

void SkeletonSprite_DrawFrame(const CSprite* sprite, CInstance* owner, uint32_t colour, float frame, float x, float y,
                              float xscale, float yscale, float angle, float alpha) {
  if (sprite == nullptr || sprite->skeleton == nullptr) return;
  CSkeletonInstance* own = nullptr;
  if (owner != nullptr && owner->i_spriteindex == sprite->index) own = owner->GetSkeletonInstance();
  // The owner receives the key events of its own pose.
  CInstance* previous = Skeleton_GetEventTarget();
  if (own != nullptr) Skeleton_SetEventTarget(owner);
  SkeletonDraw_Frame(sprite->skeleton, owner, own, colour, sprite, frame, x, y, xscale, yscale, angle, alpha);
  Skeleton_SetEventTarget(previous);
}

CSkeletonInstance* SkeletonSprite_NewInstance(const CSprite* sprite) {
  if (sprite == nullptr || sprite->skeleton == nullptr) return nullptr;
  auto* skeleton = new CSkeletonInstance(sprite->skeleton);
  if (skeleton->GetSkeleton() == nullptr) {
    delete skeleton;
    return nullptr;
  }
  return skeleton;
}

void SkeletonInstance_Delete(CSkeletonInstance* skeleton) { delete skeleton; }

bool SkeletonInstance_IsFor(const CSkeletonInstance* skeleton, const CSprite* sprite) {
  return skeleton != nullptr && sprite != nullptr && skeleton->Source() == sprite->skeleton;
}

bool SkeletonInstance_BoundingBox(CSkeletonInstance* skeleton, float out[4], float frame, float x, float y,
                                  float xscale, float yscale, float angle) {
  return skeleton != nullptr && skeleton->GetBoundingBox(out, frame, x, y, xscale, yscale, angle);
}
