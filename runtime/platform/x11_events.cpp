/*
 * Takes X events off the display's queue and hands them to input, touch, clipboard, dialog,
 * monitor and window-size code. The main loop calls Window_DispatchEvents, which empties the queue
 * through Window_DispatchEvent; that tests for the dialog window, touch, XFixes and XRandR before
 * it looks at the core event types. Window_ProcessEvents is a smaller pump that acts on dialog
 * events, the close request and the last exposure, and drops the rest. Both work on g_Window, and
 * the last configured size kept here decides whether a configure event counts as a resize.
 */
#include "runtime/platform/x11_events.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>

#include "runtime/input/input_state.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/console.h"
#include "runtime/platform/dialog.h"
#include "runtime/platform/display.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_touch.h"

bool g_PauseRequested = false;
// Indexed by X button minus one: X button 2 reads index 1 and gives 3 (middle), X button 3 reads
// index 2 and gives 2 (right).
const int32_t MouseButtonMap[9] = {1, 3, 2, 4, 5, 0, 0, 8, 9};

namespace {

// Longest wait of one pass in milliseconds, so about 60 passes a second while a dialog is open and
// no events arrive.
constexpr int kModalPassMs = 16;

// The last size a configure event reported for the game window.
int s_configuredWidth = 0;
int s_configuredHeight = 0;

// Pointer in window pixels, like motion and button events (the two never mix).
void QueryPointerIntoMouse() {
  ::Window root = 0;
  ::Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  // The call fails when the pointer is on another screen; the last known position then stays
  // instead of becoming 0, 0.
  if (XQueryPointer(g_Window.display, g_Window.window, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
    g_IOEventMouseX = x;
    g_IOEventMouseY = y;
  }
}

void OnKeyPress(XKeyEvent* key) {
  // Index 0 is the unshifted symbol, so a key gives the same keysym with and without Shift; the
  // typed character comes from the text below.
  const KeySym keysym = XLookupKeysym(key, 0);
  // Room for the longest UTF-8 character, 4 bytes, and the terminator.
  char text[5] = {};
  // Shortcuts with Control or Alt type nothing.
  if ((key->state & (ControlMask | Mod1Mask)) == 0 && Display_OpenInputMethod()) {
    Status status = 0;
    int length = Xutf8LookupString(g_Window.inputContext, key, text, 4, nullptr, &status);
    // On overflow the returned length is the size needed, not the size written, and would index
    // past the end of text.
    if (status == XBufferOverflow || length < 0) length = 0;
    text[length] = '\0';
  }
  IO_KeyDownEvent(static_cast<uint32_t>(keysym), key->keycode);
  IO_CharEvent(static_cast<uint32_t>(keysym), key->keycode, text);
  if (keysym == XK_F11 && (g_WindowSettings.windowFlags & kWindowFlagF11Fullscreen) != 0) {
    Window_SetFullscreen(!g_Window.fullscreen);
  }
}

void OnKeyRelease(XKeyEvent* key) {
  // The server's auto-repeat sends release and press with one time stamp: drop both.
  if (XEventsQueued(g_Window.display, QueuedAfterReading) > 0) {
    // XPeekEvent blocks on an empty queue, so the count above must be positive first. The peeked
    // event stays queued unless it proves to be the repeat.
    XEvent next;
    XPeekEvent(g_Window.display, &next);
    if (next.type == KeyPress && next.xkey.time == key->time && next.xkey.keycode == key->keycode) {
      // Taking the press out as well keeps a held key down, with no second key-down or character
      // event for the repeat.
      XNextEvent(g_Window.display, &next);
      return;
    }
  }
  IO_KeyUpEvent(static_cast<uint32_t>(XLookupKeysym(key, 0)), key->keycode);
}

void OnButton(XButtonEvent* button, bool down) {
  // The position is stored before the button code is looked up, so the press is reported at its
  // own place and an unmapped button still moves the mouse.
  g_IOEventMouseX = button->x;
  g_IOEventMouseY = button->y;
  const int32_t code = Mouse_MapXButton(static_cast<int32_t>(button->button));
  if (code == 0) return;
  if (down) {
    IO_MouseDownEvent(code);
  } else {
    IO_MouseUpEvent(code);
  }
}

void OnConfigure(XConfigureEvent* configure, bool* monitorsChanged) {
  if (configure->window != g_Window.window) return;
  // A plain move reports the same size and skips this block, which also leaves
  // pendingFullscreenSwitch set until a real resize.
  if (configure->width != s_configuredWidth || configure->height != s_configuredHeight) {
    s_configuredWidth = configure->width;
    s_configuredHeight = configure->height;
    g_Window.width = configure->width;
    g_Window.height = configure->height;
    g_DeviceWidth = g_ClientWidth = configure->width;
    g_DeviceHeight = g_ClientHeight = configure->height;
    g_Console->Output("Window Size w=%d h=%d\n", configure->width, configure->height);
    g_Window.pendingFullscreenSwitch = false;
  }
  XWindowAttributes attributes{};
  // The window can end up under another root. The screen-change subscription has to move with it,
  // because Window_DispatchEvent ignores changes whose root is not g_Window.rootWindow.
  if (XGetWindowAttributes(g_Window.display, g_Window.window, &attributes) && attributes.root != g_Window.rootWindow) {
    g_Console->Output("Root window changed (%lu -> %lu)\n", g_Window.rootWindow, attributes.root);
    if (g_Window.xrandrEventBase >= 0) {
      XRRSelectInput(g_Window.display, g_Window.rootWindow, 0);
      XRRSelectInput(g_Window.display, attributes.root, RRScreenChangeNotifyMask);
    }
    g_Window.rootWindow = attributes.root;
  }
  if (monitorsChanged != nullptr) *monitorsChanged = true;
}

// The window manager puts the protocol atom in the first data word. A zero wmDeleteWindow matches
// nothing, so a message carrying 0 is not taken for a close.
bool IsWindowClose(const XEvent* event) {
  return event->type == ClientMessage && g_Window.wmDeleteWindow != 0 &&
         static_cast<Atom>(event->xclient.data.l[0]) == g_Window.wmDeleteWindow;
}

}  // namespace

int32_t Mouse_MapXButton(int32_t xButton) {
  if (xButton < 1 || xButton > 9) return 0;
  return MouseButtonMap[xButton - 1];
}

void Window_DispatchEvent(_XEvent* event, bool* monitorsChanged) {
  if (g_Window.display == nullptr || event == nullptr) return;
  // Tested first, so that keys, exposure and close of the dialog do not act on the game.
  if (g_Window.dialogWindow != 0 && event->xany.window == g_Window.dialogWindow) {
    Dialog_HandleEvent(event);
    return;
  }
  if (X11Touch_HandleEvent(event)) return;
  // The server assigns extension event numbers at run time, so they are compared as base plus
  // offset and cannot be cases of the switch.
  if (g_Window.hasXFixes && event->type == g_Window.xfixesEventBase + XFixesSelectionNotify) {
    Clipboard_OnOwnerChange(event);
    return;
  }
  if (g_Window.xrandrEventBase >= 0 && event->type == g_Window.xrandrEventBase + RRScreenChangeNotify) {
    const auto* change = reinterpret_cast<const XRRScreenChangeNotifyEvent*>(event);
    if (change->root == g_Window.rootWindow) {
      // Refreshes the screen size Xlib caches, before the monitors are read again.
      XRRUpdateConfiguration(event);
      g_Console->Output("ScreenChangeNotifyEvent received\n");
      Display_UpdateMonitors(false);
    }
    return;
  }

  switch (event->type) {
    case KeyPress:
      OnKeyPress(&event->xkey);
      break;
    case KeyRelease:
      OnKeyRelease(&event->xkey);
      break;
    case ButtonPress:
      OnButton(&event->xbutton, true);
      break;
    case ButtonRelease:
      OnButton(&event->xbutton, false);
      break;
    case MotionNotify:
      g_IOEventMouseX = event->xmotion.x;
      g_IOEventMouseY = event->xmotion.y;
      break;
    case FocusIn:
      g_Window.hasFocus = true;
      break;
    case FocusOut: {
      g_Window.hasFocus = false;
      ::Window focus = 0;
      int revert = 0;
      // FocusOut can also arrive while the window keeps the focus, as during a keyboard grab, so
      // the server is asked who holds it before a pause is requested.
      XGetInputFocus(g_Window.display, &focus, &revert);
      if (focus != g_Window.window) g_PauseRequested = true;
      break;
    }
    case Expose:
      // The count tells how many exposures still follow; waiting for 0 redraws once for a group of
      // uncovered areas.
      if (event->xexpose.count == 0) {
        QueryPointerIntoMouse();
        g_PlatformHooks.windowExposed();
        if (g_Window.doubleBuffered) Window_SwapBuffers();
      }
      break;
    case ConfigureNotify:
      OnConfigure(&event->xconfigure, monitorsChanged);
      break;
    case SelectionClear:
      Clipboard_OnSelectionClear(event);
      break;
    case SelectionRequest:
      Clipboard_OnSelectionRequest(event);
      break;
    case SelectionNotify:
      Clipboard_OnSelectionNotify(event);
      break;
    case ClientMessage:
      if (IsWindowClose(event)) {
        g_Console->Output("Window closed\n");
        g_PlatformHooks.closeRequested();
      }
      break;
    default:
      break;
  }
}

// Without this, a new window of the old size would not count as resized, and its first configure
// event would leave the device and client sizes unwritten.
void Window_ResetEventState() {
  s_configuredWidth = 0;
  s_configuredHeight = 0;
}

bool Window_DispatchEvents() {
  Display* display = g_Window.display;
  if (display == nullptr) return false;
  bool monitorsChanged = false;
  // XNextEvent blocks on an empty queue, so it is called only while something is pending.
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Window_DispatchEvent(&event, &monitorsChanged);
  }
  return monitorsChanged;
}

