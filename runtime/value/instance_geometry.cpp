// Instance geometry: the collision sprite, the bounding box, image index and
// count, the scale and angle setters, and the point, rectangle, ellipse, line and
// instance collision tests.
#include "runtime/value/instance_geometry.h"

#include <algorithm>
#include <cmath>

#include "runtime/physics/physics_instance.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/runner_data.h"
#include "runtime/sprite/instance_point_box.h"
#include "runtime/value/code_error.h"

namespace {

constexpr float kPi = 3.1415927f;

bool WholePixels() { return Options_Flag(kOptionCollisionMode); }

bool g_QuietBoxes = false;

// The mask sprite when a mask is set, else the instance's own sprite.
CSprite* CollisionSprite(const CInstance* instance) {
  return Sprite_Get(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
}

// The pose the instance collides through, and its frame. A mask whose collision
// kind is the skeleton's has a pose of its own, held at its first frame (also
// when the mask is the instance's own sprite); without a mask, a sprite of that
// collision kind uses the instance's pose at its image index and pending delta
// (spent when the frame is taken). Null: the instance collides by its collision
// sprite's rectangle or mask, whatever kind of sprite that is.
CSkeletonInstance* CollisionPose(CInstance* instance, float* frame) {
  if (instance->i_maskindex >= 0) {
    CSkeletonInstance* mask = instance->GetMaskSkeleton();
    if (mask != nullptr && frame != nullptr) *frame = 0;
    return mask;
  }
  const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
  if (sprite == nullptr || sprite->collisionKind != SPRITE_COLLISION_SKELETON) return nullptr;
  CSkeletonInstance* pose = instance->GetSkeletonInstance();
  if (pose != nullptr && frame != nullptr) {
    *frame = instance->GetImageIndex() + instance->i_imageindexdelta;
    instance->i_imageindexdelta = 0;
  }
  return pose;
}

bool CollidesThroughSkeleton(CInstance* instance) { return CollisionPose(instance, nullptr) != nullptr; }

bool Gone(const CInstance* instance) {
  return (instance->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT)) != 0;
}

struct Interval {
  float lo, hi;
};

Interval Project(const OrientedPoint* points, int count, float ax, float ay) {
  Interval r{points[0].x * ax + points[0].y * ay, points[0].x * ax + points[0].y * ay};
  for (int i = 1; i < count; ++i) {
    float p = points[i].x * ax + points[i].y * ay;
    r.lo = std::min(r.lo, p);
    r.hi = std::max(r.hi, p);
  }
  return r;
}

// Unit normal of the edge a -> b; false for a zero-length edge (no axis).
bool EdgeNormal(const OrientedPoint& a, const OrientedPoint& b, float* nx, float* ny) {
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return false;
  *nx = -dy / length;
  *ny = dx / length;
  return true;
}

bool Separated(Interval a, Interval b) { return a.hi < b.lo || b.hi < a.lo; }

// The scaled collision box relative to the instance's position (right and bottom
// take in the last pixel).
struct LocalBox {
  float left, right, top, bottom;
};

LocalBox ScaledLocalBox(const CSprite* sprite, float scaleX, float scaleY) {
  if (sprite->NineSliceActive()) {
    // Insets keep their size: the sprite scales the box (mirrored edges come ordered).
    float b[4];
    sprite->GetScaledBBox(scaleX, scaleY, b);
    return LocalBox{b[0], b[2], b[1], b[3]};
  }
  return LocalBox{(std::min(sprite->bboxLeft, sprite->bboxRight) - float(sprite->originX)) * scaleX,
                  (std::max(sprite->bboxLeft, sprite->bboxRight) - float(sprite->originX) + 1) * scaleX,
                  (std::min(sprite->bboxTop, sprite->bboxBottom) - float(sprite->originY)) * scaleY,
                  (std::max(sprite->bboxTop, sprite->bboxBottom) - float(sprite->originY) + 1) * scaleY};
}

void RoundToWholePixels(float& left, float& top, float& right, float& bottom) {
  left = float(std::lrint(left));
  top = float(std::lrint(top));
  right = float(std::lrint(right));
  bottom = float(std::lrint(bottom));
}

// The box needs recomputing and the spatial index must hear of it.
void MarkBoxChanged(CInstance* instance) {
  instance->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  instance->QueueSpatialUpdate();
}

// A new scale or angle: the simple-draw flag and the box follow it.
void SetTransform(CInstance* instance, float& field, float value) {
  if (value == field) return;
  field = value;
  instance->UpdateSimpleDraw();
  MarkBoxChanged(instance);
}

// The sprite a collision test runs against once the box is up to date; null
// when the instance has nothing to collide with.
const CSprite* SpriteOfUpdated(CInstance* instance) {
  const CSprite* sprite = CollisionSprite(instance);
  if (sprite == nullptr) return nullptr;
  // A pose needs no frames: its polygons are tested instead.
  if (CollidesThroughSkeleton(instance)) return sprite;
  if (sprite->frameCount <= 0) return nullptr;
  return sprite;
}

// The sprite a collision test runs against, with the box brought up to date;
// null when the instance is gone or has nothing to collide with.
const CSprite* SpriteToTest(CInstance* instance) {
  if (Gone(instance)) return nullptr;
  instance->UpdateBoundingBox(true);
  return SpriteOfUpdated(instance);
}

// The instance's pose against a shape (the caller has tested the box).
bool SkeletonTest(CInstance* in, SkeletonShape shape, float x1, float y1, float x2, float y2) {
  float frame = 0;
  CSkeletonInstance* pose = CollisionPose(in, &frame);
  return SkeletonInstance_Collide(pose, shape, frame, in->i_x, in->i_y, in->i_imagescalex, in->i_imagescaley,
                                  in->i_imageangle, x1, y1, x2, y2);
}

// Whether the span misses the instance's box; e widens the box's right and bottom.
bool OutsideBox(const CInstance* instance, float minX, float minY, float maxX, float maxY, float e) {
  const float* box = instance->i_bbox;
  return minX >= box[2] + e || maxX < box[0] || minY >= box[3] + e || maxY < box[1];
}

// A script may have set any image_index, NaN and infinities included.
int32_t CurrentFrame(const CInstance* instance) { return Real_ToInt32(std::floor(double(instance->i_imageindex))); }

// Where the instance puts its frame, with the position as the test wants it.
MaskPlace PlaceOf(const CInstance* instance, float x, float y) {
  const float* b = instance->i_bbox;
  return MaskPlace{x, y, instance->i_imagescalex, instance->i_imagescaley, instance->i_imageangle, {b[0], b[1], b[2], b[3]}};
}

float Rounded(float v) { return float(std::lrint(v)); }

// Without precise testing (or a precise box) the box tests already decided.
bool BoxDecides(const CInstance* instance, bool precise) {
  return !precise || (instance->i_flags & INSTANCE_FLAG_PRECISE_BBOX) == 0;
}

}  // namespace

