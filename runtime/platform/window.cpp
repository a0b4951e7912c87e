/*
 * Opens the game's X11 window with its OpenGL context and carries out later changes of size,
 * position, fullscreen state, cursor and vertical sync. The handles live in g_Window, whose
 * display and screen have to be filled in before Window_Create runs; a zero handle means the thing
 * does not exist, and many calls test for that and return. A new size takes two steps:
 * Window_SetSize resizes the X window at once and notes the size, and GraphicsResetM later adopts
 * it and has Window_CreateScreen rebuild the render target. Fullscreen and activation are requests
 * sent to the window manager through the root window.
 */
#include "runtime/platform/window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/xf86vmode.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/console.h"
#include "runtime/platform/dialog.h"
#include "runtime/platform/display.h"
#include "runtime/platform/gl_driver_pin.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"
#include "runtime/platform/x11_events.h"
#include "runtime/platform/x11_touch.h"
#include "runtime/script/error_context.h"

WindowSettings g_WindowSettings;
WindowRecord g_Window = {};
bool g_WindowVisible = true;

// Window_GetWidth and Window_GetHeight answer with the device size: the display size in
// fullscreen, else the size last given to Window_CreateScreen.
int32_t g_DeviceWidth = 0;
int32_t g_DeviceHeight = 0;
int32_t g_ClientWidth = 0;
int32_t g_ClientHeight = 0;
int32_t g_WindowWidth = 0;
int32_t g_WindowHeight = 0;
// A size waiting for GraphicsResetM; -1 means none is waiting, and both values must differ from -1
// before they are used.
int32_t g_NewWindowWidth = -1;
int32_t g_NewWindowHeight = -1;
int32_t g_BackBufferWidth = 0;
int32_t g_BackBufferHeight = 0;
int32_t g_GraphicsResetRequested = 0;

namespace {

constexpr int kDialogWidth = 480;
constexpr int kDialogHeight = 240;

// Owned here: Window_CreateScreen replaces it and Window_ReleaseScreen frees it.
Texture* s_screenTarget = nullptr;
// Which extension took the last swap interval: 1 for EXT, 2 for SGI, 3 for MESA, 0 for none so
// far.
int32_t s_swapControl = 0;

bool Resizable() { return (g_WindowSettings.windowFlags & kWindowFlagResizable) != 0; }

// An X error (a clipboard requestor that went away, a size the server refuses)
// is reported and the game goes on; Xlib's default handler would end the process.
int ReportXError(Display* display, XErrorEvent* error) {
  // Xlib forbids an error handler to send requests to the server; XGetErrorText only looks up text
  // locally and cuts it to the buffer size.
  char text[256];
  XGetErrorText(display, error->error_code, text, sizeof text);
  g_Console->Output("X Error: %s (request %d)\n", text, error->request_code);
  return 0;
}

// Minimum = maximum = (w, h): the user cannot resize the window.
void FixSizeHints(int32_t width, int32_t height) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  // Only fields named in flags count for the window manager. The whole hint property is replaced,
  // so these limits also take the place of those left by SetMaxSizeHints.
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(g_Window.display, g_Window.window, hints);
  XFree(hints);
}

void SetMaxSizeHints(int32_t width, int32_t height) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  // Leaving out PMinSize drops the minimum that FixSizeHints had set, so a window of fixed size is
  // free to grow to fullscreen.
  hints->flags = PMaxSize;
  hints->max_width = width;
  hints->max_height = height;
  XSetWMNormalHints(g_Window.display, g_Window.window, hints);
  XFree(hints);
}

void SetNames(::Window window, const char* caption) {
  // The caption is taken as UTF-8. Null size hints leave the window's present ones alone, so a
  // caption change does not undo FixSizeHints.
  Xutf8SetWMProperties(g_Window.display, window, caption, caption, nullptr, 0, nullptr, nullptr, nullptr);
}

}  // namespace

// Looks for a whole word in a list separated by spaces. A plain strstr would find
// "GLX_EXT_swap_control" inside "GLX_EXT_swap_control_tear"; here the character after the match is
// '_', so endOk is false and the search goes on behind it. A null list has no names.
bool Window_ExtensionListHas(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    // The test for the list's start comes first, so p[-1] is not read in front of the list.
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[length] == ' ' || p[length] == '\0';
    if (startOk && endOk) return true;
  }
  return false;
}

