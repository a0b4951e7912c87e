// Outside-room, intersect-boundary and the per-view outside and boundary events.
#include <algorithm>
#include <cstdint>

#include "runtime/gfx/camera.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/event.h"
#include "runtime/run/room.h"
#include "runtime/run/step.h"
#include "runtime/sprite/sprite.h"

namespace {

// For a point, right equals left and bottom equals top, so code that compares edges works on both
// forms.
struct Area {
  bool box;
  float left, top, right, bottom;  // the box, or the point twice
};

Area AreaOf(CInstance* inst) {
  // Either a sprite or a mask is enough to give a box. A dirty box is recomputed first, since the
  // stored edges would be out of date.
  if (Sprite_Exists(inst->i_spriteindex) || Sprite_Exists(inst->i_maskindex)) {
    if ((inst->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) inst->ComputeBoundingBox(true);
    return {true, inst->i_bbox[0], inst->i_bbox[1], inst->i_bbox[2], inst->i_bbox[3]};
  }
  return {false, inst->i_x, inst->i_y, inst->i_x, inst->i_y};
}

struct ViewArea {
  bool hasCamera = false;
  float cx[4] = {}, cy[4] = {};  // the rotated view's corners in room space
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

ViewArea BuildViewArea(const CView* view) {
  ViewArea area;
  CCamera* camera = g_CameraManager != nullptr ? g_CameraManager->GetCamera(view->cameraId) : nullptr;
  // Without a camera the result keeps hasCamera false and bounds of zero, and the edge tests are
  // skipped later.
  if (camera == nullptr) return area;
  // The inverse read below is derived from these matrices, so they must be brought up to date
  // first.
  if (camera->NeedsMatrixUpdate()) camera->BuildMatricesFromView();
  float m[16];
  camera->GetInvViewProjMat(m);
  // The corners run around the square: (-1,-1), (1,-1), (1,1), (-1,1). EdgeSide depends on this
  // order, as it takes k and k+1 as one edge and 0 and 2 as opposite corners. Only x and y are
  // transformed, with z taken as 0 and no division by w.
  const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    area.cx[k] = m[0] * us[k] + m[4] * vs[k] + m[12];
    area.cy[k] = m[1] * us[k] + m[5] * vs[k] + m[13];
  }
  area.hasCamera = true;
  // A camera may stand anywhere a script puts it: the bounds saturate.
  area.left = Real_ToInt32(*std::min_element(area.cx, area.cx + 4));
  area.right = Real_ToInt32(*std::max_element(area.cx, area.cx + 4));
  area.top = Real_ToInt32(*std::min_element(area.cy, area.cy + 4));
  area.bottom = Real_ToInt32(*std::max_element(area.cy, area.cy + 4));
  return area;
}

// Signed side of point p against edge k of the view polygon (> 0 outside for
// either winding: compared with the side of the polygon's centre).
float EdgeSide(const ViewArea& v, int k, float px, float py) {
  // The mask wraps the last edge from corner 3 back to corner 0.
  const int j = (k + 1) & 3;
  const float ex = v.cx[j] - v.cx[k], ey = v.cy[j] - v.cy[k];
  const float centreX = (v.cx[0] + v.cx[2]) * 0.5f, centreY = (v.cy[0] + v.cy[2]) * 0.5f;
  // Cross product of the edge with the point. For a view from (0,0) to (100,100), edge 0 has ex
  // 100 and ey 0; the centre gives 5000 and the point (50,-10) gives -1000, so the result is 1000,
  // outside. A point on the edge gives 0 and does not count as outside.
  const float side = ex * (py - v.cy[k]) - ey * (px - v.cx[k]);
  const float inner = ex * (centreY - v.cy[k]) - ey * (centreX - v.cx[k]);
  return inner >= 0 ? -side : side;
}

void Corners(const Area& a, float* xs, float* ys) {
  xs[0] = a.left, ys[0] = a.top;
  xs[1] = a.right, ys[1] = a.top;
  xs[2] = a.right, ys[2] = a.bottom;
  xs[3] = a.left, ys[3] = a.bottom;
}

// The upright bounds are tested first, then the edges of the possibly rotated view. A box is
// outside when all four corners lie beyond one and the same edge; corners beyond different edges
// do not prove that, since the box may still cover part of the view.
bool OutsideView(const ViewArea& v, const Area& a) {
  if (a.box) {
    if (float(v.left) > a.right || a.left > float(v.right) || float(v.top) > a.bottom || a.top > float(v.bottom)) return true;
    if (!v.hasCamera) return false;
    float xs[4], ys[4];
    Corners(a, xs, ys);
    for (int k = 0; k < 4; ++k) {
      bool allOutside = true;
      for (int c = 0; c < 4 && allOutside; ++c) allOutside = EdgeSide(v, k, xs[c], ys[c]) > 0;
      if (allOutside) return true;
    }
    return false;
  }
  if (a.left < float(v.left) || a.left > float(v.right) || a.top < float(v.top) || a.top > float(v.bottom)) return true;
  if (!v.hasCamera) return false;
  // The view is convex, so for a point a single edge with it on the outer side is enough.
  for (int k = 0; k < 4; ++k) {
    if (EdgeSide(v, k, a.left, a.top) > 0) return true;
  }
  return false;
}

// True when the box overlaps the view without lying wholly within it. Boxes whose bounds do not
// even touch are rejected first.
bool CrossesView(const ViewArea& v, const Area& a) {
  if (!(float(v.left) <= a.right && a.left <= float(v.right) && float(v.top) <= a.bottom && a.top <= float(v.bottom))) {
    return false;
  }
  if (v.hasCamera) {
    float xs[4], ys[4];
    Corners(a, xs, ys);
    bool anyOutside = false;
    for (int k = 0; k < 4; ++k) {
      bool anyInside = false;
      for (int c = 0; c < 4; ++c) {
        if (EdgeSide(v, k, xs[c], ys[c]) > 0) {
          anyOutside = true;
        } else {
          anyInside = true;
        }
      }
      // With no corner on the inner side of this edge, the edge separates box and view, so they do
      // not cross.
      if (!anyInside) return false;
    }
    return anyOutside;
  }
  // Strict comparisons: a box that shares an edge with the view counts as crossing it.
  return !(float(v.right) > a.right && float(v.left) < a.left && float(v.bottom) > a.bottom && float(v.top) < a.top);
}

}  // namespace

void Run_OutsideEvents() {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  const float width = float(room->width), height = float(room->height);

  Run_WalkEvent(EVENT_OTHER, OTHER_OUTSIDE_ROOM, 0, [&](CInstance* inst) {
    const Area a = AreaOf(inst);
    // A box is outside only when wholly past an edge. In a room 640 wide, a box with left 640 is
    // still inside and one with left 641 is not.
    const bool inside = a.box ? (a.right >= 0 && a.left <= width && a.bottom >= 0 && a.top <= height)
                              : (a.left >= 0 && a.left <= width && a.top >= 0 && a.top <= height);
    if (inside) {
      inst->i_flags &= ~uint32_t(INSTANCE_FLAG_OUTSIDE_ROOM);
    } else {
      // The flag makes this event fire once per departure: it stays set while the instance is
      // outside and is cleared once it is found inside again.
      if ((inst->i_flags & INSTANCE_FLAG_OUTSIDE_ROOM) == 0) {
        Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
      }
      inst->i_flags |= INSTANCE_FLAG_OUTSIDE_ROOM;
    }
  });

  Run_WalkEvent(EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, INSTANCE_FLAG_UI_SPACE, [&](CInstance* inst) {
    const Area a = AreaOf(inst);
    // No flag is kept here, so the event repeats on every call while the condition holds. It also
    // holds for an area wholly outside the room, such as left -50 and right -20.
    if (a.left < 0 || a.right > width || a.top < 0 || a.bottom > height) {
      Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_INTERSECT_BOUNDARY);
    }
  });

