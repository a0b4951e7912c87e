// Bounds and collision of skeleton instances: every test poses the instance,
// then asks the bounds turned by the instance angle, relative to its position.
#include <algorithm>
#include <cmath>

#include "runtime/platform/real_to_int.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/sprite/sprite.h"

namespace {
constexpr float kPi = 3.1415927410125732f;
}

// Turns the polygons in place about (cx, cy): by 90 degrees about (0,0), a vertex at (10,0) moves
// to (0,10).
void SkeletonBounds_Rotate(skel::SkeletonBounds* bounds, float degrees, float cx, float cy) {
  const float theta = degrees * kPi / 180.0f;
  const float c = std::cos(theta), s = std::sin(theta);
  for (skel::BoundsPolygon& p : bounds->polygons) {
    for (size_t i = 0; i + 1 < p.vertices.size(); i += 2) {
      // Both offsets are taken before either coordinate is overwritten, as each new one needs
      // both.
      const float dx = p.vertices[i] - cx, dy = p.vertices[i + 1] - cy;
      p.vertices[i] = c * dx - s * dy + cx;
      p.vertices[i + 1] = c * dy + s * dx + cy;
    }
  }
  // The box has to be found again from the moved vertices: turning the old box would not give
  // their extent.
  bounds->RecomputeBox();
}

// Poses the bounds from the skeleton as it stands, without choosing a frame. With no skeleton,
// m_rotated keeps what it held.
void CSkeletonInstance::RefreshBounds() {
  if (m_skeleton == nullptr) return;
  // The kit's y direction has to be set before the bounds are posed from it.
  skel::Kit_SetYDown(true);
  PoseBounds();
}

// Returns room coordinates: a minX of -5 at x 100 gives 95. When there are no polygons, out is
// left untouched.
bool CSkeletonInstance::GetBoundingBox(float out[4], float frame, float x, float y, float xscale, float yscale,
                                       float angle, const CSprite* sprite) {
  Update(nullptr, sprite, frame, xscale, yscale, angle);
  if (m_rotated.polygons.empty()) return false;
  out[0] = m_rotated.minX + x;
  out[1] = m_rotated.minY + y;
  out[2] = m_rotated.maxX + x;
  out[3] = m_rotated.maxY + y;
  return true;
}

// Unlike GetBoundingBox, the result stays relative to the instance position and the outputs are
// written only on success.
bool CSkeletonInstance::GetMinMax(float* minX, float* minY, float* maxX, float* maxY) {
  RefreshBounds();
  // The skeleton is checked again because RefreshBounds returns early without one and may leave
  // old polygons behind.
  if (m_skeleton == nullptr || m_rotated.polygons.empty()) return false;
  *minX = m_rotated.minX;
  *minY = m_rotated.minY;
  *maxX = m_rotated.maxX;
  *maxY = m_rotated.maxY;
  return true;
}

int32_t CSkeletonInstance::GetNumBounds() {
  RefreshBounds();
  return static_cast<int32_t>(m_rotated.polygons.size());
}

// Either output may be null if it is not wanted. The vertices are copied as x, y pairs, relative
// to the instance position.
bool CSkeletonInstance::GetBounds(int32_t index, std::string* name, std::vector<float>* vertices) {
  if (index < 0) return false;
  RefreshBounds();
  // Compared after the refresh, which may change the number of polygons.
  if (static_cast<size_t>(index) >= m_rotated.polygons.size()) return false;
  const skel::BoundsPolygon& p = m_rotated.polygons[static_cast<size_t>(index)];
  if (name != nullptr) *name = p.name;
  if (vertices != nullptr) *vertices = p.vertices;
  return true;
}

bool CSkeletonInstance::CollidePoint(float frame, float x, float y, float xscale, float yscale, float angle, float px,
                                     float py, const CSprite* sprite) {
  Update(nullptr, sprite, frame, xscale, yscale, angle);
  // The point is moved into the instance's space instead of moving every polygon. The result is an
  // index, so 0 is already a hit.
  return m_rotated.ContainsPoint(px - x, py - y) >= 0;
}

bool CSkeletonInstance::CollideLine(float frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                    float y1, float x2, float y2, const CSprite* sprite) {
  Update(nullptr, sprite, frame, xscale, yscale, angle);
  return m_rotated.IntersectsSegment(x1 - x, y1 - y, x2 - x, y2 - y) >= 0;
}

bool CSkeletonInstance::CollideRectangle(float frame, float x, float y, float xscale, float yscale, float angle,
                                         float x1, float y1, float x2, float y2, const CSprite* sprite) {
  Update(nullptr, sprite, frame, xscale, yscale, angle);
  x1 -= x, x2 -= x, y1 -= y, y2 -= y;
  // Only the sides and a diagonal are tested: a rectangle wholly inside a
  // polygon touches none of its edges and does not collide.
  const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
  for (const auto& s : segments) {
    if (m_rotated.IntersectsSegment(s[0], s[1], s[2], s[3]) >= 0) return true;
  }
  return false;
}