namespace {

// Window managers listen on the root window, so a request about our window goes there with the
// window named inside the event. Format 32 means the five values travel as longs. Nothing is
// flushed here; the callers follow with XSync or XFlush.
void SendToRoot(Atom type, long d0, long d1, long d2, long d3, long d4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = g_Window.window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = d0;
  event.xclient.data.l[1] = d1;
  event.xclient.data.l[2] = d2;
  event.xclient.data.l[3] = d3;
  event.xclient.data.l[4] = d4;
  XSendEvent(g_Window.display, DefaultRootWindow(g_Window.display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// _NET_WM_ICON data from "icon.png": width, height, then ARGB pixels, one per long.
unsigned long* BuildIcon(int* count) {
  *count = 0;
  size_t size = 0;
  char* file = LoadSave_ReadBundleFile("icon.png", &size);
  if (file == nullptr) return nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* pixels = PNG_Decode(file, size, &width, &height, 0);
  MemoryManager::Free(file);
  // On this path the count is still 0 and the result null, and Window_Create then sets no icon.
  if (pixels == nullptr || width <= 0 || height <= 0) {
    PNG_FreePixels(pixels);
    return nullptr;
  }
  std::printf("Icon: w=%d h=%d\n", width, height);
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Two extra longs hold the width and height: a 64 x 64 icon takes 4096 + 2 = 4098. The caller
  // owns the block and frees it with MemoryManager::Free.
  auto* data = static_cast<unsigned long*>(MemoryManager::Alloc((n + 2) * sizeof(unsigned long), __FILE__, __LINE__, false));
  if (data != nullptr) {
    data[0] = static_cast<unsigned long>(width);
    data[1] = static_cast<unsigned long>(height);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = pixels + 4 * i;
      // Decoded bytes come as red, green, blue, alpha and are repacked with alpha on top: 11 22 33
      // FF (hex) becomes FF112233. The casts widen each byte before the shift, so alpha does not
      // run into the sign bit of an int.
      data[2 + i] = (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                    (static_cast<unsigned long>(p[1]) << 8) | p[2];
    }
    *count = static_cast<int>(n + 2);
  }
  PNG_FreePixels(pixels);
  return data;
}

// Tries a double-buffered visual with 24 depth and 8 stencil bits, then a plainer one with 16
// depth bits and no stencil request. The sizes are minimums, and None ends each list. Null means
// neither fits; otherwise the caller frees the result with XFree.
XVisualInfo* ChooseVisual(Display* display, int screen) {
  int doubleBuffered[] = {GLX_RGBA,          GLX_DOUBLEBUFFER, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4,
                          GLX_DEPTH_SIZE,    24,               GLX_STENCIL_SIZE, 8, None};
  int singleBuffered[] = {GLX_RGBA, GLX_RED_SIZE, 4, GLX_GREEN_SIZE, 4, GLX_BLUE_SIZE, 4, GLX_DEPTH_SIZE, 16, None};
  XVisualInfo* visual = glXChooseVisual(display, screen, doubleBuffered);
  // The first GLX call loads the driver: it stays until the process ends.
  Platform_KeepGLDriverLoaded();
  if (visual != nullptr) {
    g_Window.doubleBuffered = true;
    g_Console->Output("Got Doublebuffered Visual!\n");
    return visual;
  }
  visual = glXChooseVisual(display, screen, singleBuffered);
  g_Window.doubleBuffered = false;
  if (visual != nullptr) g_Console->Output("Only Singlebuffered Visual!\n");
  return visual;
}

// Sets the pointer without comparing it to the last one, which Window_SetMouseLocked relies on. At
// most one font cursor is held at a time, so the previous one is freed first; the server keeps a
// freed cursor alive while a window still shows it.
void ApplyCursor(int32_t cursor) {
  Display* display = g_Window.display;
  if (g_Window.fontCursor != 0) {
    XFreeCursor(display, g_Window.fontCursor);
    g_Window.fontCursor = 0;
  }
  // A locked mouse hides the pointer whatever constant is asked for. This branch also keeps -1
  // away from XCreateFontCursor, as Window_CursorShape has no shape for it.
  if (cursor == -1 || g_Window.mouseLocked) {
    if (g_Window.blankCursor == 0) Window_CreateBlankCursor();
    XDefineCursor(display, g_Window.window, g_Window.blankCursor);
  } else {
    g_Window.fontCursor = XCreateFontCursor(display, static_cast<unsigned int>(Window_CursorShape(cursor)));
    XDefineCursor(display, g_Window.window, g_Window.fontCursor);
  }
  XFlush(display);
}

}  // namespace

// Builds everything in order of need: visual, context, colormap, window, properties, then mapping
// and the steps that need a mapped window or a current context. Without a usable visual or context
// the process ends with exit code 1. The caller must have opened the display beforehand.
void Window_Create(const char* caption, int32_t width, int32_t height) {
  Display* display = g_Window.display;
  std::puts("Win #1");
  // The caption is stored before there is a window; both the main and the dialog window are named
  // from the stored copy further down.
  Window_SetCaption(caption, true);
  XSetErrorHandler(ReportXError);

  // The mode list is read only for the report; modes are never switched.
  int vidMajor = 0;
  int vidMinor = 0;
  int opcode = 0;
  int eventBase = 0;
  int errorBase = 0;
  // Asked only when the server has it, so that Xlib prints no complaint.
  if (XQueryExtension(display, "XFree86-VidModeExtension", &opcode, &eventBase, &errorBase) &&
      XF86VidModeQueryVersion(display, &vidMajor, &vidMinor)) {
    g_Console->Output("XF86VidModeExtension-Version %d.%d\n", vidMajor, vidMinor);
    int modeCount = 0;
    XF86VidModeModeInfo** modes = nullptr;
    if (XF86VidModeGetAllModeLines(display, g_Window.screen, &modeCount, &modes) && modes != nullptr) XFree(modes);
  }

  XVisualInfo* visual = ChooseVisual(display, g_Window.screen);
  if (visual == nullptr) {
    std::fputs("Cannot find an OpenGL visual\n", stderr);
    std::exit(1);
  }
  int glxMajor = 0;
  int glxMinor = 0;
  glXQueryVersion(display, &glxMajor, &glxMinor);
  g_Console->Output("glX-Version %d.%d\n", glxMajor, glxMinor);
  g_Window.rootWindow = RootWindow(display, visual->screen);
  g_Console->Output("Root window %lu\n", g_Window.rootWindow);

  g_Window.glContext = glXCreateContext(display, visual, nullptr, True);
  if (g_Window.glContext == nullptr) {
    std::fputs("Cannot create an OpenGL context\n", stderr);
    std::exit(1);
  }
  // The chosen visual can differ from the root window's. A window must then bring its own colormap
  // and border pixel, or the server refuses it with a BadMatch error.
  g_Window.colormap = XCreateColormap(display, g_Window.rootWindow, visual->visual, AllocNone);

  int iconCount = 0;
  unsigned long* icon = BuildIcon(&iconCount);

  XSetWindowAttributes attributes{};
  attributes.colormap = g_Window.colormap;
  attributes.border_pixel = 0;
  // The server reports only the kinds of event selected for a window. StructureNotifyMask brings
  // moves, resizes and mapping, FocusChangeMask the gain and loss of keyboard focus.
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          ExposureMask | StructureNotifyMask | FocusChangeMask;
  const unsigned long mask = CWColormap | CWBorderPixel | CWEventMask;
  g_Window.window = XCreateWindow(display, g_Window.rootWindow, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, visual->depth, InputOutput, visual->visual, mask,
                                  &attributes);
  XSync(display, False);
  g_Window.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  // With this protocol set, closing the window arrives as a ClientMessage that the program can
  // answer; without it the window manager would usually cut the connection.
  Atom protocols[1] = {g_Window.wmDeleteWindow};
  XSetWMProtocols(display, g_Window.window, protocols, 1);
  XSync(display, False);
  g_Console->Output("Creating window of width %d, height %d\n", width, height);
  SetNames(g_Window.window, Window_GetCaption());
  // The process the window belongs to, as desktops (and tools) look it up.
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(display, g_Window.window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
  XSync(display, False);
  if (icon != nullptr) {
    XChangeProperty(display, g_Window.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(icon), iconCount);
    XSync(display, False);
  }
  XMapRaised(display, g_Window.window);
  XSync(display, False);

  // Touch screens, where the server reports them.
  X11Touch_Select(display, g_Window.window);

  int randrEventBase = 0;
  int randrErrorBase = 0;
  if (XRRQueryExtension(display, &randrEventBase, &randrErrorBase)) {
    g_Window.xrandrEventBase = randrEventBase;
    XRRSelectInput(display, g_Window.rootWindow, RRScreenChangeNotifyMask);
  } else {
    g_Console->Output("XRandR extension not found\n");
    // CentredPosition reads -1 as "no XRandR" and falls back to the whole screen, so this has to
    // be settled before Window_Centre is called.
    g_Window.xrandrEventBase = -1;
  }

  // Centres by g_WindowWidth and g_WindowHeight, not by this function's width and height, so those
  // globals must be set before the call.
  Window_Centre();
  // Xlib copied the pixels when the property was set, so the block can go.
  if (icon != nullptr) MemoryManager::Free(icon);

  // The context has to be current before Window_SetSwapInterval, because the SGI and MESA
  // functions act on the current context.
  glXMakeCurrent(display, g_Window.window, g_Window.glContext);
  ::Window geometryRoot = 0;
  int x = 0;
  int y = 0;
  unsigned int w = 0;
  unsigned int h = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  // The position is relative to the parent, which may be a frame added by the window manager;
  // WindowOrigin is what gives root coordinates.
  XGetGeometry(display, g_Window.window, &geometryRoot, &x, &y, &w, &h, &border, &depth);
  g_Window.x = x;
  g_Window.y = y;
  g_Window.width = static_cast<int>(w);
  g_Window.height = static_cast<int>(h);
  g_Window.depth = static_cast<int>(depth);
  std::printf("Depth %d\n", g_Window.depth);
  g_Console->Output(glXIsDirect(display, g_Window.glContext) ? "Congrats, you have Direct Rendering!\n"
                                                               : "Sorry, no Direct Rendering possible!\n");

  const uint32_t flags = g_WindowSettings.windowFlags;
  if ((flags & kWindowFlagStartFullscreen) != 0) {
    g_Console->Output("Setting dimensions to %d by %d\n", g_DisplayWidth, g_DisplayHeight);
    g_DeviceWidth = g_DisplayWidth;
    // A fullscreen start gets no fixed size hints here, since they would hold the window at its
    // small size; Window_SetFullscreen sets suitable ones below.
    g_DeviceHeight = g_DisplayHeight;
  } else if (!Resizable()) {
    FixSizeHints(width, height);
  }

  Window_SetSwapInterval((flags & kWindowFlagVSync) != 0 ? 1 : 0);
  if (g_Window.doubleBuffered) g_Console->Output("DOUBLE BUFFERED\n");

  // Created but not mapped here, so it stays unseen for now. It is placed as if the main window
  // sat at the root's corner: for 640 x 480 that is (640 - 480) / 2 = 80 and (480 - 240) / 2 =
  // 120.
  g_Window.dialogWindow = XCreateWindow(display, g_Window.rootWindow, (width - kDialogWidth) / 2,
                                        (height - kDialogHeight) / 2, kDialogWidth, kDialogHeight, 0, visual->depth,
                                        InputOutput, visual->visual, mask, &attributes);
  SetNames(g_Window.dialogWindow, Window_GetCaption());
  XSetWMProtocols(display, g_Window.dialogWindow, protocols, 1);
  XSetTransientForHint(display, g_Window.dialogWindow, g_Window.window);
  // The dialog window above was the last user of the visual.
  XFree(visual);
  Dialog_CreateObject();

  if ((flags & kWindowFlagStartFullscreen) != 0) {
    // Comes after the window is mapped, because the window manager takes state requests for mapped
    // windows.
    Window_SetFullscreen(true);
    g_Console->Output("DeviceWidth/h %d by %d\n", g_DeviceWidth, g_DeviceHeight);
    g_Console->Output("ClientWidth/h %d by %d\n", g_ClientWidth, g_ClientHeight);
    g_Console->Output("WindowWidth/h %d by %d\n", g_WindowWidth, g_WindowHeight);
  }
  Display_UpdateMonitors(true);
}

// Takes things down in reverse: the context is released before it is destroyed, the input context
// goes before its input method, and the display closes last because each of the other calls needs
// it. Clearing g_Window afterwards makes later calls see no window. Call Window_ReleaseScreen
// before this, as its cursor handles are lost here.
void Window_Destroy() {
  Display* display = g_Window.display;
  if (g_Window.glContext != nullptr) {
    if (!glXMakeCurrent(display, None, nullptr)) g_Console->Output("Could not release drawing context.\n");
    glXDestroyContext(display, g_Window.glContext);
  }
  if (display != nullptr) {
    Dialog_DestroyObject();
    if (g_Window.inputContext != nullptr) XDestroyIC(g_Window.inputContext);
    if (g_Window.inputMethod != nullptr) XCloseIM(g_Window.inputMethod);
    // True throws away the events still queued, so none is left for windows about to go.
    XSync(display, True);
    if (g_Window.dialogWindow != 0) XDestroyWindow(display, g_Window.dialogWindow);
    if (g_Window.window != 0) XDestroyWindow(display, g_Window.window);
    if (g_Window.colormap != 0) XFreeColormap(display, g_Window.colormap);
    XCloseDisplay(display);
  }
  Clipboard_Reset();
  Window_ResetEventState();
  X11Touch_Reset();
  g_Window = {};
  s_swapControl = 0;
}

// Tries the EXT, SGI and MESA extensions in turn and stops at the first that is both listed and
// found. With none of them the interval is left alone and s_swapControl keeps its value. Needs a
// window and, for SGI and MESA, a current context.
void Window_SetSwapInterval(int32_t interval) {
  Display* display = g_Window.display;
  if (display == nullptr || g_Window.window == 0) return;
  using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
  using SwapIntervalInt = int (*)(int);
  using SwapIntervalUInt = int (*)(unsigned int);

  g_Console->Output("sync = %d\n", interval);
  const char* extensions = glXQueryExtensionsString(display, g_Window.screen);
  g_Console->Output("**** GLX Extensions ***\n%s\n", extensions != nullptr ? extensions : "");
  g_Console->Output("Checking for GLX_EXT_swap_control\n");
  auto proc = [](const char* name) { return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)); };

  // The list is asked first because glXGetProcAddress may return a pointer even for a function the
  // driver does not support.
  if (Window_ExtensionListHas(extensions, "GLX_EXT_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalExt>(proc("glXSwapIntervalEXT"))) {
      g_Console->Output("Vsync: GLX_EXT\n");
      fn(display, g_Window.window, interval);
      s_swapControl = 1;
      return;
    }
  }
  g_Console->Output("Checking for GLX_SGI_swap_control\n");
  if (Window_ExtensionListHas(extensions, "GLX_SGI_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalInt>(proc("glXSwapIntervalSGI"))) {
      g_Console->Output("Vsync: GLX_SGI\n");
      // The SGI form cannot switch synchronisation off.
      if (interval == 1) fn(1);
      s_swapControl = 2;
      return;
    }
  }
  g_Console->Output("Checking for GLX_MESA_swap_control\n");
  if (Window_ExtensionListHas(extensions, "GLX_MESA_swap_control")) {
    if (auto fn = reinterpret_cast<SwapIntervalUInt>(proc("glXSwapIntervalMESA"))) {
      g_Console->Output("Vsync: GLX_MESA\n");
      fn(static_cast<unsigned int>(interval));
      s_swapControl = 3;
      return;
    }
  }
  g_Console->Output("Sync to vblank: Unable to switch on\n");
}

int32_t Window_GetSwapControl() { return s_swapControl; }

// Second half of a resize: adopts the size left by Window_SetSize, if there is one, and rebuilds
// the screen. The waiting size is set back to -1 before that, so the next call does not rebuild
// again.
void GraphicsResetM() {
  g_Console->Output(
      "GraphicsResetM called with g_NewWindowWidth=%d g_NewWindowHeight=%d g_WindowWidth=%d g_WindowHeight=%d "
      "g_ClientWidth=%d g_ClientHeight=%d\n",
      g_NewWindowWidth, g_NewWindowHeight, g_WindowWidth, g_WindowHeight, g_ClientWidth, g_ClientHeight);
  if (g_NewWindowWidth != -1 && g_NewWindowHeight != -1) {
    const int32_t width = g_NewWindowWidth;
    const int32_t height = g_NewWindowHeight;
    g_BackBufferWidth = g_ClientWidth = g_WindowWidth = width;
    g_BackBufferHeight = g_ClientHeight = g_WindowHeight = height;
    g_NewWindowWidth = -1;
    g_NewWindowHeight = -1;
    Window_CreateScreen(width, height);
  }
  Window_ApplyState();
}

// The render target gets the size asked for, while device and client size follow the display in
// fullscreen. Asking for 640 x 360 on a 1920 x 1080 display gives a 640 x 360 target and a device
// size of 1920 x 1080. If the target cannot be made, the process ends, so a return is always true.
bool Window_CreateScreen(int32_t width, int32_t height) {
  Window_CreateBlankCursor();
  if (g_Window.fullscreen) {
    g_DeviceWidth = g_DisplayWidth;
    g_DeviceHeight = g_DisplayHeight;
  } else {
    g_DeviceWidth = width;
    g_DeviceHeight = height;
  }
  g_Console->Output("This is where it would have set them fullscreen= %d, they are %d,%d    displaywidth/h %d,%d\n",
                    g_Window.fullscreen ? 1 : 0, g_DeviceWidth, g_DeviceHeight, g_DisplayWidth, g_DisplayHeight);
  g_ClientWidth = g_DeviceWidth;
  g_ClientHeight = g_DeviceHeight;

  // The old target goes first, so the two do not take up memory together.
  Texture_Free(s_screenTarget);
  s_screenTarget = Texture_CreateRenderTarget(width, height, 0, 0);
  if (s_screenTarget == nullptr) {
    g_Console->Output("Unable to create a screen that is %d x %d - please ensure settings are correct", width, height);
    std::exit(-1);
  }
  return true;
}

// Needs the display still open: Window_FreeCursors returns at once without one.
void Window_ReleaseScreen() {
  Texture_Free(s_screenTarget);
  s_screenTarget = nullptr;
  Window_FreeCursors();
}

void Window_SetFullscreen(bool on) {
  if (on == g_Window.fullscreen) return;
  g_Console->Output("Set Fullscreen %d\n", on ? 1 : 0);
  // Recorded even when there is no window yet, so Window_GetFullscreen answers with the wish, not
  // with what the window manager has done.
  g_Window.fullscreen = on;
  Display* display = g_Window.display;
  if (display == nullptr || g_Window.window == 0) return;
  g_Window.pendingFullscreenSwitch = true;

  // The size limits are lifted before the request, as a window manager may refuse fullscreen to a
  // window whose maximum is smaller than the screen. On the way back they are fixed again only
  // after the request.
  if (on && !Resizable()) {
    XWindowAttributes root{};
    XGetWindowAttributes(display, g_Window.rootWindow, &root);
    SetMaxSizeHints(root.width, root.height);
  }
  // In _NET_WM_STATE the first value is the action: 1 adds the named state, 0 removes it.
  SendToRoot(XInternAtom(display, "_NET_WM_STATE", False), on ? 1 : 0,
             static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)), 0, 0, 0);
  XSync(display, False);
  if (!on && !Resizable()) FixSizeHints(g_WindowWidth, g_WindowHeight);
}

