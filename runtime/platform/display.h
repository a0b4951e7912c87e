// The X display: opening it for the game window, the monitor layout (XRandR) with
// the size and refresh rate of the monitor under the window, DPI, and the pointer
// in screen pixels. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Size and refresh rate of the monitor under the window (first the whole screen).
extern int32_t g_DisplayWidth, g_DisplayHeight;
extern float g_RefreshRate;
extern float g_DpiX, g_DpiY;

// One active monitor (CRTC), edges inclusive.
struct MonitorRect {
  int32_t x0, y0, x1, y1;
};
extern std::vector<MonitorRect> g_Monitors;

// Opens the display and creates the game window of (width, height) with its
// clipboard atoms and XFixes selection events. Exits with status 1 when the
// display is missing.
void Display_Open(int32_t width, int32_t height);

// Opens the window's input method and context (text of key presses) unless
// open; the main loop calls it once the first frame is shown, a key press before
// that opens it itself. False without them: a missing input method is reported
// once and keys then type no text.
bool Display_OpenInputMethod();

// Rebuilds the monitor list and, when the monitor under the window changed (or
// with force), takes its size and refresh rate.
void Display_UpdateMonitors(bool force);

// Allocates (memory manager, zeroed) 8 doubles per monitor into *out: positions
// 4..7 the monitor's rectangle, 0..3 its intersection with (x1, y1, x2, y2) when
// they overlap, kept fractional as given. Returns the monitor count; the caller
// frees the block.
int32_t Display_GetVisibleRects(double** out, double x1, double y1, double x2, double y2);

// Pointer position on the screen (0 without display or window), and a warp there.
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
void Display_SetMouse(int32_t x, int32_t y);

int32_t Display_GetWidth();
int32_t Display_GetHeight();
float Display_GetDpiX();
float Display_GetDpiY();
// The graphics back end's shader level is always 1 on this platform.
bool Display_ShadersSupported();

// Refresh rate of a mode: dot clock / (horizontal total x vertical total); 0 when
// a total or the result is 0.
double Display_ModeRefreshRate(uint64_t dotClock, uint32_t hTotal, uint32_t vTotal);
// Whether two rectangles with inclusive edges overlap.
bool Display_RectsOverlap(const MonitorRect& a, const MonitorRect& b);
// Index in `monitors` of the first one overlapping the window rectangle
// (x, y, width, height), -1 when none does.
int32_t Display_FindMonitorUnder(const std::vector<MonitorRect>& monitors, int32_t x, int32_t y,
                                 int32_t width, int32_t height);
