// The window-side picture of the room's views: the view table the room fills each
// frame, the letterbox that fits the application surface into the window, and
// the conversions between window pixels, view ports and room coordinates. Also
// the window caption, colour and size limits that the window builtins store.
#pragma once

#include <cstdint>

struct CView;

struct ViewSlot {
  uint8_t visible;
  float viewX, viewY, viewWidth, viewHeight;  // the room area the view shows
  float portX, portY, portWidth, portHeight;  // where it is drawn, in port pixels
  float angle;
  int32_t surfaceId;  // -1: draws to the screen
  int32_t cameraId;
};

constexpr int32_t kViewSlotCount = 32;

struct ViewTable {
  ViewSlot slots[kViewSlotCount];
  int32_t visibleCount;
};
extern ViewTable g_ViewTable;

// Application surface: enabled by script, in use this frame (copied by the room's
// drawing); keep aspect ratio (set by the graphics initialisation).
extern bool g_ApplicationSurfaceEnabled;
extern bool g_ApplicationSurfaceInUse;
extern bool g_KeepAspectRatio;
// Design width / (ports' horizontal extent), likewise for y; 1 without views.
extern float g_PortScaleX, g_PortScaleY;

void ViewTable_Init();
void ViewTable_Set(int32_t index, int32_t surfaceId, int32_t cameraId, float portX, float portY, float portWidth,
                   float portHeight, float viewX, float viewY, float viewWidth, float viewHeight, float angle);
void ViewTable_Clear(int32_t index);

// The rectangle of the window that the application surface covers.
void Window_GetLetterbox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Window pixels to port pixels, through the letterbox and the port scale.
int32_t Window_WindowToPortX(int32_t x);
int32_t Window_WindowToPortY(int32_t y);

// Window pixels to room coordinates through one view (its camera when asked);
// writes nothing for a hidden view or one without a port.
void Window_ViewToRoom(int32_t view, int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool useCamera);
// Room coordinates to window pixels through one view (rounded room position when
// the view is hidden, empty or has no camera).
void Window_RoomToView(int32_t view, int32_t* outX, int32_t* outY, double roomX, double roomY);
// The screen view whose port holds the point (highest slot first), or -1.
int32_t Window_FindViewAt(int32_t x, int32_t y);
// As Window_FindViewAt, converting through each view tried; the room's view record or null.
CView* Window_FindViewUnderPoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool useCamera);
// Window pixels to room coordinates through the view under the point.
void Window_ScreenToRoom(int32_t x, int32_t y, int32_t* outX, int32_t* outY, bool useCamera);

int32_t Window_DeviceMouseRoomX(int32_t device);
int32_t Window_DeviceMouseRoomY(int32_t device);
int32_t Window_GetMouseX();
int32_t Window_GetMouseY();
int32_t Window_ViewMouseX(int32_t view);
int32_t Window_ViewMouseY(int32_t view);

int32_t Window_GetBackBufferWidth();
int32_t Window_GetBackBufferHeight();

// The caption (an owned copy; "" for null or empty text), applied to the window
// when it exists. `force` is accepted for callers that insist on re-applying.
void Window_SetCaption(const char* text, bool force);
const char* Window_GetCaption();

void Window_SetColour(uint32_t colour);
// Between two games: the window settings, caption, colour and size limits back to
// their start values, so nothing points into an earlier game's data.
void Window_ResetSettings();
uint32_t Window_GetColour();

// Stored only: this platform does not limit the window size.
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
int32_t Window_GetMinWidth();
int32_t Window_GetMaxWidth();
int32_t Window_GetMinHeight();
int32_t Window_GetMaxHeight();