bool Window_GetFullscreen() { return g_Window.fullscreen; }

void Window_ApplyCaption() {
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  SetNames(g_Window.window, Window_GetCaption());
  XFlush(g_Window.display);
}

void Window_SetPosition(int32_t x, int32_t y) {
  if (g_Window.display == nullptr || g_Window.window == 0 || g_Window.fullscreen) return;
  XMoveWindow(g_Window.display, g_Window.window, x, y);
  XFlush(g_Window.display);
}

// Ignored in fullscreen. The X window changes at once, but g_WindowWidth and the render target
// wait for GraphicsResetM. An unchanged size requests no reset, yet hints and size are still sent,
// which lets Window_Recentre pass the current size without starting another reset.
void Window_SetSize(int32_t width, int32_t height) {
  // The server refuses a window of no size.
  if (g_Window.fullscreen || width <= 0 || height <= 0) return;
  if (width != g_WindowWidth || height != g_WindowHeight) {
    g_NewWindowWidth = width;
    g_NewWindowHeight = height;
    g_GraphicsResetRequested = 1;
  }
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  // The limits move first; with the old minimum and maximum still in force the window manager
  // could refuse the new size.
  if (!Resizable()) FixSizeHints(width, height);
  XResizeWindow(g_Window.display, g_Window.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(g_Window.display);
}

void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height) {
  Window_SetPosition(x, y);
  Window_SetSize(width, height);
}

