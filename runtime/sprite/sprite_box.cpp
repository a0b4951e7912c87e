// The bounding box of a sprite by its mode, and the masks that follow the box:
// remade from the frame bitmaps of a run-time sprite, or laid again over the new
// box for a sprite whose masks came with it (a mask is laid over the box it was
// made for, so it cannot be read against another).
#include <algorithm>
#include <cmath>

#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"

namespace {

// Largest side a mask is laid over; boxes beyond it keep no masks.
constexpr float kMaxMaskSide = 32768.0f;

}  // namespace

bool SpriteBox_Readable(float left, float top, float right, float bottom) {
  // Mask lookups turn box edges into int32 pixel positions and subtract them.
  constexpr float kFarthest = 1073741824.0f;
  for (float v : {left, top, right, bottom}) {
    if (!std::isfinite(v) || std::fabs(v) >= kFarthest) return false;
  }
  return right >= left && bottom >= top;
}

bool SpriteBox_FitsMask(float left, float top, float right, float bottom) {
  return SpriteBox_Readable(left, top, right, bottom) && right - left < kMaxMaskSide && bottom - top < kMaxMaskSide;
}

void CSprite::BuildMasks() {
  ownedMasks.clear();
  if (collisionKind != SPRITE_COLLISION_PRECISE || !transparent || frameCount < 1 || kind != SPRITE_KIND_BITMAP ||
      frameBitmaps.empty() || onDataPages) {
    return;
  }
  if (!SpriteBox_FitsMask(bboxLeft, bboxTop, bboxRight, bboxBottom)) return;
  ownedMasks.resize(size_t(frameCount));
  for (int32_t f = 0; f < frameCount; ++f) {
    const CBitmap32* b = size_t(f) < frameBitmaps.size() ? &frameBitmaps[size_t(f)] : nullptr;
    // A bitmap of another width would be read with the sprite's row length.
    const bool usable = b != nullptr && b->HasPixels() && b->GetWidth() == width;
    BuildShapeMask(nullptr, &ownedMasks[size_t(f)], usable ? b->Pixels() : nullptr,
                   usable ? size_t(b->GetWidth()) * size_t(b->GetHeight()) : 0, MASK_KIND_PRECISE, 0);
  }
}

void CSprite::ComputeBoundingBox() {
  ComputeBoundingRadius();
  if (bboxMode == SPRITE_BBOX_MANUAL) return;
  if (bboxMode == SPRITE_BBOX_FULL_IMAGE || !transparent) {
    if (kind == SPRITE_KIND_SKELETON) {
      // The skeleton is posed y down already: its box needs no turning over.
      float box[4];
      if (SkeletonSprite_GetBounds(skeleton, box)) bboxLeft = box[0], bboxTop = box[1], bboxRight = box[2], bboxBottom = box[3];
      return;
    }
    bboxLeft = bboxTop = 0;
    bboxRight = float(width - 1);
    bboxBottom = float(height - 1);
    return;
  }
  if (frameCount <= 0) {
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    return;
  }
  if (kind == SPRITE_KIND_SVG) {
    if (vector == nullptr || vector->shapes.empty()) return;
    bool first = true;
    for (const auto& shape : vector->shapes) {
      if (shape == nullptr) continue;
      if (first) {
        bboxLeft = shape->minX, bboxTop = shape->minY, bboxRight = shape->maxX, bboxBottom = shape->maxY;
        first = false;
        continue;
      }
      bboxLeft = std::min(bboxLeft, shape->minX), bboxTop = std::min(bboxTop, shape->minY);
      bboxRight = std::max(bboxRight, shape->maxX), bboxBottom = std::max(bboxBottom, shape->maxY);
    }
    return;
  }
  if (kind == SPRITE_KIND_SWF) {
    if (vector == nullptr) return;
    const VectorTimeline& t = vector->timeline;
    bboxLeft = t.minX, bboxTop = t.minY, bboxRight = t.maxX, bboxBottom = t.maxY;
    return;
  }
  if (kind != SPRITE_KIND_BITMAP) return;
  std::vector<CBitmap32> read;
  const std::vector<CBitmap32>* frames = &frameBitmaps;
  if (frameBitmaps.empty()) {
    for (int32_t f = 0; f < frameCount; ++f) {
      CBitmap32 b = FrameBitmapOrPage(f);
      if (!b.HasPixels()) break;
      read.push_back(std::move(b));
    }
    frames = &read;
  }
  if (frames->empty()) return;
  float l = float(width - 1), t = float(height - 1), r = 0, b = 0;
  for (const CBitmap32& bitmap : *frames) {
    float box[4];
    bitmap.GetBoundingBox(&box[0], &box[1], &box[2], &box[3]);
    l = std::min(l, box[0]), t = std::min(t, box[1]), r = std::max(r, box[2]), b = std::max(b, box[3]);
  }
  bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
}

