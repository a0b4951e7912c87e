/*
 * Keeps the table of view ports and converts positions between the window, the ports and the room.
 * A window position first loses the letterbox bars and is scaled to the design size, then is taken
 * relative to a view's port and, through the camera's inverse matrix, into the room. The mouse
 * queries run this path over the candidate views from the highest slot down, so the highest one
 * wins where ports overlap. Window caption, colour and size limits are kept here as plain
 * settings.
 */
#include "runtime/platform/views.h"

#include <cmath>
#include <cstring>

#include "runtime/gfx/camera.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "runtime/run/runner_data.h"

ViewTable g_ViewTable = {};
bool g_ApplicationSurfaceEnabled = true;
bool g_ApplicationSurfaceInUse = true;
bool g_KeepAspectRatio = false;
float g_PortScaleX = 1.0f;
float g_PortScaleY = 1.0f;

namespace {

// Null until a caption is set; owned here and released through MemoryManager_free.
char* s_caption = nullptr;  // memory-manager string
uint32_t s_colour = 0xFF000000u;
int32_t s_minWidth = 0;
int32_t s_maxWidth = 0;
int32_t s_minHeight = 0;
int32_t s_maxHeight = 0;

// Truncation toward zero that stays defined when a degenerate size (a window or
// port of no width, a camera whose w is 0) turns the value infinite or NaN.
int32_t Trunc(double value) {
  // Infinity gives 0 rather than an end of the range, while a finite 1e12 is held at INT32_MAX.
  // The cast would be undefined for either.
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

float DesignWidth() { return static_cast<float>(g_WindowSettings.windowWidth); }
float DesignHeight() { return static_cast<float>(g_WindowSettings.windowHeight); }

// The range test comes first, so a bad index never reaches the table.
bool ValidView(int32_t view) { return view >= 0 && view < kViewSlotCount && g_ViewTable.slots[view].visible; }

// A view the mouse can be over: visible in the table, enabled in the room and
// drawn to the screen rather than to a surface.
bool IsMouseCandidate(int32_t j) {
  // The room's views are read only for slots below 8, and only while a room is running.
  if (!g_ViewTable.slots[j].visible || j >= 8 || g_RunRoom == nullptr) return false;
  const CView* view = g_RunRoom->views[j];
  return view != nullptr && view->visible && view->surfaceId == -1;
}

bool HasMouseCandidate() {
  for (int32_t j = kViewSlotCount - 1; j >= 0; --j) {
    if (IsMouseCandidate(j)) return true;
  }
  return false;
}

// Takes port coordinates, as Window_WindowToPortX and Y give them. The right and bottom edges are
// left out: a port at 0 with width 320 holds 0 to 319, and 320 belongs to a port starting there.
bool PortHolds(const ViewSlot& slot, int32_t px, int32_t py) {
  const float x = static_cast<float>(px);
  const float y = static_cast<float>(py);
  return slot.portX <= x && x < slot.portX + slot.portWidth && slot.portY <= y && y < slot.portY + slot.portHeight;
}

}  // namespace

void ViewTable_Init() {
  std::memset(&g_ViewTable, 0, sizeof g_ViewTable);
  g_ApplicationSurfaceEnabled = true;
  g_ApplicationSurfaceInUse = true;
}

void ViewTable_Set(int32_t index, int32_t surfaceId, int32_t cameraId, float portX, float portY, float portWidth,
                   float portHeight, float viewX, float viewY, float viewWidth, float viewHeight, float angle) {
  if (index < 0 || index >= kViewSlotCount) return;
  ViewSlot& slot = g_ViewTable.slots[index];
  // Must run before the slot is overwritten: visibleCount grows only when a hidden slot is shown,
  // so setting a slot twice counts it once.
  if (!slot.visible) ++g_ViewTable.visibleCount;
  // The values follow the slot's field order, view rectangle before port, which is the reverse of
  // the parameters. Most are floats, so a mix-up would still compile.
  slot = {1, viewX, viewY, viewWidth, viewHeight, portX, portY, portWidth, portHeight, angle, surfaceId, cameraId};
}

void ViewTable_Clear(int32_t index) {
  if (index < 0 || index >= kViewSlotCount) return;
  ViewSlot& slot = g_ViewTable.slots[index];
  // Clearing a hidden slot leaves the count alone. The other fields keep their old values, so
  // readers have to test visible first.
  if (slot.visible) --g_ViewTable.visibleCount;
  slot.visible = 0;
}

// Answers the edges of the picture, not the widths of the bars. With a 1280x720 design, a
// 1280x1024 device gives top 152 and bottom 872, and a 2000x720 device gives left 360 and right
// 1640. Without aspect keeping the whole device area is the answer. Null pointers are skipped.
void Window_GetLetterbox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  int32_t l = 0;
  int32_t t = 0;
  int32_t r = g_DeviceWidth;
  int32_t b = g_DeviceHeight;
  const float designWidth = DesignWidth();
  const float designHeight = DesignHeight();
  // A design of no size has no aspect to keep.
  if (g_KeepAspectRatio && g_ApplicationSurfaceInUse && designWidth > 0.0f && designHeight > 0.0f) {
    const float aspect = designWidth / designHeight;
    const float deviceWidth = static_cast<float>(g_DeviceWidth);
    const float deviceHeight = static_cast<float>(g_DeviceHeight);
    if (deviceHeight > deviceWidth / aspect) {
      // Taller than the design: bars above and below.
      const float h = deviceWidth * (designHeight / designWidth);
      t = static_cast<int32_t>(std::lrint((deviceHeight - h) * 0.5f));
      b = static_cast<int32_t>(std::lrint(static_cast<float>(t) + h));
    } else {
      l = static_cast<int32_t>(std::lrint((deviceWidth - aspect * deviceHeight) * 0.5f));
      r = static_cast<int32_t>(std::lrint(static_cast<float>(l) + aspect * deviceHeight));
    }
  }
  if (left != nullptr) *left = l;
  if (top != nullptr) *top = t;
  if (right != nullptr) *right = r;
  if (bottom != nullptr) *bottom = b;
}