namespace {
// Translates the window's corner (0, 0) into root coordinates, which is right even when the window
// sits inside a frame. Each call waits for the server's reply. Without a window both values are 0.
void WindowOrigin(int* x, int* y) {
  *x = 0;
  *y = 0;
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  ::Window child = 0;
  XTranslateCoordinates(g_Window.display, g_Window.window, DefaultRootWindow(g_Window.display), 0, 0, x, y, &child);
}

// Top-left corner for the window centred on the first monitor.
void CentredPosition(int32_t* x, int32_t* y) {
  Display* display = g_Window.display;
  int32_t monitorX = 0;
  int32_t monitorY = 0;
  // The X screen can span several monitors: two of 1920 side by side give 3840, and centring on
  // that would put the window across the seam. So this is only the fallback for when XRandR gives
  // no usable monitor.
  int32_t monitorWidth = DisplayWidth(display, g_Window.screen);
  int32_t monitorHeight = DisplayHeight(display, g_Window.screen);
  if (g_Window.xrandrEventBase >= 0) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, g_Window.rootWindow);
    if (resources != nullptr && resources->ncrtc > 0) {
      XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
      // A controller that drives no monitor reports a size of 0, and the whole screen is kept
      // instead.
      if (crtc != nullptr && crtc->width != 0 && crtc->height != 0) {
        monitorX = crtc->x;
        monitorY = crtc->y;
        monitorWidth = static_cast<int32_t>(crtc->width);
        monitorHeight = static_cast<int32_t>(crtc->height);
      }
      if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
    }
    if (resources != nullptr) XRRFreeScreenResources(resources);
  }
  *x = Window_CentreOffset(monitorX, monitorWidth, g_WindowWidth);
  *y = Window_CentreOffset(monitorY, monitorHeight, g_WindowHeight);
}
}  // namespace