  if (!room->viewsEnabled) return;
  // All view areas are built before any view event runs, so a camera moved by one of those events
  // does not change the tests of this call.
  ViewArea areas[8];
  bool visible[8] = {};
  for (int n = 0; n < 8; ++n) {
    const CView* view = room->views[n];
    if (view == nullptr || !view->visible) continue;
    visible[n] = true;
    areas[n] = BuildViewArea(view);
  }
  for (int n = 0; n < 8; ++n) {
    // Event numbers follow the view index, so view 3 uses OTHER_OUTSIDE_VIEW0 + 3. The walk is
    // skipped when the count for that event is 0.
    if (!visible[n] || ObjectLists_Count(EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + n) == 0) continue;
    Run_WalkEvent(EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + n, INSTANCE_FLAG_UI_SPACE, [&](CInstance* inst) {
      if (OutsideView(areas[n], AreaOf(inst))) Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + n);
    });
  }
  for (int n = 0; n < 8; ++n) {
    if (!visible[n] || ObjectLists_Count(EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + n) == 0) continue;
    Run_WalkEvent(EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + n, INSTANCE_FLAG_UI_SPACE, [&](CInstance* inst) {
      const Area a = AreaOf(inst);
      // Instances without a sprite or mask are points and do not get this event.
      if (a.box && CrossesView(areas[n], a)) Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + n);
    });
  }
}
