// Mask tests of a placed sprite frame against a point, rectangle, ellipse,
// segment or another placed frame. The callers have already found that the
// bounding boxes overlap; these walk the shared pixels and stop at the first
// solid one. Room coordinates are expected within +-32768.
#include <algorithm>
#include <bit>
#include <cmath>

#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr float kPi = 3.1415927f;

float Eps() { return float(g_MathEpsilon); }

// Floor and ceiling by a shift of 32768 and a truncation, exact within
// +-32768; boxes far out in the room (or NaN) saturate instead of overflowing.
int32_t Saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t FloorInt(float v) { return Saturated(Real_ToInt64(v + 32768.0f) - 32768); }
int32_t CeilInt(float v) { return Saturated(32768 - Real_ToInt64(32768.0f - v)); }
int32_t Clamp32k(float v) { return Real_ToInt32(std::clamp(v, -65536.0f, 65536.0f)); }

// Room point -> frame pixel of a placed frame.
struct Transform {
  float x, y, ox, oy, xs, ys, s, c;
  bool rotated;

  Transform(const CSprite* sprite, const MaskPlace& at, bool rotate)
      : x(at.x), y(at.y), ox(float(sprite->originX)), oy(float(sprite->originY)), xs(at.xscale),
        ys(at.yscale), s(0), c(1), rotated(rotate) {
    if (!rotate) return;  // Map reads no angle then
    const float a = at.angle * -kPi / 180.0f;
    s = std::sin(a);
    c = std::cos(a);
  }
  void Map(float px, float py, float* u, float* v) const {
    if (rotated) {
      *u = ox + ((py - y) * s + (px - x) * c) / xs;
      *v = oy + ((py - y) * c - (px - x) * s) / ys;
    } else {
      *u = ox + (px - x) / xs;
      *v = oy + (py - y) / ys;
    }
  }
};

bool AngleOutsideEps(float angle) { return angle < -Eps() || angle > Eps(); }

// The region a frame coordinate must fall in before its bit is read: the box,
// or the whole frame for a nine-slice sprite (its cells move the box).
bool InRegion(const CSprite* s, float u, float v) {
  if (s->NineSliceActive()) return u >= 0 && u < float(s->width) && v >= 0 && v < float(s->height);
  return u >= s->bboxLeft && u < s->bboxRight + 1 && v >= s->bboxTop && v < s->bboxBottom + 1;
}

bool Framed(const CSprite* s) { return s->frameCount > 0; }

// Against another instance only a precise sprite's mask counts; any other kind
// is its whole box.
const uint8_t* PreciseMask(const CSprite* s, int32_t frame) {
  return s->collisionKind == SPRITE_COLLISION_PRECISE ? s->GetMaskData(frame) : nullptr;
}

}  // namespace

bool CSprite::CollidePoint(int32_t frame, const MaskPlace& at, float px, float py) const {
  if (!Framed(this)) return false;
  // A point is tested against the sprite placed at whole pixels.
  MaskPlace whole = at;
  whole.x = std::trunc(at.x), whole.y = std::trunc(at.y);
  const Transform t(this, whole, std::fabs(at.angle) >= 0.0001f);
  float u, v;
  t.Map(px, py, &u, &v);
  return TestMaskPixel(GetMaskData(frame), true, u, v, at.xscale, at.yscale);
}

bool CSprite::CollidePointInclusive(int32_t frame, const MaskPlace& at, float px, float py) const {
  if (!Framed(this)) return false;
  const Transform t(this, at, std::fabs(at.angle) >= 0.0001f);
  float u, v;
  t.Map(px + 0.5f, py + 0.5f, &u, &v);
  return TestMaskPixel(GetMaskData(frame), true, u, v, at.xscale, at.yscale);
}