int32_t Window_GetX() {
  int x = 0;
  int y = 0;
  WindowOrigin(&x, &y);
  return x;
}

int32_t Window_GetY() {
  int x = 0;
  int y = 0;
  WindowOrigin(&x, &y);
  return y;
}

int32_t Window_GetWidth() { return g_DeviceWidth; }
int32_t Window_GetHeight() { return g_DeviceHeight; }

void Window_GetSize(int32_t* width, int32_t* height) {
  if (width != nullptr) *width = g_DeviceWidth;
  if (height != nullptr) *height = g_DeviceHeight;
}

// Plain division would round a negative half towards zero. Monitor 1080 and window 1201 differ by
// -121, so half is -((121 + 1) / 2) = -61, not -60. The difference is taken in 64 bits so that
// extreme sizes do not overflow.
int32_t Window_CentreOffset(int32_t monitorPos, int32_t monitorSize, int32_t windowSize) {
  const int64_t difference = static_cast<int64_t>(monitorSize) - windowSize;
  // Halved and rounded down, also for a window larger than the monitor.
  const int64_t half = difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
  return static_cast<int32_t>(monitorPos + half);
}

// Only moves the window and does not look at the fullscreen state, unlike Window_Recentre, which
// also sends the size again.
void Window_Centre() {
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  int32_t x = 0;
  int32_t y = 0;
  CentredPosition(&x, &y);
  g_Console->Output("WindowCentre: %d,%d\n", x, y);
  XMoveWindow(g_Window.display, g_Window.window, x, y);
  XFlush(g_Window.display);
}