int32_t Window_WindowToPortX(int32_t x) {
  int32_t left = 0;
  Window_GetLetterbox(&left, nullptr, nullptr, nullptr);
  const float span = static_cast<float>(g_ClientWidth - 2 * left);
  // A client width of 640 without bars and a design width of 320 turn x = 100 into 50, or 25 at a
  // port scale of 2. Points on the left bar come out negative. A span of 0 makes the value
  // infinite or NaN, which Trunc turns into 0.
  return Trunc(DesignWidth() / span / g_PortScaleX * static_cast<float>(x - left));
}

int32_t Window_WindowToPortY(int32_t y) {
  int32_t top = 0;
  Window_GetLetterbox(nullptr, &top, nullptr, nullptr);
  const float span = static_cast<float>(g_ClientHeight - 2 * top);
  return Trunc(DesignHeight() / span / g_PortScaleY * static_cast<float>(y - top));
}

// Leaves outX and outY untouched for a hidden or invalid view and for a port of no size, so
// callers set them beforehand. Without a camera the result is the position relative to the port's
// corner.
void Window_ViewToRoom(int32_t view, int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool useCamera) {
  if (!ValidView(view)) return;
  const ViewSlot& slot = g_ViewTable.slots[view];
  // Also guards the divisions by the port size below.
  if (slot.portWidth == 0.0f || slot.portHeight == 0.0f) return;

  // In 64 bits: a port at the far end of the range must not overflow the difference.
  int32_t rx = Trunc(double(Window_WindowToPortX(x)) - double(Trunc(slot.portX)));
  int32_t ry = Trunc(double(Window_WindowToPortY(y)) - double(Trunc(slot.portY)));
  CCamera* camera = useCamera ? g_CameraManager->GetCamera(slot.cameraId) : nullptr;
  if (camera != nullptr) {
    // The inverse matrix is read next, so a pending change to the view must be built in first.
    if (camera->NeedsMatrixUpdate()) camera->BuildMatricesFromView();
    float m[16];
    camera->GetInvViewProjMat(m);
    // Maps the port onto -1 to 1, as the inverse matrix expects: 80 in a port 320 wide gives 80 /
    // 320 * 2 - 1 = -0.5.
    const float nx = static_cast<float>(rx) / slot.portWidth * 2.0f - 1.0f;
    const float ny = static_cast<float>(ry) / slot.portHeight * 2.0f - 1.0f;
    // Elements 12 and 13 carry the translation. Adding 0.5 before Trunc rounds positive results to
    // the nearest whole number.
    rx = Trunc(m[0] * nx + m[4] * ny + m[12] + 0.5f);
    ry = Trunc(m[1] * nx + m[5] * ny + m[13] + 0.5f);
  }
  if (outX != nullptr) *outX = rx;
  if (outY != nullptr) *outY = ry;
}