void CSprite::SetBBoxMode(int32_t mode) {
  if (mode < SPRITE_BBOX_AUTOMATIC || mode > SPRITE_BBOX_MANUAL || mode == bboxMode) return;
  const float before[4] = {bboxLeft, bboxTop, bboxRight, bboxBottom};
  bboxMode = mode;
  ComputeBoundingBox();
  const bool same = before[0] == bboxLeft && before[1] == bboxTop && before[2] == bboxRight && before[3] == bboxBottom;
  if (same) return;
  if (HasFrameBitmaps()) {
    BuildMasks();
    return;
  }
  RelayMasks(before);
}

void CSprite::SetManualBBox(float left, float top, float right, float bottom) {
  if (bboxMode != SPRITE_BBOX_MANUAL) return;
  if (left == bboxLeft && top == bboxTop && right == bboxRight && bottom == bboxBottom) return;
  const float before[4] = {bboxLeft, bboxTop, bboxRight, bboxBottom};
  bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
  if (HasFrameBitmaps()) {
    BuildMasks();
    return;
  }
  RelayMasks(before);
}

void CSprite::RelayMasks(const float before[4]) {
  if (before[0] == bboxLeft && before[1] == bboxTop && before[2] == bboxRight && before[3] == bboxBottom) return;
  const bool owned = !ownedMasks.empty();
  const int32_t count = owned ? int32_t(ownedMasks.size()) : storedMasks != nullptr ? storedMaskCount : 0;
  if (count <= 0 || HasFrameBitmaps()) return;
  const bool oldValid = SpriteBox_FitsMask(before[0], before[1], before[2], before[3]);
  const int32_t ol = Real_ToInt32(before[0]), ot = Real_ToInt32(before[1]), or_ = Real_ToInt32(before[2]),
                ob = Real_ToInt32(before[3]);
  const uint32_t oldRow = oldValid ? (uint32_t(or_ - ol + 1) + 7) >> 3 : 0;
  const size_t oldSize = oldValid ? size_t(oldRow) * size_t(ob - ot + 1) : 0;
  std::vector<std::vector<uint8_t>> relaid(static_cast<size_t>(count));
  if (SpriteBox_FitsMask(bboxLeft, bboxTop, bboxRight, bboxBottom)) {
    const int32_t l = Real_ToInt32(bboxLeft), t = Real_ToInt32(bboxTop), r = Real_ToInt32(bboxRight), b = Real_ToInt32(bboxBottom);
    const uint32_t row = MaskRowBytes();
    for (int32_t k = 0; k < count; ++k) {
      std::vector<uint8_t>& mask = relaid[size_t(k)];
      mask.assign(size_t(row) * MaskRows(), 0);
      const uint8_t* old = owned ? (ownedMasks[size_t(k)].size() >= oldSize ? ownedMasks[size_t(k)].data() : nullptr)
                                 : storedMasks + size_t(k) * oldSize;
      if (old == nullptr || oldSize == 0) continue;
      // Pixels the old box did not cover were never tested: they stay clear.
      for (int32_t y = std::max(t, ot); y <= std::min(b, ob); ++y) {
        for (int32_t x = std::max(l, ol); x <= std::min(r, or_); ++x) {
          const uint32_t ox = uint32_t(x - ol), nx = uint32_t(x - l);
          if ((old[(ox >> 3) + size_t(y - ot) * oldRow] & (0x80u >> (ox & 7))) == 0) continue;
          mask[(nx >> 3) + size_t(y - t) * row] |= uint8_t(0x80u >> (nx & 7));
        }
      }
    }
  } else {
    // A box no mask can be laid over: the masks kept cover none of it, so
    // collisions read the whole box (see GetMaskData).
    for (std::vector<uint8_t>& mask : relaid) mask.assign(1, 0);
  }
  ownedMasks.swap(relaid);
}

