/*
 * Connects to the X server, has the game window made, and keeps the display size, DPI, refresh
 * rate and monitor list in globals that the getters read. Display_Open comes first, as it stores
 * the connection in g_Window that the rest works through. Display_UpdateMonitors then rebuilds the
 * monitor list and narrows the size from the whole X screen to the monitor under the window.
 * Pointer access and the input method also need the window, and do nothing useful until it exists.
 */
#include "runtime/platform/display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/clipboard.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

// The whole X screen's size after Display_Open; once Display_UpdateMonitors finds the window on a
// monitor, that monitor's size.
int32_t g_DisplayWidth = 0;
int32_t g_DisplayHeight = 0;
float g_RefreshRate = 60.0f;
float g_DpiX = 0.0f;
float g_DpiY = 0.0f;
// Corners are inclusive: a 1920 pixel wide monitor at the origin runs from 0 to 1919.
std::vector<MonitorRect> g_Monitors;

namespace {

constexpr float kInchesPerMillimetre = 0.03937008f;

// A server may report a physical size of 0, which gives 0 here instead of a division by zero. As
// an example, 1920 pixels over 508 mm is 20 inches, so 96.
float Dpi(int pixels, int millimetres) {
  if (millimetres <= 0) return 0.0f;
  return static_cast<float>(pixels) / (static_cast<float>(millimetres) * kInchesPerMillimetre);
}

// The ini name wins over the built-in display name. The result is never null.
const char* CaptionForWindow() {
  if (g_WindowSettings.iniDisplayName != nullptr) return g_WindowSettings.iniDisplayName;
  return g_WindowSettings.displayName != nullptr ? g_WindowSettings.displayName : "";
}

}  // namespace

void Display_Open(int32_t width, int32_t height) {
  // Mesa's software rasteriser splits every frame over all cores, and at the
  // game's sizes the hand-offs cost more than the fill: two threads take a
  // quarter less CPU on the menu and in a match. Other drivers ignore it, and a
  // setting of the player's own wins. Set before anything can load the driver.
  setenv("LP_NUM_THREADS", "2", 0);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("Cannot open X Display\n", stderr);
    std::exit(1);
  }
  std::printf("display=%p\n", static_cast<void*>(display));
  g_Window.display = display;
  g_Window.screen = DefaultScreen(display);

  const int screenWidth = DisplayWidth(display, 0);
  const int screenHeight = DisplayHeight(display, 0);
  g_Console->Output("Display Size(Pixels): %d,%d\n", screenWidth, screenHeight);
  g_DisplayWidth = screenWidth;
  g_DisplayHeight = screenHeight;
  g_DpiX = Dpi(screenWidth, DisplayWidthMM(display, 0));
  g_DpiY = Dpi(screenHeight, DisplayHeightMM(display, 0));

  // The window is cut down to the screen, but the back buffer below keeps the configured size, so
  // the two can differ.
  g_ClientWidth = g_WindowWidth = width < g_DisplayWidth ? width : g_DisplayWidth;
  g_ClientHeight = g_WindowHeight = height < g_DisplayHeight ? height : g_DisplayHeight;
  g_BackBufferWidth = g_WindowSettings.windowWidth;
  g_BackBufferHeight = g_WindowSettings.windowHeight;
  g_Console->Output("CreateDesktopWindow %d,%d\n", g_WindowWidth, g_WindowHeight);

  Window_Create(CaptionForWindow(), g_WindowWidth, g_WindowHeight);

  // With True the atom is only looked up, so None comes back if no client has created it yet. The
  // target property's atom below is created when missing.
  g_Window.clipboardAtom = XInternAtom(display, "CLIPBOARD", True);
  if (g_Window.clipboardAtom == None) g_Console->Output("CLIPBOARD Atom not found\n");
  g_Window.clipboardTargetAtom = XInternAtom(display, kClipboardTargetProperty, False);
  if (g_Window.clipboardTargetAtom == None) {
    g_Console->Output("Unable to create %s property\n", kClipboardTargetProperty);
  }

  int fixesEventBase = 0;
  int fixesErrorBase = 0;
  int fixesMajor = 0;
  int fixesMinor = 0;
  // XFixes requires the version exchange before its other requests, so both calls must succeed
  // before the selection is watched.
  if (XFixesQueryExtension(display, &fixesEventBase, &fixesErrorBase) &&
      XFixesQueryVersion(display, &fixesMajor, &fixesMinor)) {
    g_Console->Output("XFixes extension version %d.%d found\n", fixesMajor, fixesMinor);
    g_Window.hasXFixes = true;
    g_Window.xfixesEventBase = fixesEventBase;
    // Asks for an event whenever CLIPBOARD changes owner. This has to follow the atom lookups
    // above, as the request names the atom.
    if (Clipboard_AtomsExist()) {
      XFixesSelectSelectionInput(display, DefaultRootWindow(display), g_Window.clipboardAtom,
                                 XFixesSetSelectionOwnerNotifyMask);
    }
  } else {
    g_Console->Output("XFixes extension not found\n");
  }

  Clipboard_Reset();
}