// Walks the whole-pixel positions where the ellipse's box overlaps the bounds, and reports the
// first one that lies in both the ellipse and a polygon.
bool CSkeletonInstance::CollideEllipse(float frame, float x, float y, float xscale, float yscale, float angle,
                                       float x1, float y1, float x2, float y2, const CSprite* sprite) {
  Update(nullptr, sprite, frame, xscale, yscale, angle);
  if (m_rotated.polygons.empty()) return false;
  x1 -= x, x2 -= x, y1 -= y, y2 -= y;
  const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  const float rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
  // A flat ellipse covers no area, and its radii are divisors below.
  if (rx <= 0 || ry <= 0) return false;
  // Room coordinates may lie past 2^31: saturated, and counted in 64 bits.
  const int64_t left = Real_ToInt32(std::max(std::min(x1, x2), m_rotated.minX));
  // Boxes that do not meet give an empty range: an ellipse over 0..10 against bounds 20..30 has
  // left 20 and right 10, so the loop never runs.
  const int64_t right = Real_ToInt32(std::min(std::max(x1, x2), m_rotated.maxX));
  const int64_t top = Real_ToInt32(std::max(std::min(y1, y2), m_rotated.minY));
  const int64_t bottom = Real_ToInt32(std::min(std::max(y1, y2), m_rotated.maxY));
  const float theta = angle * kPi / 180.0f;
  const float c = std::cos(theta), s = std::sin(theta);
  for (int64_t j = top; j <= bottom; ++j) {
    for (int64_t i = left; i <= right; ++i) {
      const float ex = (static_cast<float>(i) - cx) / rx, ey = (static_cast<float>(j) - cy) / ry;
      // Offsets are in units of the radius, so 1 is the rim. With centre 5 and radius 5 both ways,
      // pixel (8,8) gives 0.72 and stays, (9,9) gives 1.28 and is skipped.
      if (ex * ex + ey * ey > 1) continue;
      // A cheap rejection before the polygon test: the pixel is turned back by the angle and
      // compared with the box of the unturned bounds. Near angle 0 the turn would change nothing,
      // so it is left out.
      if (std::fabs(angle) >= 0.0001f) {
        const float ux = c * static_cast<float>(i) - s * static_cast<float>(j);
        const float uy = c * static_cast<float>(j) + s * static_cast<float>(i);
        if (ux < m_unrotated.minX || ux > m_unrotated.maxX || uy < m_unrotated.minY || uy > m_unrotated.maxY) continue;
      }
      if (m_rotated.ContainsPoint(static_cast<float>(i), static_cast<float>(j)) >= 0) return true;
    }
  }
  return false;
}

// Looks for a pixel that is both set in the sprite's mask and inside a polygon, within the overlap
// of the two boxes. spriteBox is in room coordinates, so the bounds are shifted by x and y to
// match.
bool CSkeletonInstance::CollideSprite(float frame, float x, float y, float xscale, float yscale, float angle,
                                      const CSprite* sprite, int32_t spriteFrame, const float spriteBox[4],
                                      float spriteX, float spriteY, float spriteXscale, float spriteYscale,
                                      float spriteAngle) {
  if (sprite == nullptr || sprite->frameCount <= 0) return false;
  // The sprite parameter is the other party of the test, so it is not passed on as this instance's
  // sprite.
  Update(nullptr, nullptr, frame, xscale, yscale, angle);
  // The scales are divisors below; a sprite scaled to zero collides with nothing.
  if (m_rotated.polygons.empty() || spriteXscale == 0 || spriteYscale == 0) return false;
  const uint8_t* mask = sprite->GetMaskData(spriteFrame);
  // Room coordinates may lie past 2^31: saturated, and counted in 64 bits.
  const int64_t left = Real_ToInt32(std::max(m_rotated.minX + x, spriteBox[0]));
  const int64_t right = Real_ToInt32(std::min(m_rotated.maxX + x, spriteBox[2]));
  const int64_t top = Real_ToInt32(std::max(m_rotated.minY + y, spriteBox[1]));
  const int64_t bottom = Real_ToInt32(std::min(m_rotated.maxY + y, spriteBox[3]));
  const float theta = spriteAngle * -0.017453292f;
  const float s = std::sin(theta), c = std::cos(theta);
  for (int64_t j = top; j <= bottom; ++j) {
    for (int64_t i = left; i <= right; ++i) {
      const float dx = static_cast<float>(i) - spriteX, dy = static_cast<float>(j) - spriteY;
      // Undoes the sprite's placement to find the mask pixel: take off the position, turn back,
      // divide by the scale, add the origin. At angle 0, scale 2, origin 8 and spriteX 100, room
      // pixel 110 falls on mask column 8 + 10/2 = 13.
      const float px = static_cast<float>(sprite->originX) + (s * dy + c * dx) / spriteXscale;
      const float py = static_cast<float>(sprite->originY) + (c * dy - s * dx) / spriteYscale;
      if (!sprite->TestMaskPixel(mask, true, px, py)) continue;
      if (m_rotated.ContainsPoint(static_cast<float>(i) - x, static_cast<float>(j) - y) >= 0) return true;
    }
  }
  return false;
}

// Poses both instances, then tests each edge of the other's polygons against this one's.
bool CSkeletonInstance::CollideSkeleton(CSkeletonInstance* other, float frame, float x, float y, float xscale,
                                        float yscale, float angle, float otherFrame, float otherX, float otherY,
                                        float otherXscale, float otherYscale, float otherAngle) {
  if (other == nullptr) return false;
  Update(nullptr, nullptr, frame, xscale, yscale, angle);
  other->Update(nullptr, nullptr, otherFrame, otherXscale, otherYscale, otherAngle);
  // Carries the other's vertices into this instance's space: with this at 100 and the other at
  // 130, its vertex at 5 is tested at 35.
  const float dx = otherX - x, dy = otherY - y;
  for (const skel::BoundsPolygon& p : other->m_rotated.polygons) {
    const size_t n = p.vertices.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      // Wraps to close the polygon; an empty polygon never gets here, so n is not 0.
      const size_t k = (i + 1) % n;
      if (m_rotated.IntersectsSegment(p.vertices[i * 2] + dx, p.vertices[i * 2 + 1] + dy, p.vertices[k * 2] + dx,
                                      p.vertices[k * 2 + 1] + dy) >= 0) {
        return true;
      }
    }
  }
  return false;
}
