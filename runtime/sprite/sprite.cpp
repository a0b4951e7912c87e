// A sprite's own state: clearing, frame lookup, bounding radius and mask choice.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"

namespace {
int32_t Wrap(int32_t frame, int32_t count) { return ((frame % count) + count) % count; }
}  // namespace

CSprite::CSprite() { Clear(); }
CSprite::~CSprite() { Clear(); }

void CSprite::Clear() {
  FreeTextures();
  frameTextures.clear();
  frameBitmaps.clear();
  frameEntries.clear();
  if (!ownedEntries.empty()) TextureHandle_ForgetEntries(ownedEntries.data());
  ownedEntries.clear();
  ownedMasks.clear();
  // A cleared sprite borrows nothing from the data file: masks laid over its
  // old box must not be read against the box it gets next. It still came from
  // the data file (fromGameData stays).
  storedMasks = nullptr;
  storedMaskCount = 0;
  onDataPages = false;
  SetNineSlice(nullptr);
  vector.reset();
  SkeletonSprite_Free(skeleton);
  skeleton = nullptr;
  // Only its sprite plays a sequence: the sequence area frees it with the sprite.
  if (sequence != nullptr && g_SpriteSequenceHooks.release != nullptr) g_SpriteSequenceHooks.release(sequence);
  sequence = nullptr;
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

void CSprite::GetFrameBounds(int32_t frame, float out[4]) const {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (frame < 0 || frame >= frameCount) return;
  auto take = [out](float l, float t, float r, float b) { out[0] = l, out[1] = t, out[2] = r, out[3] = b; };
  if (kind == SPRITE_KIND_SVG) {
    if (vector == nullptr || size_t(frame) >= vector->frameShapes.size()) return;
    const int32_t shape = vector->frameShapes[size_t(frame)];
    if (shape < 0 || size_t(shape) >= vector->shapes.size() || vector->shapes[size_t(shape)] == nullptr) return;
    const VectorShape& v = *vector->shapes[size_t(shape)];
    take(v.minX, v.minY, v.maxX, v.maxY);
    return;
  }
  if (kind == SPRITE_KIND_SWF) {
    if (vector == nullptr || size_t(frame) >= vector->timeline.frames.size()) return;
    const float* b = vector->timeline.frames[size_t(frame)].bounds;  // min x, max x, min y, max y
    take(b[0], b[2], b[1], b[3]);
    return;
  }
  if (!frameEntries.empty()) {
    const TPageEntry* e = size_t(frame) < frameEntries.size() ? frameEntries[size_t(frame)] : nullptr;
    if (e != nullptr) take(e->xOffset, e->yOffset, float(e->xOffset + e->w), float(e->yOffset + e->h));
    return;
  }
  if (size_t(frame) < frameBitmaps.size()) frameBitmaps[size_t(frame)].GetBoundingBox(&out[0], &out[1], &out[2], &out[3]);
}

uint32_t CSprite::MaskRowBytes() const { return (uint32_t(Real_ToInt32(bboxRight - bboxLeft + 1)) + 7) >> 3; }
uint32_t CSprite::MaskRows() const { return uint32_t(Real_ToInt32(bboxBottom - bboxTop + 1)); }

const uint8_t* CSprite::GetMaskData(int32_t frame) const {
  // Any box may be stored; mask reads index by it, so it must be one they can use.
  if (!SpriteBox_Readable(bboxLeft, bboxTop, bboxRight, bboxBottom)) return nullptr;
  if (!ownedMasks.empty()) {
    const size_t at = separateMasks ? size_t(Wrap(frame, int32_t(ownedMasks.size()))) : 0;
    const std::vector<uint8_t>& mask = ownedMasks[at];
    return mask.size() >= uint64_t(MaskRowBytes()) * MaskRows() ? mask.data() : nullptr;
  }
  if (storedMasks == nullptr || storedMaskCount <= 0) return nullptr;
  const size_t at = separateMasks ? size_t(Wrap(frame, storedMaskCount)) : 0;
  return storedMasks + at * MaskRowBytes() * MaskRows();
}

namespace {

// Column (or row) of a frame coordinate drawn at scale s: 0 inside the near
// inset, 2 inside the far one (the near one wins), else 1.
int NineSliceBand(float x, float s, int32_t size, int32_t lo, int32_t hi) {
  if (x < float(lo) / s) return 0;
  return x >= float(size) - float(hi) / s ? 2 : 1;
}

// Moves one axis to the frame pixel shown there; false for an empty spot.
bool NineSliceAxis(float* x, int band, int32_t mode, float s, int32_t size, int32_t lo, int32_t hi) {
  const float near = float(lo) / s, span = (float(size) - float(hi) / s) - near;
  if (band == 0) {
    *x *= s;
    return true;
  }
  if (band == 2) {
    float d = float(size) - *x;
    if (span < 0) d -= span;
    *x = float(size) - s * d;
    return true;
  }
  // Insets are any 32-bit numbers a script sets: their sums are taken in 64 bits.
  const float centre = float(int64_t(size) - hi - lo);
  if (mode == NINESLICE_STRETCH) {
    *x = span > 0 ? float(lo) + centre * ((*x - near) / span) : float(lo);
    return true;
  }
  float v = (*x - near) * s;
  if (s > 1) {
    // Nothing repeats from an empty centre.
    if (!(centre > 0)) return false;
    const double n = std::trunc(double(v) / double(centre));
    if (n > 0) {
      if (mode == NINESLICE_REPEAT) {
        v -= float(n * centre);
      } else if (mode == NINESLICE_MIRROR) {
        v -= float(n * centre);
        if (std::fmod(n, 2.0) != 0) v = centre - v;
      } else {
        return false;  // drawn once (unknown modes draw so too)
      }
    }
  }
  *x = v + float(lo);
  return true;
}

}  // namespace

bool CSprite::NineSliceMaskPoint(float xscale, float yscale, float* x, float* y) const {
  const CNineSliceData& n = *nineSlice;
  const float sx = std::fabs(xscale), sy = std::fabs(yscale);
  if (!(sx > 0) || !(sy > 0)) return false;
  const int column = NineSliceBand(*x, sx, width, n.left, n.right);
  const int row = NineSliceBand(*y, sy, height, n.top, n.bottom);
  int32_t mode = NINESLICE_STRETCH;  // corners
  if (row == 1) {
    mode = n.tilemode[column == 0 ? NINESLICE_LEFT : column == 2 ? NINESLICE_RIGHT : NINESLICE_CENTRE];
  } else if (column == 1) {
    mode = n.tilemode[row == 0 ? NINESLICE_TOP : NINESLICE_BOTTOM];
  }
  if (mode == NINESLICE_HIDE) return false;
  return NineSliceAxis(x, column, mode, sx, width, n.left, n.right) &&
         NineSliceAxis(y, row, mode, sy, height, n.top, n.bottom);
}

bool CSprite::TestMaskPixel(const uint8_t* mask, bool floor, float x, float y, float xscale, float yscale) const {
  if (mask == nullptr) return true;
  if (NineSliceActive() && !NineSliceMaskPoint(xscale, yscale, &x, &y)) return false;
  if (floor) {
    x = std::floor(x);
    y = std::floor(y);
  }
  // Outside the integer range (or NaN) is outside every box.
  if (!(std::fabs(x) < 2.0e9f && std::fabs(y) < 2.0e9f)) return false;
  const int32_t xi = Real_ToInt32(x), yi = Real_ToInt32(y);
  if (float(xi) < bboxLeft || float(xi) > bboxRight || float(yi) < bboxTop || float(yi) > bboxBottom) return false;
  const uint32_t dx = uint32_t(xi - Real_ToInt32(bboxLeft));
  const uint32_t dy = uint32_t(yi - Real_ToInt32(bboxTop));
  return (mask[(dx >> 3) + dy * MaskRowBytes()] & (0x80u >> (dx & 7))) != 0;
}

namespace {

// A box edge of one axis as the nine-slice layout shows it at display size
// `shown` (clamped to it).
float NineSliceEdge(float x, float shown, int32_t size, int32_t lo, int32_t hi) {
  float near = float(lo), centre = shown - float(lo) - float(hi);
  if (float(lo) > shown) {
    near = shown;
    centre = 0;
  } else if (centre < 0) {
    centre = 0;
  }
  float d;
  const float farStart = float(int64_t(size) - hi);
  if (x <= float(lo)) {
    d = x;
  } else if (x >= farStart) {
    d = x - farStart + centre + near;
  } else {
    const float source = float(int64_t(size) - lo - hi);
    d = near + (source > 0 ? centre * (x - float(lo)) / source : 0.0f);
  }
  return std::min(d, shown);
}

}  // namespace

void CSprite::GetScaledBBox(float xscale, float yscale, float out[4]) const {
  const float sx = std::fabs(xscale), sy = std::fabs(yscale);
  const float ox = float(originX) * sx, oy = float(originY) * sy;
  float l, t, r, b;
  if (NineSliceActive()) {
    const CNineSliceData& n = *nineSlice;
    const float dw = float(width) * sx, dh = float(height) * sy;
    l = NineSliceEdge(bboxLeft, dw, width, n.left, n.right) - ox;
    r = NineSliceEdge(bboxRight + 1, dw, width, n.left, n.right) - ox;
    t = NineSliceEdge(bboxTop, dh, height, n.top, n.bottom) - oy;
    b = NineSliceEdge(bboxBottom + 1, dh, height, n.top, n.bottom) - oy;
  } else {
    l = bboxLeft * sx - ox;
    r = (bboxRight + 1) * sx - ox;
    t = bboxTop * sy - oy;
    b = (bboxBottom + 1) * sy - oy;
  }
  if (xscale < 0) l = -l, r = -r;
  if (yscale < 0) t = -t, b = -b;
  out[0] = std::min(l, r);
  out[1] = std::min(t, b);
  out[2] = std::max(l, r);
  out[3] = std::max(t, b);
}

void CSprite::ComputeBoundingRadius() {
  // Single precision, as drawing culls with it: a 4096x1 frame reaches 4096, not
  // 4097. Sizes and origins from a data file can be anything, so squares may
  // overflow to infinity and the whole part saturates.
  const float w = float(width), h = float(height), ox = float(originX), oy = float(originY);
  const float dx = w - ox, dy = h - oy;
  const float d[4] = {std::sqrt(ox * ox + oy * oy), std::sqrt(oy * oy + dx * dx), std::sqrt(ox * ox + dy * dy),
                      std::sqrt(dx * dx + dy * dy)};
  int32_t r = 0;
  for (float v : d) r = std::max(r, Real_ToInt32(std::ceil(v)));
  boundingRadius = r;
}