// The way back from room to port: the result includes the port's corner but not the letterbox or
// the port scale. Without a visible view, a view size or a camera, the rounded room position
// itself is answered.
void Window_RoomToView(int32_t view, int32_t* outX, int32_t* outY, double roomX, double roomY) {
  int32_t vx = Trunc(std::nearbyint(roomX));
  int32_t vy = Trunc(std::nearbyint(roomY));
  if (ValidView(view)) {
    const ViewSlot& slot = g_ViewTable.slots[view];
    CCamera* camera = g_CameraManager->GetCamera(slot.cameraId);
    if (slot.viewWidth != 0.0f && slot.viewHeight != 0.0f && camera != nullptr) {
      float v[16];
      camera->GetViewProjMat(v);
      // Dividing by w gives -1 to 1 across the port. A value of -0.5 in a port 320 wide at 10
      // gives (-0.25 + 0.5) * 320 + 10 = 90.
      const double w = v[3] * roomX + v[7] * roomY + v[15];
      vx = Trunc(((v[0] * roomX + v[4] * roomY + v[12]) / w * 0.5 + 0.5) * slot.portWidth + slot.portX);
      vy = Trunc(((v[1] * roomX + v[5] * roomY + v[13]) / w * 0.5 + 0.5) * slot.portHeight + slot.portY);
    }
  }
  if (outX != nullptr) *outX = vx;
  if (outY != nullptr) *outY = vy;
}

int32_t Window_FindViewAt(int32_t x, int32_t y) {
  if (g_RunRoom == nullptr) return -1;
  for (int32_t j = kViewSlotCount - 1; j >= 0; --j) {
    if (!IsMouseCandidate(j)) continue;
    if (PortHolds(g_ViewTable.slots[j], Window_WindowToPortX(x), Window_WindowToPortY(y))) return j;
  }
  return -1;
}

CView* Window_FindViewUnderPoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool useCamera) {
  if (g_RunRoom == nullptr) return nullptr;
  for (int32_t j = kViewSlotCount - 1; j >= 0; --j) {
    if (!IsMouseCandidate(j)) continue;
    // Runs before the port test, so the outputs are written for candidates that miss as well.
    // After a null result they may hold such a conversion.
    Window_ViewToRoom(j, x, y, outX, outY, useCamera);
    if (PortHolds(g_ViewTable.slots[j], Window_WindowToPortX(x), Window_WindowToPortY(y))) {
      return g_RunRoom->views[j];
    }
  }
  return nullptr;
}

void Window_ScreenToRoom(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool useCamera) {
  int32_t left = 0;
  int32_t top = 0;
  Window_GetLetterbox(&left, &top, nullptr, nullptr);
  // With no room there is nothing to scale to, so just the bars are taken off.
  if (g_RunRoom == nullptr) {
    if (outX != nullptr) *outX = x - left;
    if (outY != nullptr) *outY = y - top;
    return;
  }
  if (HasMouseCandidate()) {
    // The lowest-numbered candidate's conversion stands when no port holds the point.
    for (int32_t j = kViewSlotCount - 1; j >= 0; --j) {
      if (!IsMouseCandidate(j)) continue;
      Window_ViewToRoom(j, x, y, outX, outY, useCamera);
      if (PortHolds(g_ViewTable.slots[j], Window_WindowToPortX(x), Window_WindowToPortY(y))) return;
    }
    // Keeps a point outside the ports from falling through to the whole-room scaling below.
    return;
  }
  // With no candidate view the room is spread over the picture area. In a room 640 wide shown
  // across 1280 pixels, a point 300 from the left edge is at 150. The arithmetic is in double so
  // that the division keeps its fraction, and Trunc answers 0 for a span of 0.
  const double spanX = g_ClientWidth - 2 * left;
  const double spanY = g_ClientHeight - 2 * top;
  if (outX != nullptr) *outX = Trunc(static_cast<double>(x - left) * g_RunRoom->width / spanX);
  if (outY != nullptr) *outY = Trunc(static_cast<double>(y - top) * g_RunRoom->height / spanY);
}