// The input method parses the locale's compose table (milliseconds), so it is
// opened once the first frame is up or at the first key, whichever comes first.
bool Display_OpenInputMethod() {
  if (g_Window.inputContext != nullptr) return true;
  // A missing window is no lasting failure: a later call tries again. A failed open sets
  // inputMethodFailed, so it is neither repeated nor reported at each key.
  if (g_Window.display == nullptr || g_Window.window == 0 || g_Window.inputMethodFailed) return false;
  XIM inputMethod = XOpenIM(g_Window.display, nullptr, nullptr, nullptr);
  if (inputMethod == nullptr) {
    std::fputs("Cannot open X Input Method: keys will type no text\n", stderr);
    g_Window.inputMethodFailed = true;
    return false;
  }
  XIC inputContext = XCreateIC(inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                               g_Window.window, XNFocusWindow, g_Window.window, nullptr);
  if (inputContext == nullptr) {
    std::fputs("Cannot create X Input Context: keys will type no text\n", stderr);
    // The method is closed here because g_Window takes both handles only once the context exists
    // too.
    XCloseIM(inputMethod);
    g_Window.inputMethodFailed = true;
    return false;
  }
  g_Window.inputMethod = inputMethod;
  g_Window.inputContext = inputContext;
  XSetICFocus(inputContext);
  return true;
}