void Window_Recentre() {
  if (g_Window.display == nullptr || g_Window.window == 0 || g_Window.fullscreen) return;
  int32_t x = 0;
  int32_t y = 0;
  CentredPosition(&x, &y);
  Window_SetRectangle(x, y, g_WindowWidth, g_WindowHeight);
}

void Window_ApplyState() {
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  Window_SetFullscreen(g_Window.fullscreen);
  Window_Recentre();
}

void Window_Minimise() {
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  XIconifyWindow(g_Window.display, g_Window.window, g_Window.screen);
  XFlush(g_Window.display);
}

void Window_Restore() {
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  // True asks for the atom only if some client has already made it; None means no running window
  // manager knows the request, so there is nothing to send.
  const Atom active = XInternAtom(g_Window.display, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return;
  // The leading 1 tells the window manager that the request comes from a normal application.
  SendToRoot(active, 1, 0, 0, 0, 0);
  XFlush(g_Window.display);
}

// Maps the constants 0 to -22 to X font cursor shapes by negating them: -4 reads entry 4,
// XC_xterm. Entry 1 and constants out of range give -1, which is no shape.
int32_t Window_CursorShape(int32_t cursor) {
  static const int32_t kShapes[23] = {
      XC_left_ptr,          -1,           XC_left_ptr,         XC_cross,    XC_xterm,    XC_left_ptr,
      XC_sizing,            XC_sb_v_double_arrow, XC_sizing,   XC_sb_h_double_arrow, XC_sb_up_arrow, XC_watch,
      XC_hand1,             XC_X_cursor,  XC_X_cursor,         XC_X_cursor, XC_X_cursor, XC_X_cursor,
      XC_X_cursor,          XC_watch,     XC_question_arrow,   XC_hand1,    XC_sizing};
  if (cursor > 0 || cursor < -22) return -1;
  return kShapes[-cursor];
}

void Window_SetCursor(int32_t cursor) {
  // Must come before the comparison with lastCursor: while showCursor is off, every request turns
  // into -1, and that is also what Window_GetCursor then reports.
  if (!g_WindowSettings.showCursor) cursor = -1;
  if (cursor < -22 || cursor > 0 || cursor == g_Window.lastCursor) return;
  // Kept without a window too: window_get_cursor answers the constant last set.
  g_Window.lastCursor = cursor;
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  ApplyCursor(cursor);
}

int32_t Window_GetCursor() { return g_Window.lastCursor; }

// Does nothing when the cursor already exists, so it can be called repeatedly. The bitmap is 8
// rows of 8 clear bits and serves as picture and mask alike; a clear mask draws no pixel, so the
// colour does not matter.
void Window_CreateBlankCursor() {
  if (g_Window.display == nullptr || g_Window.window == 0 || g_Window.blankCursor != 0) return;
  static const char kEmpty[8] = {};
  g_Window.blankPixmap = XCreateBitmapFromData(g_Window.display, g_Window.window, kEmpty, 8, 8);
  XColor black{};
  g_Window.blankCursor =
      XCreatePixmapCursor(g_Window.display, g_Window.blankPixmap, g_Window.blankPixmap, &black, &black, 0, 0);
}

void Window_FreeCursors() {
  Display* display = g_Window.display;
  if (display == nullptr) return;
  if (g_Window.blankPixmap != 0) XFreePixmap(display, g_Window.blankPixmap);
  if (g_Window.blankCursor != 0) XFreeCursor(display, g_Window.blankCursor);
  if (g_Window.fontCursor != 0) XFreeCursor(display, g_Window.fontCursor);
  // Zeroed so that a second call frees nothing twice and Window_CreateBlankCursor can make a new
  // cursor.
  g_Window.blankPixmap = g_Window.blankCursor = g_Window.fontCursor = 0;
  if (g_Window.window != 0) XUndefineCursor(display, g_Window.window);
  // The window shows the default pointer again.
  g_Window.lastCursor = 0;
}

void Window_SetMouseLocked(bool locked) {
  if (locked == g_Window.mouseLocked) return;
  g_Window.mouseLockChanged = true;
  g_Window.mouseLocked = locked;
  // Re-applied past the same-constant check: a lock hides the cursor, an unlock restores it.
  if (g_Window.display != nullptr && g_Window.window != 0) ApplyCursor(g_Window.lastCursor);
}

bool Window_GetMouseLocked() { return g_Window.mouseLocked; }
int32_t Window_GetMouseDeltaX() { return g_Window.mouseDeltaX; }
int32_t Window_GetMouseDeltaY() { return g_Window.mouseDeltaY; }

// Moves the pointer to a place relative to the window's corner. Without focus nothing happens, so
// the pointer is not pulled away from another program.
void Window_WarpPointer(int32_t x, int32_t y) {
  if (g_Window.display == nullptr || g_Window.window == 0 || !g_Window.hasFocus) return;
  XWarpPointer(g_Window.display, None, g_Window.window, 0, 0, 0, 0, x, y);
  XFlush(g_Window.display);
}

bool Window_IsDoubleBuffered() { return g_Window.doubleBuffered; }

void Window_SwapBuffers() {
  if (g_Window.display == nullptr || g_Window.window == 0) return;
  // GLX ignores this call for a window with a single-buffered visual.
  glXSwapBuffers(g_Window.display, g_Window.window);
}

// The flag is true exactly while g_NewRoom is negative: -1 sets it, 0 or more clears it.
void Window_UpdateSwapFlag() { g_GR_SwapLeftToMainLoop = g_NewRoom < 0; }

void Window_SetShowBorder(bool) {}
bool Window_GetShowBorder() { return true; }
void Window_EnableBorderlessFullscreen(bool) {}
bool Window_GetBorderlessFullscreen() { return false; }
