#include "runtime/run/gui_space.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/platform/gui_transform.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"

namespace {

struct Mapping {
  float scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
};
Mapping s_current;

float WindowWidth() { return float(Window_GetWidth()); }
float WindowHeight() { return float(Window_GetHeight()); }

// A whole number of the area; a window or GUI of no size gives 0/0 scales, and
// their NaN must not reach the integer conversion.
float Whole(float v) { return std::isfinite(v) && std::fabs(v) < 2.0e9f ? float(int32_t(v)) : 0.0f; }

void VisibleArea(const Mapping& m, float area[4]) {
  const float w = WindowWidth(), h = WindowHeight();
  area[0] = Whole(std::floor((-(w * 0.5f) - m.offsetX) / m.scaleX));
  area[1] = Whole(std::floor((-(h * 0.5f) - m.offsetY) / m.scaleY));
  area[2] = Whole(std::ceil((w * 0.5f - m.offsetX) / m.scaleX));
  area[3] = Whole(std::ceil((h * 0.5f - m.offsetY) / m.scaleY));
}

// The view matrix, the current view area and the window-to-GUI matrix the mouse
// builtins read.
void ViewAndArea() {
  float view[16];
  GUI_BuildTransform(view, g_GuiTransform, &s_current.scaleX, &s_current.scaleY, &s_current.offsetX,
                     &s_current.offsetY);
  float area[4];
  VisibleArea(s_current, area);
  GR_SetMatrix(kMatrixView, view);
  GR_D3D_SetViewArea(area[0], area[1], area[2], area[3]);
}

// value / scale; a window or GUI of no size (scale 0 or NaN) maps one to one
// rather than handing the mouse builtins infinities.
float Over(float value, float scale) {
  const float q = value / scale;
  return std::isfinite(q) ? q : value;
}

// The GUI builtins' rebuild: during the GUI pass the pass's transform is
// applied again; outside it only the window-to-GUI matrix is rebuilt.
void Rebuild() {
  if (g_GuiPassRunning) {
    GUI_ApplyTransform();
    return;
  }
  float view[16], sx, sy, ox, oy;
  GUI_BuildTransform(view, g_GuiTransform, &sx, &sy, &ox, &oy);
}
[[maybe_unused]] const bool s_rebuildInstalled = [] {
  g_GuiTransformRebuild = Rebuild;
  return true;
}();
}  // namespace

void GUI_BuildTransform(float view[16], float inverse[16], float* sx, float* sy, float* ox, float* oy) {
  Matrix_BuildIdentity(view);
  Matrix_BuildIdentity(inverse);
  const bool noSurface = g_ApplicationSurface == kNoApplicationSurface;
  float gw = float(g_GuiSettings.width);
  float gh = float(g_GuiSettings.height);
  if (g_GuiSettings.width < 0) gw = noSurface ? WindowWidth() : float(GR_Surface_GetWidth(g_ApplicationSurface));
  if (g_GuiSettings.height < 0) gh = noSurface ? WindowHeight() : float(GR_Surface_GetHeight(g_ApplicationSurface));
  int32_t l, t, r, b;
  Window_GetLetterbox(&l, &t, &r, &b);
  if (g_GuiSettings.maximise) {
    const float hw = std::floor(WindowWidth() * 0.5f);
    const float hh = std::floor(WindowHeight() * 0.5f);
    *ox = (g_GuiSettings.xOffset == kGuiOffsetNotGiven ? -0.0f : g_GuiSettings.xOffset) - hw;
    *oy = (g_GuiSettings.yOffset == kGuiOffsetNotGiven ? -0.0f : g_GuiSettings.yOffset) - hh;
    // As given, 0 too: GUI space then collapses onto the offset (the inverse
    // and the area keep their numbers through Over and Whole).
    *sx = g_GuiSettings.xScale;
    *sy = g_GuiSettings.yScale;
  } else {
    *sx = float(r - l) / gw;
    *sy = float(b - t) / gh;
    *ox = -float(r - l) * 0.5f;
    *oy = -float(b - t) * 0.5f;
  }
  for (int i : {0, 4, 8}) view[i] *= *sx;
  for (int i : {1, 5, 9}) view[i] *= *sy;
  view[12] += *ox;
  view[13] += *oy;
  view[14] += 16000.0f;
  // Window pixel (px, py) to GUI ((px - w/2 - ox) / sx, (py - h/2 - oy) / sy).
  for (int i : {0, 4, 8}) inverse[i] = Over(inverse[i], *sx);
  for (int i : {1, 5, 9}) inverse[i] = Over(inverse[i], *sy);
  inverse[12] -= Over(WindowWidth() * 0.5f + *ox, *sx);
  inverse[13] -= Over(WindowHeight() * 0.5f + *oy, *sy);
}

void GUI_SetupPass() {
  GR_D3D_SetViewport(0, 0, Window_GetWidth(), Window_GetHeight());
  float projection[16];
  Matrix_BuildOrtho(projection, WindowWidth(), -(WindowHeight() * float(Graphics::TargetFlip())), 1.0f, 32000.0f);
  GR_SetMatrix(kMatrixProjection, projection);
  ViewAndArea();
}

void GUI_ApplyTransform() { ViewAndArea(); }

void GUI_GetDisplayArea(float* view, float* inverse, float area[4]) {
  float localView[16], localInverse[16];
  Mapping m;
  GUI_BuildTransform(view != nullptr ? view : localView, inverse != nullptr ? inverse : localInverse, &m.scaleX,
                     &m.scaleY, &m.offsetX, &m.offsetY);
  VisibleArea(m, area);
}

// The view matrix's mapping from the window centre, moved by the whole half size.
float Display_GuiToWindowX(float x) { return x * s_current.scaleX + s_current.offsetX + float(Window_GetWidth() / 2); }
float Display_GuiToWindowY(float y) { return y * s_current.scaleY + s_current.offsetY + float(Window_GetHeight() / 2); }