bool CSprite::CollideRectangle(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const {
  if (!Framed(this)) return false;
  const uint8_t* mask = GetMaskData(frame);
  if (mask == nullptr) return true;
  const Transform t(this, at, AngleOutsideEps(at.angle));
  const int32_t left = FloorInt(std::max(at.box[0], x1)), right = CeilInt(std::min(at.box[2], x2));
  const int32_t top = FloorInt(std::max(at.box[1], y1)), bottom = CeilInt(std::min(at.box[3], y2));
  for (int32_t j = top; j < bottom; ++j) {
    const float py = float(j) + 0.5f;
    if (py < y1 || py > y2) continue;
    for (int32_t i = left; i < right; ++i) {
      const float px = float(i) + 0.5f;
      if (px < x1 || px > x2) continue;
      float u, v;
      t.Map(px, py, &u, &v);
      if (InRegion(this, u, v) && TestMaskPixel(mask, false, u, v, at.xscale, at.yscale)) return true;
    }
  }
  return false;
}

namespace {
// Whole pixels (i, j) of a rounded placement, sampled at their centres.
bool SampleWhole(const CSprite* s, const uint8_t* mask, const MaskPlace& at, const Transform& t, int32_t i,
                 int32_t j) {
  const float rx = float(i) - at.x + 0.5f, ry = float(j) - at.y + 0.5f;
  if (at.xscale == 1 && at.yscale == 1 && std::fabs(at.angle) < 0.0001f) {
    return s->TestMaskPixel(mask, false, float(s->originX) + rx, float(s->originY) + ry);
  }
  float u, v;
  t.Map(at.x + rx, at.y + ry, &u, &v);
  return s->TestMaskPixel(mask, true, u, v, at.xscale, at.yscale);
}

struct PixelSpan {
  int32_t left, top, right, bottom;  // inclusive
};

// Whole pixels shared by the instance box and a shape's box, bounds truncated.
PixelSpan WholeOverlap(const MaskPlace& at, float x1, float y1, float x2, float y2) {
  return PixelSpan{Clamp32k(std::max(at.box[0], std::min(x1, x2))), Clamp32k(std::max(at.box[1], std::min(y1, y2))),
                   Clamp32k(std::min(at.box[2], std::max(x1, x2))), Clamp32k(std::min(at.box[3], std::max(y1, y2)))};
}
}  // namespace

bool CSprite::CollideRectangleInclusive(int32_t frame, const MaskPlace& at, float x1, float y1, float x2,
                                        float y2) const {
  if (!Framed(this)) return false;
  const uint8_t* mask = GetMaskData(frame);
  if (mask == nullptr) return true;
  const Transform t(this, at, true);
  const PixelSpan span = WholeOverlap(at, x1, y1, x2, y2);
  for (int32_t j = span.top; j <= span.bottom; ++j) {
    for (int32_t i = span.left; i <= span.right; ++i) {
      if (SampleWhole(this, mask, at, t, i, j)) return true;
    }
  }
  return false;
}

bool CSprite::CollideEllipse(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const {
  if (!Framed(this)) return false;
  const uint8_t* mask = GetMaskData(frame);
  if (mask == nullptr) return true;
  const Transform t(this, at, true);
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const float rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
  const PixelSpan span = WholeOverlap(at, x1, y1, x2, y2);
  for (int32_t j = span.top; j <= span.bottom; ++j) {
    for (int32_t i = span.left; i <= span.right; ++i) {
      const float dx = (float(i) - cx) / rx, dy = (float(j) - cy) / ry;
      if (dx * dx + dy * dy > 1) continue;
      if (SampleWhole(this, mask, at, t, i, j)) return true;
    }
  }
  return false;
}

namespace {
// Steps a segment one unit at a time along its longer axis, over the part of
// it inside the instance box, and asks `hit` at every step.
template <typename Hit>
bool WalkSegment(const MaskPlace& at, float x1, float y1, float x2, float y2, Hit hit) {
  const bool alongX = std::fabs(float(Real_ToInt32(x2 - x1))) >= std::fabs(float(Real_ToInt32(y2 - y1)));
  if (!alongX) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const float lo = alongX ? at.box[0] : at.box[1];
  const float hi = alongX ? at.box[2] : at.box[3];
  const int32_t from = Clamp32k(std::max(x1, lo)), to = Clamp32k(std::min(x2, hi));
  const float slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
  for (int32_t k = from; k <= to; ++k) {
    const float other = y1 + (float(k) - x1) * slope;
    if (alongX ? hit(float(k), other) : hit(other, float(k))) return true;
  }
  return false;
}
}  // namespace

bool CSprite::CollideLine(int32_t frame, const MaskPlace& at, float x1, float y1, float x2, float y2) const {
  if (!Framed(this)) return false;
  if (x1 == x2 && y1 == y2) return CollidePoint(frame, at, x1, y1);
  const uint8_t* mask = GetMaskData(frame);
  if (mask == nullptr) return true;
  const Transform t(this, at, true);
  return WalkSegment(at, x1, y1, x2, y2, [&](float px, float py) {
    float u, v;
    t.Map(px, py, &u, &v);
    return TestMaskPixel(mask, true, u, v, at.xscale, at.yscale);
  });
}

bool CSprite::CollideLineInclusive(int32_t frame, const MaskPlace& at, float x1, float y1, float x2,
                                   float y2) const {
  if (!Framed(this)) return false;
  if (x1 == x2 || y1 == y2) return CollideRectangleInclusive(frame, at, x1, y1, x2, y2);
  const uint8_t* mask = GetMaskData(frame);
  if (mask == nullptr) return true;
  const Transform t(this, at, true);
  return WalkSegment(at, x1, y1, x2, y2, [&](float px, float py) {
    float u, v;
    // The centre of the whole pixel the step lands in, on either axis.
    t.Map(std::floor(px) + 0.5f, std::floor(py) + 0.5f, &u, &v);
    return TestMaskPixel(mask, true, u, v, at.xscale, at.yscale);
  });
}


bool g_SpriteMaskWordPath = true;

namespace {
// ---- Word-wise pair test ----
// For unscaled, unrotated placements the mask bit a room pixel reads moves by
// one column per pixel, so a row of the overlap is two runs of mask bits that
// can be ANDed 57 at a time instead of one pixel at a time.

// One side of a pair: room pixel (i, j) reads mask bit (i + dx, j + dy) for i in
// [i0, i1] and j in [j0, j1]; outside that it reads nothing. A null mask is
// solid over the range.
struct WordSide {
  const uint8_t* mask;
  uint32_t rowBytes;
  int32_t dx, dy;
  int32_t i0, i1, j0, j1;
};

// Up to 57 mask bits of a row from bit `start`, most significant first.
uint64_t RowBits(const uint8_t* row, uint32_t start, uint32_t n) {
  const uint8_t* p = row + (start >> 3);
  const uint32_t shift = start & 7u, bytes = (shift + n + 7) >> 3;
  uint64_t v = 0;
  for (uint32_t k = 0; k < bytes; ++k) v |= uint64_t(p[k]) << (56 - 8 * k);
  return (v << shift) & (~uint64_t{0} << (64 - n));
}

bool OverlapWords(const WordSide& a, const WordSide& b, int32_t left, int32_t right, int32_t top, int32_t bottom) {
  const int32_t i0 = std::max({left, a.i0, b.i0}), i1 = std::min({right, a.i1, b.i1});
  const int32_t j0 = std::max({top, a.j0, b.j0}), j1 = std::min({bottom, a.j1, b.j1});
  if (i0 > i1 || j0 > j1) return false;
  if (a.mask == nullptr && b.mask == nullptr) return true;
  const uint32_t width = uint32_t(i1 - i0 + 1);
  for (int32_t j = j0; j <= j1; ++j) {
    const uint8_t* ra = a.mask != nullptr ? a.mask + size_t(j + a.dy) * a.rowBytes : nullptr;
    const uint8_t* rb = b.mask != nullptr ? b.mask + size_t(j + b.dy) * b.rowBytes : nullptr;
    for (uint32_t k = 0; k < width; k += 57) {
      const uint32_t n = std::min(57u, width - k);
      const uint64_t all = ~uint64_t{0} << (64 - n);
      const uint64_t wa = ra != nullptr ? RowBits(ra, uint32_t(i0 + a.dx) + k, n) : all;
      const uint64_t wb = rb != nullptr ? RowBits(rb, uint32_t(i0 + b.dx) + k, n) : all;
      if ((wa & wb) != 0) return true;
    }
  }
  return false;
}

bool WholeNonNegative(float v) { return v >= 0 && v < 65536.0f && v == float(int32_t(v)); }

// Nine-slice sprites read no straight run of mask bits (hidden cells).
bool WordBox(const CSprite* s) {
  return !s->NineSliceActive() && WholeNonNegative(s->bboxLeft) && WholeNonNegative(s->bboxTop) &&
         WholeNonNegative(s->bboxRight) && WholeNonNegative(s->bboxBottom) && s->bboxRight >= s->bboxLeft &&
         s->bboxBottom >= s->bboxTop;
}

// Pixel k of [from, to], sampled at k + 0.5, maps to the frame coordinate
// origin + ((k + 0.5) - pos) in float. When every such sum is exact its floor
// is k + shift for one integer shift; false when rounding could break that.
bool ExactShift(float pos, int32_t origin, int32_t from, int32_t to, int32_t* shift) {
  if (from <= -(1 << 22) || to >= (1 << 22) || origin <= -(1 << 22) || origin >= (1 << 22)) return false;
  // pos is a multiple of 2^(e - 150 + z) (e its biased exponent, z the zero
  // bits that end its significand) and the pixel centres of 0.5, so every
  // difference and sum is a multiple of the smaller, and exact below 2^24 of
  // them: 2^(e - 126 + z), at most 2^23.
  double limit = 8388608.0;
  if (pos != 0) {
    const uint32_t bits = std::bit_cast<uint32_t>(pos);
    const int32_t e = int32_t((bits >> 23) & 0xFFu);
    if (e == 0xFF || e == 0) return false;  // not finite, or too small to matter
    const int32_t p = e - 126 + std::countr_zero((bits & 0x7FFFFFu) | 0x800000u);
    if (p < 1) return false;
    if (p < 23) limit = double(uint32_t{1} << p);
  }
  for (const int32_t k : {from, to}) {
    const double d = double(k) + 0.5 - double(pos);
    if (std::fabs(d) >= limit || std::fabs(double(origin) + d) >= limit) return false;
  }
  *shift = int32_t(std::floor(double(origin) + 0.5 - double(pos)));
  return true;
}

// The word side of a placement sampled at pixel centres (the plain pair test),
// or false when it is scaled, rotated or placed where float rounding matters.
bool CentreSide(const CSprite* s, const uint8_t* mask, const MaskPlace& at, int32_t left, int32_t right, int32_t top,
                int32_t bottom, WordSide* out) {
  if (at.xscale != 1 || at.yscale != 1 || AngleOutsideEps(at.angle) || !WordBox(s)) return false;
  int32_t sx, sy;
  if (!ExactShift(at.x, s->originX, left, right, &sx) || !ExactShift(at.y, s->originY, top, bottom, &sy)) return false;
  // Frame column k + sx must lie in the box; the mask starts at its left edge.
  const int32_t l = Real_ToInt32(s->bboxLeft), t = Real_ToInt32(s->bboxTop), r = Real_ToInt32(s->bboxRight), b = Real_ToInt32(s->bboxBottom);
  *out = WordSide{mask, s->MaskRowBytes(), sx - l, sy - t, l - sx, r - sx, t - sy, b - sy};
  return true;
}

// The word side of a whole-pixel placement at integer offset (ax, ay).
WordSide WholeSide(const CSprite* s, const uint8_t* mask, int32_t ax, int32_t ay) {
  if (mask == nullptr) return WordSide{nullptr, 0, 0, 0, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  const int32_t l = Real_ToInt32(s->bboxLeft), t = Real_ToInt32(s->bboxTop);
  return WordSide{mask, s->MaskRowBytes(), -ax - l, -ay - t, l + ax, Real_ToInt32(s->bboxRight) + ax, t + ay,
                  Real_ToInt32(s->bboxBottom) + ay};
}
}  // namespace

bool CSprite::CollideSprite(int32_t frame, const MaskPlace& at, const CSprite* other, int32_t otherFrame,
                            const MaskPlace& otherAt) const {
  if (!Framed(this) || !Framed(other)) return false;
  if (at.xscale == 0 || at.yscale == 0 || otherAt.xscale == 0 || otherAt.yscale == 0) return false;
  const uint8_t* maskA = PreciseMask(this, frame);
  const uint8_t* maskB = PreciseMask(other, otherFrame);
  const Transform ta(this, at, AngleOutsideEps(at.angle));
  const Transform tb(other, otherAt, AngleOutsideEps(otherAt.angle));
  const int32_t left = FloorInt(std::max(at.box[0], otherAt.box[0]));
  const int32_t right = CeilInt(std::min(at.box[2], otherAt.box[2]));
  const int32_t top = FloorInt(std::max(at.box[1], otherAt.box[1]));
  const int32_t bottom = CeilInt(std::min(at.box[3], otherAt.box[3]));
  if (g_SpriteMaskWordPath && left < right && top < bottom) {
    WordSide a, b;
    if (CentreSide(this, maskA, at, left, right - 1, top, bottom - 1, &a) &&
        CentreSide(other, maskB, otherAt, left, right - 1, top, bottom - 1, &b)) {
      return OverlapWords(a, b, left, right - 1, top, bottom - 1);
    }
  }
  for (int32_t j = top; j < bottom; ++j) {
    const float py = float(j) + 0.5f;
    for (int32_t i = left; i < right; ++i) {
      const float px = float(i) + 0.5f;
      float u, v;
      ta.Map(px, py, &u, &v);
      if (!InRegion(this, u, v) || !TestMaskPixel(maskA, false, u, v, at.xscale, at.yscale)) continue;
      tb.Map(px, py, &u, &v);
      if (InRegion(other, u, v) && other->TestMaskPixel(maskB, false, u, v, otherAt.xscale, otherAt.yscale)) {
        return true;
      }
    }
  }
  return false;
}

namespace {
bool NearOne(float v) { return v >= 1 - Eps() && v <= 1 + Eps(); }

// A placement for whole-pixel sampling: a mirrored axis moves back one pixel.
MaskPlace Mirrored(const MaskPlace& at) {
  MaskPlace m = at;
  if (1 / at.xscale < 0) m.x -= 1;
  if (1 / at.yscale < 0) m.y -= 1;
  return m;
}
}  // namespace

bool CSprite::CollideSpriteInclusive(int32_t frame, const MaskPlace& at, const CSprite* other, int32_t otherFrame,
                                     const MaskPlace& otherAt) const {
  if (!Framed(this) || !Framed(other)) return false;
  if (at.xscale == 0 || at.yscale == 0 || otherAt.xscale == 0 || otherAt.yscale == 0) return false;
  const uint8_t* maskA = PreciseMask(this, frame);
  const uint8_t* maskB = PreciseMask(other, otherFrame);
  const int32_t left = Clamp32k(std::max(at.box[0], otherAt.box[0]));
  const int32_t right = Clamp32k(std::min(at.box[2], otherAt.box[2]));
  const int32_t top = Clamp32k(std::max(at.box[1], otherAt.box[1]));
  const int32_t bottom = Clamp32k(std::min(at.box[3], otherAt.box[3]));
  const bool plain = NearOne(at.xscale) && NearOne(at.yscale) && NearOne(otherAt.xscale) &&
                     NearOne(otherAt.yscale) && !AngleOutsideEps(at.angle) && !AngleOutsideEps(otherAt.angle);
  if (plain) {
    const int32_t ax = int32_t(std::lrint(at.x)) - originX, ay = int32_t(std::lrint(at.y)) - originY;
    const int32_t bx = int32_t(std::lrint(otherAt.x)) - other->originX;
    const int32_t by = int32_t(std::lrint(otherAt.y)) - other->originY;
    if (g_SpriteMaskWordPath && WordBox(this) && WordBox(other)) {
      return OverlapWords(WholeSide(this, maskA, ax, ay), WholeSide(other, maskB, bx, by), left, right, top, bottom);
    }
    for (int32_t j = top; j <= bottom; ++j) {
      for (int32_t i = left; i <= right; ++i) {
        if (TestMaskPixel(maskA, false, float(i - ax), float(j - ay)) &&
            other->TestMaskPixel(maskB, false, float(i - bx), float(j - by))) {
          return true;
        }
      }
    }
    return false;
  }
  const MaskPlace ma = Mirrored(at), mb = Mirrored(otherAt);
  const bool rotA = AngleOutsideEps(at.angle), rotB = AngleOutsideEps(otherAt.angle);
  const Transform ta(this, ma, rotA), tb(other, mb, rotB);
  auto inFrame = [](const CSprite* s, bool rotated, float u, float v) {
    return !rotated || (u >= 0 && u < float(s->width) && v >= 0 && v < float(s->height));
  };
  for (int32_t j = top; j <= bottom; ++j) {
    for (int32_t i = left; i <= right; ++i) {
      float u, v;
      ta.Map(float(i), float(j), &u, &v);
      if (!inFrame(this, rotA, u, v) || !TestMaskPixel(maskA, false, u, v, at.xscale, at.yscale)) continue;
      tb.Map(float(i), float(j), &u, &v);
      if (inFrame(other, rotB, u, v) && other->TestMaskPixel(maskB, false, u, v, otherAt.xscale, otherAt.yscale)) {
        return true;
      }
    }
  }
  return false;
}
