// The X11 game window with its GLX context: creation, size, full screen, caption,
// cursor, mouse lock and pointer warps. Main thread only.
#pragma once

#include <cstdint>

// Xlib and GLX handles, named without pulling their headers (and macros) in.
struct _XDisplay;
struct __GLXcontextRec;
struct _XIM;
struct _XIC;

// What the game header and options give the window. The game-data loader fills
// it; the defaults stand until a game is loaded.
struct WindowSettings {
  int32_t windowWidth = 1024;   // design size: the application surface's size
  int32_t windowHeight = 768;
  uint32_t windowFlags = 0;     // header window flags (kWindowFlag...)
  const char* displayName = nullptr;     // the game's display name (header)
  const char* iniDisplayName = nullptr;  // "DisplayName" of options.ini's "Linux" section
  bool showCursor = true;       // the game option that shows the cursor
};
extern WindowSettings g_WindowSettings;

constexpr uint32_t kWindowFlagStartFullscreen = 0x1;
constexpr uint32_t kWindowFlagVSync = 0x2;
constexpr uint32_t kWindowFlagResizable = 0x40;
constexpr uint32_t kWindowFlagF11Fullscreen = 0x80;

// The window record: all zero before Display_Open and after Window_Destroy.
// Ids of X resources (windows, atoms, cursors, pixmaps, colormaps) are XIDs.
struct WindowRecord {
  _XDisplay* display;
  int screen;
  unsigned long rootWindow;
  unsigned long window;
  __GLXcontextRec* glContext;
  unsigned long colormap;
  bool doubleBuffered;
  int x, y, width, height, depth;  // geometry as read after creation
  unsigned long dialogWindow;
  unsigned long wmDeleteWindow;
  _XIM* inputMethod;
  _XIC* inputContext;                 // both opened late: Display_OpenInputMethod
  bool inputMethodFailed;             // tried once and missing: not tried again
  unsigned long clipboardAtom;        // "CLIPBOARD", 0 when the server has none
  unsigned long clipboardTargetAtom;  // "KW_CLIPBOARD_TARGET"
  int xfixesEventBase;                // valid when hasXFixes
  bool hasXFixes;
  int xrandrEventBase;                // -1 without XRandR
  bool fullscreen;
  bool pendingFullscreenSwitch;       // set by Window_SetFullscreen, cleared by the next resize
  bool hasFocus;
  int lastCursor;
  unsigned long blankPixmap;
  unsigned long blankCursor;
  unsigned long fontCursor;
  bool mouseLocked;
  bool mouseLockChanged;
  int mouseDeltaX, mouseDeltaY;       // written by the input step's mouse lock
};
extern WindowRecord g_Window;

// Sizes (see the window's data model): the drawable size, the client area the
// mouse mapping uses, the size last requested, a pending new size (-1 = none) and
// the size the application draws at.
extern int32_t g_DeviceWidth, g_DeviceHeight;
extern int32_t g_ClientWidth, g_ClientHeight;
extern int32_t g_WindowWidth, g_WindowHeight;
extern int32_t g_NewWindowWidth, g_NewWindowHeight;
extern int32_t g_BackBufferWidth, g_BackBufferHeight;
// Graphics reset request (1 = requested); the run loop's frame consumes it and
// has GraphicsResetM run between frames.
extern int32_t g_GraphicsResetRequested;
// Whether the window is shown (window_get_visible); true from the start, as
// nothing on this platform hides it. Mouse events run only while it is set.
extern bool g_WindowVisible;

// Creates the window, GL context, icon and hidden dialog window (Display_Open
// calls it). Ends the process when the display cannot give a window.
void Window_Create(const char* caption, int32_t width, int32_t height);
// Releases the context, destroys both windows, closes the display, clears the record.
void Window_Destroy();

// Sets the swap interval through whichever swap-control extension the GLX offers.
void Window_SetSwapInterval(int32_t interval);
// Which swap control Window_SetSwapInterval found: 0 none, 1 EXT, 2 SGI, 3 MESA.
int32_t Window_GetSwapControl();
// Whether a blank-separated extension list names `name` as a whole word.
bool Window_ExtensionListHas(const char* list, const char* name);

// Applies a pending new size (g_NewWindowWidth/Height) and the window state.
void GraphicsResetM();
// Makes the blank cursor and the screen render target of (w, h); ends the
// process when the target cannot be made.
bool Window_CreateScreen(int32_t width, int32_t height);
void Window_ReleaseScreen();

void Window_SetFullscreen(bool on);
bool Window_GetFullscreen();
// Writes the stored caption (Window_SetCaption) to the window.
void Window_ApplyCaption();

void Window_SetPosition(int32_t x, int32_t y);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// Screen position of the window's top-left corner (0 without a window).
int32_t Window_GetX();
int32_t Window_GetY();
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// The drawable size, for code that wants both at once.
void Window_GetSize(int32_t* width, int32_t* height);

// Centres the window on the first monitor; Recentre keeps the requested size and
// does nothing in full screen; ApplyState re-applies full screen and recentres.
void Window_Centre();
void Window_Recentre();
void Window_ApplyState();
// Position that centres `windowSize` on a monitor at `monitorPos` of `monitorSize`:
// the difference halved, rounded down (negative when the window is larger).
int32_t Window_CentreOffset(int32_t monitorPos, int32_t monitorSize, int32_t windowSize);

void Window_Minimise();
void Window_Restore();

// Cursor constants 0 to -22 (-1 blank); others are ignored.
void Window_SetCursor(int32_t cursor);
int32_t Window_GetCursor();
// The X cursor-font shape of a cursor constant, -1 for the blank cursor or an
// unknown constant.
int32_t Window_CursorShape(int32_t cursor);
void Window_CreateBlankCursor();
void Window_FreeCursors();

void Window_SetMouseLocked(bool locked);
bool Window_GetMouseLocked();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
// Moves the pointer to window pixels (only while the window has the focus).
void Window_WarpPointer(int32_t x, int32_t y);

// The GLX visual is double-buffered; Window_SwapBuffers swaps it.
bool Window_IsDoubleBuffered();
void Window_SwapBuffers();
// End of each frame's drawing: the next swap is allowed only when no room change
// is pending.
void Window_UpdateSwapFlag();

// Window builtins without effect on this platform.
void Window_SetShowBorder(bool show);
bool Window_GetShowBorder();
void Window_EnableBorderlessFullscreen(bool enable);
bool Window_GetBorderlessFullscreen();
