/*
 * Cuts triangles to a convex world polygon, one polygon edge at a time. ClipStart stores the
 * polygon and makes its winding counter-clockwise, which the inside test in ClipTriangles relies
 * on. ClipTriangles then rebuilds the output arrays on every call, so a caller must use the
 * results before the next one. Clipping lasts until one of the ClipEnd forms drops the polygon.
 */
#include "runtime/skeleton/kit/skel_clipping.h"

#include <algorithm>

namespace skel {

namespace {

struct ClipVertex {
  float x, y, u, v;
};

// Index space of one draw: vertices past it cannot be addressed.
constexpr size_t kMaxClippedVertices = 65535;

float Cross(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

void SkeletonClipping::ClipStart(const Skeleton& skeleton, const Slot& slot, const Attachment& clip) {
  // A clip that is already running keeps its polygon and end slot; the new one is ignored.
  if (m_clipping) return;
  m_clipping = true;
  m_endSlot = clip.endSlot;
  m_polygon.assign(static_cast<size_t>(clip.worldVerticesLength), 0);
  Attachment_ComputeWorldVertices(skeleton, slot, clip, m_polygon.data());
  // Shoelace sum, twice the signed area. The square (0,0), (0,10), (10,10), (10,0) gives -200, so
  // it is clockwise and its vertices are reversed below.
  float area = 0;
  const size_t n = m_polygon.size() / 2;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    area += m_polygon[j * 2] * m_polygon[i * 2 + 1] - m_polygon[i * 2] * m_polygon[j * 2 + 1];
  }
  if (area < 0) {
    for (size_t i = 0; i < n / 2; ++i) {
      std::swap(m_polygon[i * 2], m_polygon[(n - 1 - i) * 2]);
      std::swap(m_polygon[i * 2 + 1], m_polygon[(n - 1 - i) * 2 + 1]);
    }
  }
}

// A clip whose end slot is -1 is not ended by a real slot index, so it needs the call without an
// argument.
void SkeletonClipping::ClipEnd(int slotIndex) {
  if (m_clipping && m_endSlot == slotIndex) ClipEnd();
}

void SkeletonClipping::ClipEnd() {
  m_clipping = false;
  m_endSlot = -1;
  m_polygon.clear();
}

void SkeletonClipping::ClipTriangles(const float* vertices, int verticesLength, const uint16_t* triangles,
                                     int indexCount, const float* uvs) {
  clippedVertices.clear();
  clippedUVs.clear();
  clippedTriangles.clear();
  const size_t n = m_polygon.size() / 2;
  if (n < 3) return;
  const int vertexCount = verticesLength / 2;
  std::vector<ClipVertex> in, out;
  for (int t = 0; t + 2 < indexCount; t += 3) {
    in.clear();
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      const int i = triangles[t + k];
      // A triangle with an index past the vertex array is dropped whole, before anything is read
      // through that index.
      if (i >= vertexCount) valid = false;
      else in.push_back({vertices[i * 2], vertices[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1]});
    }
    if (!valid) continue;
    // Keep the part of the triangle on the inner side of each polygon edge.
    for (size_t e = 0; e < n && !in.empty(); ++e) {
      const float ax = m_polygon[e * 2], ay = m_polygon[e * 2 + 1];
      const float bx = m_polygon[((e + 1) % n) * 2], by = m_polygon[((e + 1) % n) * 2 + 1];
      out.clear();
      for (size_t i = 0; i < in.size(); ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % in.size()];
        const float dp = Cross(ax, ay, bx, by, p.x, p.y), dq = Cross(ax, ay, bx, by, q.x, q.y);
        if (dp >= 0) out.push_back(p);
        if ((dp >= 0) != (dq >= 0)) {
          // The signs differ here, so the divisor is not 0. With dp = 3 and dq = -1, s = 0.75: the
          // cut lies three quarters of the way from p to q, and u and v are blended by the same
          // fraction.
          const float s = dp / (dp - dq);
          out.push_back({p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s, p.u + (q.u - p.u) * s, p.v + (q.v - p.v) * s});
        }
      }
      in.swap(out);
    }
    if (in.size() < 3) continue;
    const size_t base = clippedVertices.size() / 2;
    // Indices are 16 bits wide. Stopping before the piece is added keeps the arrays consistent,
    // and the remaining triangles are left out.
    if (base + in.size() > kMaxClippedVertices) break;
    for (const ClipVertex& v : in) {
      clippedVertices.insert(clippedVertices.end(), {v.x, v.y});
      clippedUVs.insert(clippedUVs.end(), {v.u, v.v});
    }
    // The piece is convex, so a fan from its first vertex covers it: 5 vertices give (0,1,2),
    // (0,2,3) and (0,3,4), each shifted by base.
    for (size_t k = 1; k + 1 < in.size(); ++k) {
      clippedTriangles.insert(clippedTriangles.end(), {static_cast<uint16_t>(base), static_cast<uint16_t>(base + k),
                                                       static_cast<uint16_t>(base + k + 1)});
    }
  }
}

}  // namespace skel
