// A second client of the test display that answers the native dialog as a
// player would: key presses and mouse clicks sent through the X server to the
// dialog window (XSendEvent), while the engine's own event pump serves the
// dialog. Needs a display (the tests skip without one).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "runtime/platform/dialog.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"

// Xlib last: its macros would clash with the test framework.
#include <X11/Xlib.h>
#include <X11/keysym.h>

class DialogDriver {
 public:
  DialogDriver() {
    for (int attempt = 0; attempt < 50 && m_display == nullptr; ++attempt) {
      m_display = XOpenDisplay(nullptr);
      if (m_display == nullptr) usleep(100000);
    }
  }
  ~DialogDriver() {
    if (m_display != nullptr) XCloseDisplay(m_display);
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;
  bool ok() const { return m_display != nullptr; }

  // One key pressed (and let go) in the dialog window.
  void Key(KeySym keysym) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.window = g_Window.dialogWindow;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.keycode = XKeysymToKeycode(m_display, keysym);
    event.xkey.same_screen = True;
    Send(event, KeyPressMask);
  }
  void Type(const std::string& text) {
    for (char c : text) Key(KeySym(static_cast<unsigned char>(c)));
  }
  // The left button pressed at (x, y) and let go at (x2, y2) of the dialog window.
  void Click(int x, int y) { Drag(x, y, x, y); }
  void Drag(int x, int y, int x2, int y2) {
    Button(ButtonPress, x, y);
    Motion(x2, y2);
    Button(ButtonRelease, x2, y2);
  }
  void Motion(int x, int y) {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.window = g_Window.dialogWindow;
    event.xmotion.x = x;
    event.xmotion.y = y;
    Send(event, PointerMotionMask);
  }
  // The window manager's close button.
  void CloseWindow() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = g_Window.dialogWindow;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    Send(event, NoEventMask);
  }

  // Serves the dialog (events, caret, drawing) until `done` holds; false after
  // the patience of a loaded machine ran out.
  static bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      Window_DispatchEvents();
      Dialog_ProcessOnce();
      if (done()) return true;
      usleep(1000);
    }
    return false;
  }
  // Everything sent so far has been served.
  void Settle() {
    XSync(m_display, False);
    XSync(g_Window.display, False);
    Window_DispatchEvents();
    Dialog_ProcessOnce();
  }

 private:
  void Button(int type, int x, int y) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.window = g_Window.dialogWindow;
    event.xbutton.button = Button1;
    event.xbutton.x = x;
    event.xbutton.y = y;
    Send(event, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
  }
  void Send(XEvent& event, long mask) {
    event.xany.display = m_display;
    XSendEvent(m_display, g_Window.dialogWindow, False, mask, &event);
    XFlush(m_display);
  }
  Display* m_display = nullptr;
};
