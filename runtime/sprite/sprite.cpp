// A sprite's own state: clearing, frame lookup, bounding radius and mask choice.
#include <algorithm>
#include <cmath>

#include "runtime/gfx/texture_table.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"

namespace {
int32_t Wrap(int32_t frame, int32_t count) { return ((frame % count) + count) % count; }
}  // namespace

CSprite::CSprite() { Clear(); }
CSprite::~CSprite() { Clear(); }

void CSprite::Clear() {
  frameEntries.clear();
  ownedMasks.clear();
  SetNineSlice(nullptr);
  vector.reset();
  frameCount = 0;
  bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
  transparent = true;
  smooth = false;
  preload = true;
  bboxMode = SPRITE_BBOX_AUTOMATIC;
  collisionKind = SPRITE_COLLISION_PRECISE;
  width = height = 1;
  originX = originY = 0;
  name = nullptr;
  index = 0;
  kind = SPRITE_KIND_BITMAP;
}

TPageEntry* CSprite::GetFrameTPE(int32_t frame) const {
  if (kind == SPRITE_KIND_SWF || kind == SPRITE_KIND_SVG || frameEntries.empty()) return nullptr;
  return frameEntries[size_t(Wrap(frame, int32_t(frameEntries.size())))];
}

uint32_t CSprite::MaskRowBytes() const { return (uint32_t(int32_t(bboxRight - bboxLeft + 1)) + 7) >> 3; }
uint32_t CSprite::MaskRows() const { return uint32_t(int32_t(bboxBottom - bboxTop + 1)); }

const uint8_t* CSprite::GetMaskData(int32_t frame) const {
  if (!ownedMasks.empty()) {
    const size_t at = separateMasks ? size_t(Wrap(frame, int32_t(ownedMasks.size()))) : 0;
    return ownedMasks[at].data();
  }
  if (storedMasks == nullptr || storedMaskCount <= 0) return nullptr;
  const size_t at = separateMasks ? size_t(Wrap(frame, storedMaskCount)) : 0;
  return storedMasks + at * MaskRowBytes() * MaskRows();
}

bool CSprite::TestMaskPixel(const uint8_t* mask, bool floor, float x, float y) const {
  if (mask == nullptr) return true;
  if (floor) {
    x = std::floor(x);
    y = std::floor(y);
  }
  // Outside the integer range (or NaN) is outside every box.
  if (!(std::fabs(x) < 2.0e9f && std::fabs(y) < 2.0e9f)) return false;
  const int32_t xi = int32_t(x), yi = int32_t(y);
  if (float(xi) < bboxLeft || float(xi) > bboxRight || float(yi) < bboxTop || float(yi) > bboxBottom) return false;
  const uint32_t dx = uint32_t(xi - int32_t(bboxLeft));
  const uint32_t dy = uint32_t(yi - int32_t(bboxTop));
  return (mask[(dx >> 3) + dy * MaskRowBytes()] & (0x80u >> (dx & 7))) != 0;
}

void CSprite::ComputeBoundingRadius() {
  // Doubles and a clamp: sizes and origins from a data file can be anything.
  const double w = width, h = height, ox = originX, oy = originY;
  const double d[4] = {std::hypot(ox, oy), std::hypot(oy, w - ox), std::hypot(ox, h - oy), std::hypot(w - ox, h - oy)};
  double r = 0.0;
  for (double v : d) r = std::max(r, std::ceil(v));
  boundingRadius = int32_t(std::min(r, double(INT32_MAX)));
}