void Window_ProcessEvents() {
  bool noDialogOpen = false;
  for (;;) {
    // Tested at the top, so the pass that finds no dialog still swaps once before the loop ends.
    if (noDialogOpen || !g_PlatformHooks.keepProcessingEvents()) return;

    Display* display = g_Window.display;
    if (display != nullptr) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (g_Window.dialogWindow != 0 && event.xany.window == g_Window.dialogWindow) {
          Dialog_HandleEvent(&event);
        } else if (IsWindowClose(&event)) {
          g_Console->Output("Window closed\n");
          g_PlatformHooks.closeRequested();
        } else if (event.type == Expose && event.xexpose.count == 0) {
          // Unlike the main pump, this swaps without calling the windowExposed hook.
          QueryPointerIntoMouse();
          if (g_Window.doubleBuffered) Window_SwapBuffers();
        }
      }
    }

    if (Dialog_IsOpen()) {
      Dialog_ProcessOnce();
    } else {
      noDialogOpen = true;
    }
    if (g_Window.doubleBuffered) Window_SwapBuffers();
    // A pass about every frame: the caret's blink counts passes, and the
    // loop need not spin while nothing happens.
    if (!noDialogOpen && display != nullptr && XPending(display) == 0) {
      // Poll sees just the socket, not events Xlib has already read, hence the XPending test
      // before it. New input ends the wait early.
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, kModalPassMs);
    }
  }
}
