// Mask tests of a placed sprite frame against a point, rectangle, ellipse,
// segment or another placed frame. The callers have already found that the
// bounding boxes overlap; these walk the shared pixels and stop at the first
// solid one. Room coordinates are expected within +-32768.
#include <algorithm>
#include <cmath>

#include "runtime/sprite/sprite.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr float kPi = 3.1415927f;

float Eps() { return float(g_MathEpsilon); }

int32_t FloorInt(float v) { return int32_t(v + 32768.0f) - 32768; }
int32_t CeilInt(float v) { return 32768 - int32_t(32768.0f - v); }
int32_t Clamp32k(float v) { return int32_t(std::clamp(v, -65536.0f, 65536.0f)); }

// Room point -> frame pixel of a placed frame.
struct Transform {
  float x, y, ox, oy, xs, ys, s, c;
  bool rotated;

  Transform(const CSprite* sprite, const MaskPlace& at, bool rotate)
      : x(at.x), y(at.y), ox(float(sprite->originX)), oy(float(sprite->originY)), xs(at.xscale),
        ys(at.yscale), rotated(rotate) {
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

// The box region a frame coordinate must fall in before its bit is read.
bool InRegion(const CSprite* s, float u, float v) {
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
  const Transform t(this, at, std::fabs(at.angle) >= 0.0001f);
  float u, v;
  t.Map(px, py, &u, &v);
  return TestMaskPixel(GetMaskData(frame), true, u, v);
}

bool CSprite::CollidePointInclusive(int32_t frame, const MaskPlace& at, float px, float py) const {
  if (!Framed(this)) return false;
  const Transform t(this, at, std::fabs(at.angle) >= 0.0001f);
  float u, v;
  t.Map(px + 0.5f, py + 0.5f, &u, &v);
  return TestMaskPixel(GetMaskData(frame), true, u, v);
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
      if (InRegion(this, u, v) && TestMaskPixel(mask, false, u, v)) return true;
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
  return s->TestMaskPixel(mask, true, u, v);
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
  const bool alongX = std::fabs(float(int32_t(x2 - x1))) >= std::fabs(float(int32_t(y2 - y1)));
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
    return TestMaskPixel(mask, true, u, v);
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
    t.Map(px + 0.5f, std::floor(py) + 0.5f, &u, &v);
    return TestMaskPixel(mask, true, u, v);
  });
}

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
  for (int32_t j = top; j < bottom; ++j) {
    const float py = float(j) + 0.5f;
    for (int32_t i = left; i < right; ++i) {
      const float px = float(i) + 0.5f;
      float u, v;
      ta.Map(px, py, &u, &v);
      if (!InRegion(this, u, v) || !TestMaskPixel(maskA, false, u, v)) continue;
      tb.Map(px, py, &u, &v);
      if (InRegion(other, u, v) && other->TestMaskPixel(maskB, false, u, v)) return true;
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
      if (!inFrame(this, rotA, u, v) || !TestMaskPixel(maskA, false, u, v)) continue;
      tb.Map(float(i), float(j), &u, &v);
      if (inFrame(other, rotB, u, v) && other->TestMaskPixel(maskB, false, u, v)) return true;
    }
  }
  return false;
}
