// Clipping by a clipping attachment: from the slot that shows it up to its end
// slot, triangles are cut to the attachment's world polygon (taken as convex;
// its winding does not matter) and the pieces fanned into triangles again, with
// texture coordinates carried along the cut edges.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/skeleton/kit/skel_skeleton.h"

namespace skel {

class SkeletonClipping {
 public:
  // Starts clipping unless it already is; a polygon of fewer than 3 vertices
  // clips everything away.
  void ClipStart(const Skeleton& skeleton, const Slot& slot, const Attachment& clip);
  void ClipEnd(int slotIndex);  // ends when this is the clip's end slot
  void ClipEnd();
  bool IsClipping() const { return m_clipping; }

  // vertices and uvs: x, y pairs; triangles index them. Results replace the
  // clipped* arrays.
  void ClipTriangles(const float* vertices, int verticesLength, const uint16_t* triangles, int indexCount,
                     const float* uvs);

  std::vector<float> clippedVertices;
  std::vector<float> clippedUVs;
  std::vector<uint16_t> clippedTriangles;

 private:
  bool m_clipping = false;
  int m_endSlot = -1;
  std::vector<float> m_polygon;  // counter-clockwise
};

}  // namespace skel