// ---- Oriented boxes -----------------------------------------------------------------------

OrientedBox OrientedBox_FromRect(float left, float top, float right, float bottom) {
  return OrientedBox{{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

bool OrientedBox_Overlap(const OrientedBox& a, const OrientedBox& b) {
  const OrientedBox* boxes[2] = {&a, &b};
  for (const OrientedBox* box : boxes) {
    for (int e = 0; e < 2; ++e) {
      float nx, ny;
      if (!EdgeNormal(box->p[e], box->p[e + 1], &nx, &ny)) continue;
      if (Separated(Project(a.p, 4, nx, ny), Project(b.p, 4, nx, ny))) return false;
    }
  }
  return true;
}

bool OrientedBox_ContainsPoint(const OrientedBox& box, float x, float y) {
  OrientedPoint point{x, y};
  for (int e = 0; e < 2; ++e) {
    float nx, ny;
    if (!EdgeNormal(box.p[e], box.p[e + 1], &nx, &ny)) continue;
    if (Separated(Project(box.p, 4, nx, ny), Project(&point, 1, nx, ny))) return false;
  }
  return true;
}

bool OrientedBox_OverlapsEllipse(const OrientedBox& box, float cx, float cy, float rx, float ry) {
  // Scaling x by |ry / rx| turns the ellipse into a circle of radius |ry|.
  const float k = rx != 0 ? std::fabs(ry / rx) : 1.0f;
  OrientedBox scaled = box;
  for (OrientedPoint& p : scaled.p) p.x *= k;
  OrientedPoint centre{cx * k, cy};
  const float radius = std::fabs(ry);
  for (int e = 0; e < 2; ++e) {
    float nx, ny;
    if (!EdgeNormal(scaled.p[e], scaled.p[e + 1], &nx, &ny)) continue;
    float c = centre.x * nx + centre.y * ny;
    if (Separated(Project(scaled.p, 4, nx, ny), Interval{c - radius, c + radius})) return false;
  }
  return true;
}

bool OrientedBox_OverlapsLine(const OrientedBox& box, float x1, float y1, float x2, float y2) {
  OrientedPoint segment[2] = {{x1, y1}, {x2, y2}};
  for (int e = 0; e < 3; ++e) {
    float nx, ny;
    bool axis = e < 2 ? EdgeNormal(box.p[e], box.p[e + 1], &nx, &ny) : EdgeNormal(segment[0], segment[1], &nx, &ny);
    if (!axis) continue;
    if (Separated(Project(box.p, 4, nx, ny), Project(segment, 2, nx, ny))) return false;
  }
  return true;
}

OrientedBox CInstance::ComputeOrientedBox() {
  const CSprite* sprite = CollisionSprite(this);
  if (sprite == nullptr) return OrientedBox_FromRect(i_x, i_y, i_x, i_y);
  const LocalBox b = ScaledLocalBox(sprite, i_imagescalex, i_imagescaley);
  const float c = std::cos(-i_imageangle * kPi / 180.0f);
  const float s = std::sin(-i_imageangle * kPi / 180.0f);
  auto map = [&](float u, float v) { return OrientedPoint{i_x + u * c - v * s, i_y + v * c + u * s}; };
  return OrientedBox{{map(b.left, b.top), map(b.right, b.top), map(b.right, b.bottom), map(b.left, b.bottom)}};
}

// ---- Bounding box ---------------------------------------------------------------------------

void CInstance::ComputeBoundingBox(bool updateTree) {
  const ProfileScope section(kProfileEngine, kProfComputeBoundingBox);
  const float old[4] = {i_bbox[0], i_bbox[1], i_bbox[2], i_bbox[3]};
  const CSprite* sprite = CollisionSprite(this);
  if (sprite == nullptr) {
    i_bbox[0] = i_bbox[2] = i_x;
    i_bbox[1] = i_bbox[3] = i_y;
    i_flags &= ~(INSTANCE_FLAG_PRECISE_BBOX | INSTANCE_FLAG_BBOX_DIRTY);
    return;
  }
  const bool whole = WholePixels();
  float left, top, right, bottom;
  const bool rotated = i_imageangle != 0;
  float skeletonBox[4];
  // A skeleton's box comes from its bounding-box attachments as posed now.
  float frame = 0;
  CSkeletonInstance* pose = CollisionPose(this, &frame);
  // The instance's own animation delivers the keys its pose crosses to it; a
  // mask's pose belongs to no one's animation and delivers none.
  CInstance* const keysTo = i_maskindex >= 0 ? nullptr : this;
  const bool fromSkeleton = pose != nullptr && SkeletonInstance_BoundingBox(pose, keysTo, skeletonBox, frame, i_x,
                                                                            i_y, i_imagescalex, i_imagescaley,
                                                                            i_imageangle);
  if (pose != nullptr && !fromSkeleton) {
    // A pose without bounding-box attachments covers its position alone.
    i_bbox[0] = i_bbox[2] = i_x;
    i_bbox[1] = i_bbox[3] = i_y;
    i_flags &= ~(INSTANCE_FLAG_PRECISE_BBOX | INSTANCE_FLAG_BBOX_DIRTY);
    return;
  }
  if (fromSkeleton) {
    left = skeletonBox[0];
    top = skeletonBox[1];
    right = skeletonBox[2];
    bottom = skeletonBox[3];
  } else if (rotated) {
    LocalBox b = ScaledLocalBox(sprite, i_imagescalex, i_imagescaley);
    if (whole && sprite->NineSliceActive()) {
      // The layout's right and bottom edges take in one more pixel here.
      b.right += 1;
      b.bottom += 1;
    }
    const float c = std::cos(i_imageangle * kPi / 180.0f);
    const float s = std::sin(i_imageangle * kPi / 180.0f);
    left = i_x + std::min(b.right * c, b.left * c) + std::min(b.bottom * s, b.top * s);
    right = i_x + std::max(b.right * c, b.left * c) + std::max(b.bottom * s, b.top * s);
    top = i_y + std::min(b.bottom * c, b.top * c) - std::max(b.right * s, b.left * s);
    bottom = i_y + std::max(b.bottom * c, b.top * c) - std::min(b.right * s, b.left * s);
  } else if (sprite->NineSliceActive()) {
    const LocalBox b = ScaledLocalBox(sprite, i_imagescalex, i_imagescaley);
    left = i_x + b.left;
    right = i_x + b.right;
    top = i_y + b.top;
    bottom = i_y + b.bottom;
  } else {
    left = (sprite->bboxLeft - float(sprite->originX)) * i_imagescalex + i_x;
    right = (sprite->bboxRight - sprite->bboxLeft + 1) * i_imagescalex + left;
    top = (sprite->bboxTop - float(sprite->originY)) * i_imagescaley + i_y;
    bottom = (sprite->bboxBottom - sprite->bboxTop + 1) * i_imagescaley + top;
  }
  if (whole) RoundToWholePixels(left, top, right, bottom);
  if (!rotated) {
    // A negative scale flips the unrotated box; the rotated edges come from min and max.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
  }
  if (whole) {
    right -= 1;
    bottom -= 1;
  }
  i_bbox[0] = left;
  i_bbox[1] = top;
  i_bbox[2] = right;
  i_bbox[3] = bottom;
  // Precise checks apply to masks and to posed skeletons.
  if (fromSkeleton || sprite->collisionKind == SPRITE_COLLISION_PRECISE) i_flags |= INSTANCE_FLAG_PRECISE_BBOX;
  else i_flags &= ~INSTANCE_FLAG_PRECISE_BBOX;
  i_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) {
    if (g_QuietBoxes) return;
    if (i_object != nullptr) {
      Code_Error("Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f "
                 "left %f right %f\n",
                 i_id, i_objindex, Object_GetName(i_objindex), double(top), double(bottom), double(left),
                 double(right));
    } else {
      Code_Error("Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left %f "
                 "right %f\n",
                 i_id, i_objindex, double(top), double(bottom), double(left), double(right));
    }
    return;
  }
  if (updateTree) UpdateSpatialEntry(old);
}

InstanceBoxQuietScope::InstanceBoxQuietScope() : m_was(g_QuietBoxes) { g_QuietBoxes = true; }
InstanceBoxQuietScope::~InstanceBoxQuietScope() { g_QuietBoxes = m_was; }

void CInstance::UpdateBoundingBox(bool updateTree) {
  // A pose's box moves with its animation: it is recomputed every time.
  GetMaskSkeleton();  // a new or dropped mask pose marks the box
  if ((i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0 || CollidesThroughSkeleton(this)) ComputeBoundingBox(updateTree);
}

// ---- Sprite, mask, image -----------------------------------------------------------------------

CSkeletonInstance* CInstance::GetSkeletonInstance() { return HasSkeleton() ? i_skeleton : nullptr; }
CSkeletonInstance* CInstance::GetMaskSkeleton() {
  // Any mask of the skeleton collision kind has a pose of its own, the
  // instance's own sprite included.
  const CSprite* mask = i_maskindex >= 0 ? Sprite_Get(i_maskindex) : nullptr;
  if (mask == nullptr || mask->collisionKind != SPRITE_COLLISION_SKELETON || mask->kind != SPRITE_KIND_SKELETON ||
      mask->skeleton == nullptr) {
    if (i_maskskeleton != nullptr) {
      FreeMaskSkeleton();
      MarkBoxChanged(this);
    }
    return nullptr;
  }
  if (i_maskskeleton != nullptr && !SkeletonInstance_IsFor(i_maskskeleton, mask)) FreeMaskSkeleton();
  if (i_maskskeleton == nullptr) {
    i_maskskeleton = SkeletonSprite_NewInstance(mask);
    MarkBoxChanged(this);
  }
  return i_maskskeleton;
}
bool CInstance::HasSkeleton() {
  const CSprite* sprite = Sprite_Get(i_spriteindex);
  if (sprite == nullptr || sprite->kind != SPRITE_KIND_SKELETON || sprite->skeleton == nullptr) {
    FreeSkeleton();
    return false;
  }
  // Made on first use, kept while the sprite keeps its skeleton.
  if (i_skeleton != nullptr && !SkeletonInstance_IsFor(i_skeleton, sprite)) FreeSkeleton();
  if (i_skeleton == nullptr) i_skeleton = SkeletonSprite_NewInstance(sprite);
  return i_skeleton != nullptr;
}

void CInstance::CopySkeletonFrom(const CInstance* source) {
  if (source->i_skeleton != nullptr) {
    FreeSkeleton();
    i_skeleton = SkeletonInstance_Clone(source->i_skeleton);
  }
  FreeMaskSkeleton();
  i_maskskeleton = SkeletonInstance_Clone(source->i_maskskeleton);
}

void CInstance::FreeMaskSkeleton() {
  SkeletonInstance_Delete(i_maskskeleton);
  i_maskskeleton = nullptr;
}

void CInstance::FreeSkeleton() {
  SkeletonInstance_Delete(i_skeleton);
  i_skeleton = nullptr;
}

void CInstance::SetImageIndexRaw(float index) {
  // A sprite whose frames come from its sequence shows the frame at a head position.
  const CSprite* sprite = Sprite_Get(i_spriteindex);
  float head = 0, wrapped = 0;
  if (sprite != nullptr && sprite->sequence != nullptr && g_SpriteSequenceHooks.headForImage != nullptr &&
      g_SpriteSequenceHooks.headForImage(sprite->sequence, index, &head, &wrapped)) {
    i_sequencepos = head;
  }
  i_imageindex = index;
}

float CInstance::GetImageIndex() {
  if (m_objectKind != OBJECT_KIND_INSTANCE) return 0.0f;
  // A skeleton whose animation changed length keeps the same share of it played.
  const CSprite* sprite = Sprite_Get(i_spriteindex);
  if (i_skeleton != nullptr && sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON && HasSkeleton()) {
    const float count = SkeletonInstance_FrameCount(i_skeleton, sprite);
    if (count > 0 && i_lastframecount > 0 && count != i_lastframecount) {
      const float ratio = count / i_lastframecount;
      i_imageindex *= ratio;
      SkeletonInstance_ScaleTime(i_skeleton, ratio);
    }
    if (count > 0) i_lastframecount = count;
  }
  return i_imageindex;
}

float CInstance::GetImageNumber() {
  const CSprite* sprite = Sprite_Get(i_spriteindex);
  // A skeleton sprite counts the frames of its current animation.
  if (sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON) {
    return SkeletonInstance_FrameCount(GetSkeletonInstance(), sprite);
  }
  return sprite != nullptr ? float(sprite->frameCount) : 0.0f;
}

void CInstance::SetSpriteIndex(int32_t sprite) {
  if (sprite == i_spriteindex) return;
  i_lastframecount = -1;
  i_spriteindex = sprite;
  FreeSkeleton();
  const CSprite* s = Sprite_Get(sprite);
  const int32_t frames = s != nullptr ? s->frameCount : 0;
  if (Real_ToInt64(i_imageindex) >= frames) SetImageIndexRaw(0);
  i_imageindexdelta = 0;
  MarkBoxChanged(this);
}

void CInstance::SetMaskIndex(int32_t sprite) {
  if (sprite == i_maskindex) return;
  i_maskindex = sprite;
  MarkBoxChanged(this);
}

void CInstance::UpdateSimpleDraw() {
  if (i_imagescalex == 1 && i_imagescaley == 1 && i_imageangle == 0 && i_imageblend == 0xFFFFFF && i_imagealpha == 1) {
    i_flags |= INSTANCE_FLAG_SIMPLE_DRAW;
  } else {
    i_flags &= ~INSTANCE_FLAG_SIMPLE_DRAW;
  }
}

void CInstance::SetImageXScale(float scale) { SetTransform(this, i_imagescalex, scale); }

void CInstance::SetImageYScale(float scale) { SetTransform(this, i_imagescaley, scale); }

void CInstance::SetImageAngle(float angle) {
  // Reported on every attempt: NaN never equals the current angle.
  if (std::isnan(angle)) Code_Error("Attempting to set image angle to NaN");
  SetTransform(this, i_imageangle, angle);
}

// ---- Collision tests --------------------------------------------------------------------------

bool CInstance::CollisionPoint(float px, float py, bool precise) {
  if (Gone(this) || Instance_PointMissesCurrentBox(this, px, py)) return false;
  UpdateBoundingBox(true);
  const bool whole = WholePixels();
  const float e = whole ? 1.0f : 0.0f;
  // A point outside the box meets nothing, whatever the sprite: most probes
  // end here, before the sprite is looked at.
  if (OutsideBox(this, px, py, px, py, e)) return false;
  const CSprite* sprite = SpriteOfUpdated(this);
  if (sprite == nullptr) return false;
  if (CollidesThroughSkeleton(this)) return !precise || SkeletonTest(this, SkeletonShape::kPoint, px, py, px, py);
  if (sprite->collisionKind == SPRITE_COLLISION_ROTATED && !OrientedBox_ContainsPoint(ComputeOrientedBox(), px, py)) {
    return false;
  }
  if (!precise || sprite->collisionKind != SPRITE_COLLISION_PRECISE) return true;
  const int32_t frame = CurrentFrame(this);
  if (whole) return sprite->CollidePointInclusive(frame, PlaceOf(this, Rounded(i_x), Rounded(i_y)), Rounded(px), Rounded(py));
  return sprite->CollidePoint(frame, PlaceOf(this, i_x, i_y), px, py);
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool precise) {
  const CSprite* sprite = SpriteToTest(this);
  if (sprite == nullptr) return false;
  const bool whole = WholePixels();
  const float e = whole ? 1.0f : 0.0f;
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (OutsideBox(this, minX, minY, maxX, maxY, e)) return false;
  if (!BoxDecides(this, precise) && CollidesThroughSkeleton(this)) {
    return SkeletonTest(this, SkeletonShape::kRectangle, minX, minY, maxX, maxY);
  }
  if (sprite->collisionKind == SPRITE_COLLISION_ROTATED &&
      !OrientedBox_Overlap(ComputeOrientedBox(), OrientedBox_FromRect(minX, minY, maxX, maxY))) {
    return false;
  }
  if (BoxDecides(this, precise)) {
    if (!whole) {
      // The clipped overlap must not round away to nothing.
      const float ox1 = std::max(minX, i_bbox[0]), ox2 = std::min(maxX, i_bbox[2]);
      const float oy1 = std::max(minY, i_bbox[1]), oy2 = std::min(maxY, i_bbox[3]);
      if (std::floor(ox1 + 0.5f) == std::floor(ox2 + 0.5f) || std::floor(oy1 + 0.5f) == std::floor(oy2 + 0.5f)) {
        return false;
      }
    }
    return true;
  }
  if (whole) {
    return sprite->CollideRectangleInclusive(CurrentFrame(this), PlaceOf(this, Rounded(i_x), Rounded(i_y)), minX, minY,
                                             maxX, maxY);
  }
  return sprite->CollideRectangle(CurrentFrame(this), PlaceOf(this, i_x, i_y), minX, minY, maxX, maxY);
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool precise) {
  const CSprite* sprite = SpriteToTest(this);
  if (sprite == nullptr) return false;
  const bool whole = WholePixels();
  const float e = whole ? 1.0f : -0.00001f;
  if (std::lrint(x1) == std::lrint(x2) || std::lrint(y1) == std::lrint(y2)) {
    return CollisionRectangle(x1, y1, x2, y2, precise);
  }
  if (whole) {
    x1 = float(std::lrint(x1));
    y1 = float(std::lrint(y1));
    x2 = float(std::lrint(x2));
    y2 = float(std::lrint(y2));
  }
  const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
  const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
  if (OutsideBox(this, minX, minY, maxX, maxY, e)) return false;
  const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  const float rx = (maxX - minX) / 2, ry = (maxY - minY) / 2;
  const bool outsideX = cx < i_bbox[0] || cx > i_bbox[2];
  const bool outsideY = cy < i_bbox[1] || cy > i_bbox[3];
  if (outsideX && outsideY) {
    bool anyInside = false;
    for (float px : {i_bbox[0], i_bbox[2]}) {
      for (float py : {i_bbox[1], i_bbox[3]}) {
        const float u = (cx - px) / rx, v = (cy - py) / ry;
        if (u * u + v * v <= 1) anyInside = true;
      }
    }
    if (!anyInside) return false;
  }
  if (sprite->collisionKind == SPRITE_COLLISION_ROTATED &&
      !OrientedBox_OverlapsEllipse(ComputeOrientedBox(), cx, cy, rx, ry)) {
    return false;
  }
  if (BoxDecides(this, precise)) return true;
  if (CollidesThroughSkeleton(this)) return SkeletonTest(this, SkeletonShape::kEllipse, minX, minY, maxX, maxY);
  const float px = whole ? Rounded(i_x) : i_x, py = whole ? Rounded(i_y) : i_y;
  return sprite->CollideEllipse(CurrentFrame(this), PlaceOf(this, px, py), minX, minY, maxX, maxY);
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool precise) {
  const CSprite* sprite = SpriteToTest(this);
  if (sprite == nullptr) return false;
  const bool whole = WholePixels();
  const float boxE = whole ? 1.0f : 0.0f;
  const float left = i_bbox[0], top = i_bbox[1], right = i_bbox[2], bottom = i_bbox[3];
  if (OutsideBox(this, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), boxE)) return false;
  // Clip the segment to the box's x range and look at its y span there.
  const float clipE = whole ? 1.0f : -0.00001f;
  float ax = x1, ay = y1, bx = x2, by = y2;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (bx != ax) {
    const float slope = (by - ay) / (bx - ax);
    if (ax < left) {
      ay += (left - ax) * slope;
      ax = left;
    }
    if (bx > right + clipE) {
      by -= (bx - (right + clipE)) * slope;
      bx = right + clipE;
    }
  }
  if (ay < top && by < top) return false;
  if (whole ? (ay >= bottom + 1 && by >= bottom + 1) : (ay > bottom && by > bottom)) return false;
  if (sprite->collisionKind == SPRITE_COLLISION_ROTATED &&
      !OrientedBox_OverlapsLine(ComputeOrientedBox(), x1, y1, x2, y2)) {
    return false;
  }
  if (BoxDecides(this, precise)) return true;
  if (CollidesThroughSkeleton(this)) return SkeletonTest(this, SkeletonShape::kLine, x1, y1, x2, y2);
  if (whole) {
    return sprite->CollideLineInclusive(CurrentFrame(this), PlaceOf(this, Rounded(i_x), Rounded(i_y)), Rounded(x1),
                                        Rounded(y1), Rounded(x2), Rounded(y2));
  }
  return sprite->CollideLine(CurrentFrame(this), PlaceOf(this, i_x, i_y), x1, y1, x2, y2);
}

bool CInstance::CollisionInstance(CInstance* other, bool refreshBoxes) {
  const ProfileScope section(kProfileEngine, kProfCollisionInstance);
  CInstance* a = this;
  CInstance* b = other;
  if (b == nullptr || a == b || Gone(a) || Gone(b)) return false;
  if (refreshBoxes) {
    a->UpdateBoundingBox(true);
    b->UpdateBoundingBox(true);
  }
  const bool whole = WholePixels();
  const float e = whole ? 1.0f : 0.0f;
  if (a->i_bbox[2] + e <= b->i_bbox[0] || b->i_bbox[2] + e <= a->i_bbox[0] || a->i_bbox[3] + e <= b->i_bbox[1] ||
      b->i_bbox[3] + e <= a->i_bbox[1]) {
    return false;
  }
  const CSprite* sa = CollisionSprite(a);
  const CSprite* sb = CollisionSprite(b);
  const bool skeletalA = CollidesThroughSkeleton(a);
  if (sa != nullptr && sb != nullptr && (skeletalA || CollidesThroughSkeleton(b))) {
    // The skeleton's side leads: the other's box edges get the one-pixel margin.
    return skeletalA ? a->CollisionSkeleton(b, true) : b->CollisionSkeleton(a, true);
  }
  if (sa == nullptr || sb == nullptr || sa->frameCount <= 0 || sb->frameCount <= 0) return false;
  const bool anyRotated = sa->collisionKind == SPRITE_COLLISION_ROTATED || sb->collisionKind == SPRITE_COLLISION_ROTATED;
  const bool anyPrecise = sa->collisionKind == SPRITE_COLLISION_PRECISE || sb->collisionKind == SPRITE_COLLISION_PRECISE;
  if (anyRotated || (anyPrecise && (a->i_imageangle != 0 || b->i_imageangle != 0))) {
    if (!OrientedBox_Overlap(a->ComputeOrientedBox(), b->ComputeOrientedBox())) return false;
  }
  if (anyPrecise) {
    const ProfileScope precise(kProfileEngine, kProfPreciseCollision);
    const MaskPlace pa = PlaceOf(a, a->i_x, a->i_y), pb = PlaceOf(b, b->i_x, b->i_y);
    if (whole) return sa->CollideSpriteInclusive(CurrentFrame(a), pa, sb, CurrentFrame(b), pb);
    return sa->CollideSprite(CurrentFrame(a), pa, sb, CurrentFrame(b), pb);
  }
  if (!whole) {
    const float l = std::max(a->i_bbox[0], b->i_bbox[0]), r = std::min(a->i_bbox[2], b->i_bbox[2]);
    const float t = std::max(a->i_bbox[1], b->i_bbox[1]), btm = std::min(a->i_bbox[3], b->i_bbox[3]);
    if (std::floor(l + 0.49999f) == std::floor(r + 0.5f) || std::floor(t + 0.49999f) == std::floor(btm + 0.5f)) {
      return false;
    }
  }
  return true;
}

bool CInstance::CollisionSkeleton(CInstance* other, bool precise) {
  // Two poses test their polygons' edges; a pose against a framed sprite with a
  // precise mask tests the mask pixels inside the boxes' overlap. A skeleton
  // sprite without a pose meets nothing.
  if (other == nullptr) return false;
  UpdateBoundingBox(true);
  other->UpdateBoundingBox(true);
  const float e = WholePixels() ? 1.0f : 0.0f;
  const float* a = i_bbox;
  const float* b = other->i_bbox;
  if (a[2] + e <= b[0] || b[2] + 1 <= a[0] || a[3] + e <= b[1] || b[3] + 1 <= a[1]) return false;
  const CSprite* sa = CollisionSprite(this);
  const CSprite* sb = CollisionSprite(other);
  if (sb == nullptr || (!CollidesThroughSkeleton(other) && sb->frameCount <= 0)) return false;
  if (!precise) return true;
  float frameA = 0, frameB = 0;
  CSkeletonInstance* mine = CollisionPose(this, &frameA);
  CSkeletonInstance* theirs = CollisionPose(other, &frameB);
  const bool ka = mine != nullptr;
  const bool kb = theirs != nullptr;
  if (!ka && !kb) return false;
  const float pa[6] = {frameA, i_x, i_y, i_imagescalex, i_imagescaley, i_imageangle};
  const float pb[6] = {frameB, other->i_x, other->i_y, other->i_imagescalex, other->i_imagescaley, other->i_imageangle};
  if (ka && kb) return SkeletonInstance_CollideSkeleton(mine, pa, theirs, pb);
  // A pose against a framed sprite: its mask pixels in the pose's polygons when
  // it has a precise mask; any other sprite is met wherever the boxes meet.
  CInstance* framed = ka ? other : this;
  const CSprite* sprite = ka ? sb : sa;
  if (sprite->collisionKind != SPRITE_COLLISION_PRECISE) return true;
  const float place[5] = {framed->i_x, framed->i_y, framed->i_imagescalex, framed->i_imagescaley,
                          framed->i_imageangle};
  return SkeletonInstance_CollideSprite(ka ? mine : theirs, ka ? pa : pb, sprite, CurrentFrame(framed), place,
                                        framed->i_bbox);
}

// ---- Physics fixture ------------------------------------------------------------------------------

void CInstance::BuildPhysicsFixture(CRoom* room) {
  if (i_object == nullptr || !i_object->m_usesPhysics || !Sprite_Exists(i_spriteindex) || room == nullptr ||
      room->physicsWorld == nullptr) {
    return;
  }
  const CObjectDef* object = i_object;
  if (object->m_vertexCount <= 0 || object->m_physicsVertices == nullptr) {
    g_Console->Output("Physics data with no vertices found, ignoring\n");
    return;
  }
  CPhysicsWorld* world = room->physicsWorld;
  CPhysicsFixture* fixture = CPhysicsFixture::Create();
  // The temporary fixture goes however the build ends (a refused shape raises).
  struct Temporary {
    int32_t id;
    ~Temporary() { CPhysicsFixture::Delete(id); }
  } temporary{fixture->id};
  const float s = world->scale;
  const float* v = object->m_physicsVertices;
  float offsetX = 0, offsetY = 0;
  if (object->m_shape == 1 || object->m_shape == 2) {
    fixture->SetPolygonShape();
    const bool reverse = i_imagescalex * i_imagescaley < 0;
    for (int32_t k = 0; k < object->m_vertexCount; ++k) {
      const int32_t i = reverse ? object->m_vertexCount - 1 - k : k;
      fixture->AddPoint(v[2 * i] * s * i_imagescalex, v[2 * i + 1] * s * i_imagescaley);
    }
  } else if (object->m_shape == 0) {
    if (object->m_vertexCount < 2) {
      Code_Error("Corrupt shape data for %s\n", Object_GetName(i_objindex));
      return;
    }
    if (std::fabs(i_imagescalex - i_imagescaley) >= 0.0001f) {
      Code_Error("Image scale for physics object using circle collision should not vary across axes: %s\n",
                 Object_GetName(i_objindex));
      return;
    }
    fixture->SetCircleShape(v[2] * s * i_imagescalex);
    offsetX = -(v[0] * i_imagescalex);
    offsetY = -(v[1] * i_imagescalex);
  }
  fixture->linearDamping = object->m_linearDamping;
  fixture->angularDamping = object->m_angularDamping;
  fixture->sensor = object->m_sensor;
  fixture->group = object->m_collisionGroup;
  fixture->density = object->m_density;
  fixture->restitution = object->m_restitution;
  fixture->friction = object->m_friction;
  fixture->awake = object->m_awake;
  fixture->kinematic = object->m_kinematic;
  Physics_BindInstance(world, fixture, this, true, offsetX, offsetY);
}

void CInstance::RebuildPhysics(CRoom* room) {
  if (room != nullptr && room->physicsWorld != nullptr && i_physicsobject != nullptr) {
    CPhysicsObject::Destroy(i_physicsobject);
    i_physicsobject = nullptr;
  }
  if (i_object != nullptr && i_object->m_usesPhysics) BuildPhysicsFixture(room);
}
