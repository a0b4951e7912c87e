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
  skeleton->ownerSprite = sprite;
  return skeleton;
}

void SkeletonInstance_Delete(CSkeletonInstance* skeleton) { delete skeleton; }

CSkeletonInstance* SkeletonInstance_Clone(const CSkeletonInstance* source) {
  if (source == nullptr || source->GetSkeleton() == nullptr) return nullptr;
  auto* copy = new CSkeletonInstance(source->Source());
  copy->CopyFrom(*source);
  copy->ownerSprite = source->ownerSprite;
  return copy;
}

bool SkeletonInstance_IsFor(const CSkeletonInstance* skeleton, const CSprite* sprite) {
  return skeleton != nullptr && sprite != nullptr && sprite->skeleton != nullptr &&
         skeleton->Source() == sprite->skeleton && skeleton->SourceSerial() == sprite->skeleton->Serial();
}

bool SkeletonInstance_BoundingBox(CSkeletonInstance* skeleton, float out[4], float frame, float x, float y,
                                  float xscale, float yscale, float angle) {
  return skeleton != nullptr && skeleton->GetBoundingBox(out, frame, x, y, xscale, yscale, angle, skeleton->ownerSprite);
}

float SkeletonInstance_FrameCount(const CSkeletonInstance* skeleton, const CSprite* sprite) {
  return skeleton != nullptr ? skeleton->GetTrackFrameCount(sprite, 0) : 0;
}

bool SkeletonInstance_Collide(CSkeletonInstance* skeleton, SkeletonShape shape, float frame, float x, float y,
                              float xscale, float yscale, float angle, float x1, float y1, float x2, float y2) {
  if (skeleton == nullptr) return false;
  // Posed at the rate the instance's frames count in (its sprite's).
  const CSprite* sprite = skeleton->ownerSprite;
  switch (shape) {
    case SkeletonShape::kPoint: return skeleton->CollidePoint(frame, x, y, xscale, yscale, angle, x1, y1, sprite);
    case SkeletonShape::kLine:
      return skeleton->CollideLine(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2, sprite);
    case SkeletonShape::kRectangle:
      return skeleton->CollideRectangle(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2, sprite);
    case SkeletonShape::kEllipse:
      return skeleton->CollideEllipse(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2, sprite);
  }
  return false;
}

bool SkeletonInstance_CollideSkeleton(CSkeletonInstance* skeleton, const float place[6], CSkeletonInstance* other,
                                      const float otherPlace[6]) {
  // place: frame, x, y, xscale, yscale, angle. Each is first posed at its own
  // sprite's rate; the test's own update then finds nothing changed.
  if (skeleton == nullptr || other == nullptr || skeleton == other) return false;
  skeleton->Update(nullptr, skeleton->ownerSprite, place[0], place[3], place[4], place[5]);
  other->Update(nullptr, other->ownerSprite, otherPlace[0], otherPlace[3], otherPlace[4], otherPlace[5]);
  return skeleton->CollideSkeleton(other, place[0], place[1], place[2], place[3], place[4], place[5], otherPlace[0],
                                   otherPlace[1], otherPlace[2], otherPlace[3], otherPlace[4], otherPlace[5]);
}

bool SkeletonInstance_CollideSprite(CSkeletonInstance* skeleton, const float place[6], const CSprite* sprite,
                                    int32_t spriteFrame, const float spritePlace[5], const float spriteBox[4]) {
  if (skeleton == nullptr) return false;
  skeleton->Update(nullptr, skeleton->ownerSprite, place[0], place[3], place[4], place[5]);
  return skeleton->CollideSprite(place[0], place[1], place[2], place[3], place[4], place[5], sprite, spriteFrame,
                                 spriteBox, spritePlace[0], spritePlace[1], spritePlace[2], spritePlace[3],
                                 spritePlace[4]);
}
