// Debug drawing of a spatial tree: every entry's rectangle outlined, grown by
// its node's level so that nested levels stay apart.
#include "runtime/run/spatial_index_draw.h"

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/primitives.h"

namespace {

void Outline(const InstanceRTree::Rect& r, float grow) {
  const float l = r.min[0] - grow, t = r.min[1] - grow, right = r.max[0] + grow, b = r.max[1] + grow;
  GR_Draw_Line(l, t, right, t);
  GR_Draw_Line(right, t, right, b);
  GR_Draw_Line(right, b, l, b);
  GR_Draw_Line(l, b, l, t);
}

bool Overlaps(const InstanceRTree::Rect& a, const InstanceRTree::Rect& b) {
  return !(a.min[0] > b.max[0] || b.min[0] > a.max[0] || a.min[1] > b.max[1] || b.min[1] > a.max[1]);
}

}  // namespace

void SpatialIndex_DrawTree(const InstanceRTree::Node* node, const InstanceRTree::Rect& view, const uint32_t* levelColours,
                           int32_t colourCount) {
  if (node == nullptr) return;
  const float grow = float(node->level);
  if (node->IsLeaf()) {
    GR_Draw_SetColour(0xFFFFFF);
    for (int32_t i = 0; i < node->count; ++i) {
      if (Overlaps(node->branch[i].rect, view)) Outline(node->branch[i].rect, grow);
    }
    return;
  }
  for (int32_t i = 0; i < node->count; ++i) {
    // Each level in its own colour, set again after the walk below came back.
    if (levelColours != nullptr && colourCount > 0) {
      GR_Draw_SetColour(levelColours[node->level < colourCount ? node->level : colourCount - 1]);
    }
    Outline(node->branch[i].rect, grow);
    if (Overlaps(node->branch[i].rect, view)) SpatialIndex_DrawTree(node->branch[i].child, view, levelColours, colourCount);
  }
}