// Answers 0 for a device outside 0 to 9, and the raw window position, bars included, when there is
// no room.
int32_t Window_DeviceMouseRoomX(int32_t device) {
  if (device < 0 || device > 9) return 0;
  int32_t x = g_MouseWindowX[device];
  int32_t y = g_MouseWindowY[device];
  if (g_RunRoom == nullptr) return x;
  // x and y start as the window position because the conversion may leave them unwritten. Both
  // axes go in even for one result, since a turned camera mixes them.
  Window_ScreenToRoom(g_MouseWindowX[device], g_MouseWindowY[device], &x, &y, true);
  return x;
}

int32_t Window_DeviceMouseRoomY(int32_t device) {
  if (device < 0 || device > 9) return 0;
  int32_t x = g_MouseWindowX[device];
  int32_t y = g_MouseWindowY[device];
  if (g_RunRoom == nullptr) return y;
  Window_ScreenToRoom(g_MouseWindowX[device], g_MouseWindowY[device], &x, &y, true);
  return y;
}

int32_t Window_GetMouseX() { return g_MouseWindowX[0]; }
int32_t Window_GetMouseY() { return g_MouseWindowY[0]; }

// A hidden view converts nothing: the window position itself is answered.
int32_t Window_ViewMouseX(int32_t view) {
  int32_t x = g_MouseWindowX[0];
  int32_t y = g_MouseWindowY[0];
  // Uses device 0, the same pointer that Window_GetMouseX reports.
  Window_ViewToRoom(view, g_MouseWindowX[0], g_MouseWindowY[0], &x, &y, true);
  return x;
}

int32_t Window_ViewMouseY(int32_t view) {
  int32_t x = g_MouseWindowX[0];
  int32_t y = g_MouseWindowY[0];
  Window_ViewToRoom(view, g_MouseWindowX[0], g_MouseWindowY[0], &x, &y, true);
  return y;
}

int32_t Window_GetBackBufferWidth() { return g_BackBufferWidth; }
int32_t Window_GetBackBufferHeight() { return g_BackBufferHeight; }

void Window_SetCaption(const char* text, bool) {
  if (s_caption != nullptr) MemoryManager_free(s_caption);
  // Null is stored as an empty caption. The text is kept even when no window exists yet, and goes
  // to the window at once when there is one.
  s_caption = MemoryManager_strdup(text != nullptr ? text : "");
  if (g_Window.window != 0) Window_ApplyCaption();
}

// The pointer stays owned here and is good until the next Window_SetCaption or
// Window_ResetSettings.
const char* Window_GetCaption() { return s_caption != nullptr ? s_caption : ""; }

// The top byte is forced to FF whatever the caller passes, and Window_GetColour takes it off
// again: 0x123456 is stored as 0xFF123456 and read back as 0x123456.
void Window_SetColour(uint32_t colour) { s_colour = colour | 0xFF000000u; }

// Resets the stored values without applying a caption to an open window. The view table and the
// port scales are left as they are.
void Window_ResetSettings() {
  g_WindowSettings = WindowSettings{};
  MemoryManager_free(s_caption);
  s_caption = nullptr;
  s_colour = 0xFF000000u;
  s_minWidth = s_maxWidth = s_minHeight = s_maxHeight = 0;
  g_KeepAspectRatio = false;
}
uint32_t Window_GetColour() { return s_colour & 0xFFFFFFu; }

// The limits are stored as given, with no check that a minimum lies below its maximum. They start
// at 0 and return to 0 in Window_ResetSettings.
void Window_SetMinWidth(int32_t value) { s_minWidth = value; }
void Window_SetMaxWidth(int32_t value) { s_maxWidth = value; }
void Window_SetMinHeight(int32_t value) { s_minHeight = value; }
void Window_SetMaxHeight(int32_t value) { s_maxHeight = value; }
int32_t Window_GetMinWidth() { return s_minWidth; }
int32_t Window_GetMaxWidth() { return s_maxWidth; }
int32_t Window_GetMinHeight() { return s_minHeight; }
int32_t Window_GetMaxHeight() { return s_maxHeight; }