void Display_UpdateMonitors(bool force) {
  Display* display = g_Window.display;
  if (display == nullptr || g_Window.window == 0) return;

  const int32_t windowX = Window_GetX();
  const int32_t windowY = Window_GetY();
  g_Monitors.clear();

  // Without XRandR the whole screen is the only monitor.
  if (g_Window.xrandrEventBase < 0) {
    g_Monitors.push_back({0, 0, DisplayWidth(display, 0) - 1, DisplayHeight(display, 0) - 1});
    return;
  }

  // The Current call returns what the server already knows, without probing the outputs. Only when
  // that holds no CRTCs is the slower call made, which polls the hardware.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, g_Window.rootWindow);
  if (resources != nullptr && resources->ncrtc == 0) {
    XRRFreeScreenResources(resources);
    resources = XRRGetScreenResources(display, g_Window.rootWindow);
  }
  // The list was cleared above, so it stays empty here, and Display_GetVisibleRects then returns
  // 0.
  if (resources == nullptr) return;

  bool found = false;
  for (int i = 0; i < resources->ncrtc; ++i) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
    if (crtc == nullptr) continue;
    // A CRTC of zero size drives no output and is no monitor.
    if (crtc->width != 0 && crtc->height != 0) {
      MonitorRect rect{crtc->x, crtc->y, crtc->x + static_cast<int32_t>(crtc->width) - 1,
                       crtc->y + static_cast<int32_t>(crtc->height) - 1};
      g_Monitors.push_back(rect);
      // The first CRTC that the window touches sets the display mode, even if more of the window
      // lies on another. The loop still goes on, to list the remaining monitors.
      if (!found && Display_FindMonitorUnder({rect}, windowX, windowY, g_Window.width, g_Window.height) == 0) {
        found = true;
        double rate = 0.0;
        for (int m = 0; m < resources->nmode; ++m) {
          const XRRModeInfo& mode = resources->modes[m];
          if (mode.id == crtc->mode) {
            rate = Display_ModeRefreshRate(mode.dotClock, mode.hTotal, mode.vTotal);
            break;
          }
        }
        if (rate == 0.0) {
          g_Console->Output("Couldn't determine display refresh rate - assuming 60Hz\n");
          rate = 60.0;
        }
        const int32_t width = static_cast<int32_t>(crtc->width);
        const int32_t height = static_cast<int32_t>(crtc->height);
        // Rates are compared as whole numbers, so 59.94 and 60 count as the same and the stored
        // rate stays unless force is set.
        const bool same = width == g_DisplayWidth && height == g_DisplayHeight &&
                          std::lround(rate) == std::lround(g_RefreshRate);
        if (force || !same) {
          g_DisplayWidth = width;
          g_DisplayHeight = height;
          g_RefreshRate = static_cast<float>(rate);
          g_Console->Output("Display mode: %dx%d@%fHz\n", width, height, rate);
        }
      }
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
}

// Gives one row of eight doubles per monitor: the visible part, then the monitor's own corners.
// The caller takes over the block from MemoryManager; when 0 is returned, a non-null out holds
// null.
int32_t Display_GetVisibleRects(double** out, double x1, double y1, double x2, double y2) {
  if (out == nullptr) return 0;
  *out = nullptr;
  const int32_t count = static_cast<int32_t>(g_Monitors.size());
  if (count == 0) return 0;
  auto* block = static_cast<double*>(
      MemoryManager::Alloc(sizeof(double) * 8 * static_cast<size_t>(count), __FILE__, __LINE__, true));
  if (block == nullptr) return 0;
  for (int32_t i = 0; i < count; ++i) {
    const MonitorRect& m = g_Monitors[static_cast<size_t>(i)];
    double* row = block + 8 * i;
    row[4] = m.x0;
    row[5] = m.y0;
    row[6] = m.x1;
    row[7] = m.y1;
    // The first four values are written only for a monitor the rectangle overlaps; touching an
    // edge is not enough. A span of x from 100 to 3000 on a monitor from 0 to 1919 gives 100 to
    // 1919.
    if (x2 > m.x0 && x1 < m.x1 && y2 > m.y0 && y1 < m.y1) {
      row[0] = x1 > m.x0 ? x1 : m.x0;
      row[1] = y1 > m.y0 ? y1 : m.y0;
      row[2] = x2 < m.x1 ? x2 : m.x1;
      row[3] = y2 < m.y1 ? y2 : m.y1;
    }
  }
  *out = block;
  return count;
}

namespace {

// Reports the position relative to the root window, not the game window. Without a display or
// window it stays 0, 0, which the getters below return since they ignore the result.
bool QueryPointer(int* rootX, int* rootY) {
  *rootX = 0;
  *rootY = 0;
  if (g_Window.display == nullptr || g_Window.window == 0) return false;
  ::Window root = 0;
  ::Window child = 0;
  int winX = 0;
  int winY = 0;
  unsigned int mask = 0;
  return XQueryPointer(g_Window.display, g_Window.window, &root, &child, rootX, rootY, &winX, &winY,
                       &mask) != 0;
}

}  // namespace

int32_t Display_GetMouseX() {
  int x = 0;
  int y = 0;
  QueryPointer(&x, &y);
  return x;
}

int32_t Display_GetMouseY() {
  int x = 0;
  int y = 0;
  QueryPointer(&x, &y);
  return y;
}

void Display_SetMouse(int32_t x, int32_t y) {
  // Moving the pointer without focus would pull it away from whatever other program the player is
  // using.
  if (g_Window.display == nullptr || g_Window.window == 0 || !g_Window.hasFocus) return;
  XWarpPointer(g_Window.display, None, DefaultRootWindow(g_Window.display), 0, 0, 0, 0, x, y);
  // Xlib buffers requests, so the flush sends the move now and not with some later call.
  XFlush(g_Window.display);
}

int32_t Display_GetWidth() { return g_DisplayWidth; }
int32_t Display_GetHeight() { return g_DisplayHeight; }
float Display_GetDpiX() { return g_DpiX; }
float Display_GetDpiY() { return g_DpiY; }
bool Display_ShadersSupported() { return true; }

// The pixel clock divided by the pixels of a full frame, blanking included: 148500000 / (2200 *
// 1125) = 60. Zero means unknown, for which Display_UpdateMonitors assumes 60.
double Display_ModeRefreshRate(uint64_t dotClock, uint32_t hTotal, uint32_t vTotal) {
  if (hTotal == 0 || vTotal == 0) return 0.0;
  return static_cast<double>(dotClock) / (static_cast<double>(hTotal) * static_cast<double>(vTotal));
}

bool Display_RectsOverlap(const MonitorRect& a, const MonitorRect& b) {
  // Edges are inclusive, so sharing a single pixel column counts, while neighbours at 0 to 1919
  // and 1920 to 3839 do not overlap.
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

int32_t Display_FindMonitorUnder(const std::vector<MonitorRect>& monitors, int32_t x, int32_t y,
                                 int32_t width, int32_t height) {
  // A window of no size still stands on the pixel at its corner.
  const MonitorRect window{x, y, x + (width > 0 ? width - 1 : 0), y + (height > 0 ? height - 1 : 0)};
  // The lowest index wins when the window spans several monitors; -1 means it touches none.
  for (size_t i = 0; i < monitors.size(); ++i) {
    if (Display_RectsOverlap(monitors[i], window)) return static_cast<int32_t>(i);
  }
  return -1;
}
